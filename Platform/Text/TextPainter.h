#pragma once

#include <Platform/Text/Storage/TextRange.h>

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace Platform {

class LayoutManager;

// Paints what a LayoutManager laid out, for the lines crossing a rectangle
// only: overlay backgrounds, the selections, the text with overlay colours as
// glyph runs of one colour each (no new shaping), underlines, a preedit. Kept
// apart from the layout cache: it asks the layout for parts and positions and
// owns no state of its own; the glyph runs it cuts by colour are kept in the
// layout's parts (LayoutManager::ShapedRuns) and go with them.
class TextPainter {
public:
    struct Context {
        QColor textColor;
        QColor selectionColor;
        QList<TextRange> selections;
    };
    // `rect` in container coordinates; the container's origin lies at `origin`
    // in painter coordinates.
    static void draw(LayoutManager& layout, QPainter& painter, QPointF origin, const QRectF& rect,
                     const Context& context);
};

} // namespace Platform
