#pragma once

#include "LayoutManager.h"

#include <QColor>
#include <QString>
#include <QTextLine>

#include <utility>
#include <vector>

namespace Platform {

// Cuts the glyphs of one laid-out row into runs of one colour each, for the
// text painter. Where every character of the row makes exactly one glyph,
// left to right (plain text in one direction, tabs aside), the row's glyphs
// are asked for once and sliced by position, sharing their arrays; any other
// row asks the layout for each colour's glyphs. Both give the same glyphs at
// the same positions.
class GlyphRunCutter {
public:
    GlyphRunCutter() = delete;

    // (end position in the layout, colour; invalid: the text colour), in order
    // and covering the layout's text from 0.
    using Spans = std::vector<std::pair<qsizetype, QColor>>;

    // Fills `into` with the runs of `row` of the layout whose text is `text`.
    static void cutRow(const QTextLine& row, const QString& text, const Spans& spans,
                       LayoutManager::ShapedRuns::Row& into);
    // The same, always asking the layout for each colour's glyphs.
    static void cutRowBySpans(const QTextLine& row, const Spans& spans, LayoutManager::ShapedRuns::Row& into);
};

} // namespace Platform
