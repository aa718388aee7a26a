#pragma once

#include <Platform/Text/Storage/TextRange.h>

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>

#include <optional>
#include <vector>

class QPainter;

namespace Platform {
class LayoutManager;
class TextStorage;
}

// Invisible characters made visible: spaces and no-break spaces as middle
// dots painted over them (the text keeps its real characters, so a wrapped
// line still breaks at its spaces), and runs of whitespace coloured, tabs
// underlined, as overlays of the layout.
class InvisiblesPainter {
public:
    // Whether `font` has the middle dot; remembered for the last font asked.
    bool canPaintDots(const QFont& font);

    // Dots for the rows crossing `containerRect` only, whatever the text
    // length; `origin` is the container's origin in painter coordinates.
    void paintDots(QPainter& painter, Platform::LayoutManager& layout, const Platform::TextStorage& storage,
                   const QRectF& containerRect, QPointF origin, const QFont& font, const QColor& color);

    // Replaces the overlays of `layer` over `cleared` (all of them when none)
    // with the whitespace runs inside the scanned ranges (ascending, not
    // overlapping, within `cleared`).
    static void colourRuns(Platform::LayoutManager& layout, const Platform::TextStorage& storage,
                           const std::vector<Platform::TextRange>& scans, const QColor& color, int layer,
                           Platform::TextRange cleared = Platform::TextRange::none());

private:
    std::optional<QFont> m_checkedFont;
    bool m_fontHasDot = false;
};
