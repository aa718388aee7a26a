/*
 * Gathers the edits and selection changes of one round and turns them into vertical spans to
 * repaint. holdEdit queues the index of an edited line, holdSelection queues a range while a line
 * is waiting, and take asks the layout for the rows of both and then empties the queues. Line
 * indexes are stored as numbers, so an edit that cannot be queued while others wait makes the
 * whole round repaint everything.
 */
#include "PendingRepaints.h"

#include "LayoutManager.h"
#include <Platform/Text/Storage/TextStorage.h>

#include <algorithm>
#include <limits>

namespace Platform {

bool PendingRepaints::holdEdit(const LayoutManager& layout, const TextChange& change)
{
    // Held selections follow every edit, including those that are not queued, so that take looks
    // them up in the text as it then stands.
    for (TextRange& covered : m_selections)
        covered = TextRange::fromBounds(change.mapOffset(covered.location), change.mapOffset(covered.end()));
    if (change.lineDelta() == 0 && layout.isLaidOutInParts(change.firstLine)) {
        if (std::find(m_lines.begin(), m_lines.end(), change.firstLine) == m_lines.end())
            m_lines.push_back(change.firstLine);
        return true;
    }
    // The waiting lines may have moved: their rows are no longer theirs.
    if (!m_lines.empty())
        m_everything = true;
    return false;
}

bool PendingRepaints::holdSelection(TextRange covered)
{
    // With no edit waiting there is nothing to follow, and the caller repaints the selection
    // itself.
    if (m_lines.empty())
        return false;
    m_selections.push_back(covered);
    return true;
}

void PendingRepaints::clear()
{
    m_lines.clear();
    m_selections.clear();
    m_everything = false;
}

std::vector<PendingRepaints::Span> PendingRepaints::take(LayoutManager& layout, const QRectF& shown)
{
    std::vector<Span> spans;
    // One unbounded span replaces the queued lines and selections, which need no lookup then.
    if (m_everything) {
        spans.emplace_back(-std::numeric_limits<qreal>::max(), std::numeric_limits<qreal>::max());
        clear();
        return spans;
    }
    for (const qsizetype line : m_lines) {
        if (line >= layout.lineCount()) {
            spans.emplace_back(-std::numeric_limits<qreal>::max(), std::numeric_limits<qreal>::max());
            continue;
        }
        const std::optional<QRectF> rows = layout.editedRowsRect(line, shown);
        // Without a row rectangle, everything from the top of the line downwards is repainted. A
        // rectangle of zero height adds no span.
        if (!rows)
            spans.emplace_back(layout.yForLine(line), std::numeric_limits<qreal>::max());
        else if (rows->height() > 0)
            spans.emplace_back(rows->top(), rows->bottom());
    }
    // The selection's rows once the edits' rows are laid out.
    for (const TextRange covered : m_selections)
        spans.push_back(selectionRows(layout, covered));
    clear();
    return spans;
}

PendingRepaints::Span PendingRepaints::selectionRows(LayoutManager& layout, TextRange covered)
{
    const TextStorage* storage = layout.textStorage();
    covered = covered.clampedTo(storage->length());
    const qsizetype firstLine = storage->lineForOffset(covered.location);
    const qsizetype lastLine = storage->lineForOffset(covered.end());
    // Starts from the full height of the first and last lines; an end that falls in a line laid
    // out in parts is narrowed below, each end on its own.
    qreal top = layout.yForLine(firstLine);
    qreal bottom = layout.yForLine(lastLine) + layout.heightOfLine(lastLine);
    const bool firstInParts = layout.isLaidOutInParts(firstLine);
    const bool lastInParts = layout.isLaidOutInParts(lastLine);
    if (firstInParts || lastInParts) {
        // The rows of the two ends (all rows of a part not laid out, as its
        // estimate has them), without laying out the lines between.
        if (firstInParts)
            top = layout.boundingRect(TextRange{covered.location, 0}).top();
        if (lastInParts)
            bottom = layout.boundingRect(TextRange{covered.end(), 0}).bottom();
    }
    // Keeps the span from turning upside down if the bottom found lies above the top.
    return {top, std::max(top, bottom)};
}

} // namespace Platform
