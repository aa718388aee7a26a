#pragma once

#include <Platform/Text/Storage/TextChange.h>
#include <Platform/Text/Storage/TextRange.h>

#include <QRectF>

#include <utility>
#include <vector>

namespace Platform {

class LayoutManager;

// What a view repaints after edits inside a wrapped long line. Repainting the
// whole edited line, as for a line of ordinary length, would redraw every row
// on screen on each key; instead the edits of one round (up to the storage's
// announcement) and the selection changes made during it wait, and at the end
// of the round the layout tells which rows look different.
class PendingRepaints {
public:
    // A vertical span of the text container, [top, bottom).
    using Span = std::pair<qreal, qreal>;

    // Called after `layout` followed `change`: true when the change waits for
    // the end of the round; false when the caller repaints as for any edit.
    bool holdEdit(const LayoutManager& layout, const TextChange& change);
    // A selection change covering `covered`: true when it waits for the edits
    // it follows (and moves with the edits still to come in the round).
    bool holdSelection(TextRange covered);
    bool isHolding() const { return !m_lines.empty(); }
    // The end of the round: the spans to repaint, laying out what `shown` (the
    // container's visible rectangle) crosses of the edited lines, as painting
    // it would. Forgets the round.
    std::vector<Span> take(LayoutManager& layout, const QRectF& shown);
    // Forgets the round without asking (the view shows another text).
    void clear();

    // The rows a selection covering `covered` paints in: whole lines, except
    // in a line laid out in parts, where only the rows `covered` reaches.
    static Span selectionRows(LayoutManager& layout, TextRange covered);

private:
    std::vector<qsizetype> m_lines;
    std::vector<TextRange> m_selections;
    // Lines came or went under the waiting edits: everything is repainted.
    bool m_everything = false;
};

} // namespace Platform
