/*
 * Turns lines into laid-out rows on demand and answers where characters, carets and ranges sit.
 * LineHeightIndex holds a row count per line, estimated from its length until layout supplies the
 * real one, and y positions are computed from those counts. m_cache keeps laid-out lines by line
 * number; settings, edits, gaps and preedit drop or renumber entries, and the next query rebuilds
 * them. Long lines are held as parts, so a query picks a part by column, row or x, then converts
 * between columns and layout positions. Laying out can change heights, so y values read earlier
 * may be stale.
 */
#include "LayoutManager.h"

#include "LineHeightIndex.h"
#include "OverlayLayers.h"
#include <Platform/Text/Storage/TextStorage.h>

#include <QFontMetricsF>
#include <QTextOption>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>

namespace Platform {

namespace {

// Laid-out lines kept at most; the farthest from use go first.
constexpr std::size_t cacheLimit = 1500;
// Width lines without wrapping are laid out in (QTextLine needs one).
constexpr qreal unwrappedLineWidth = 1.0e7;
// Lines longer than this are laid out in parts, so that a minified file's one
// line costs what is shown of it: without wrapping a window of the columns
// around what is shown or asked about, with wrapping the line in chunks whose
// rows are estimated until they are laid out.
constexpr qsizetype longLineLength = 10'000;
// Typing may grow a part to twice this length before followEditInLongLine() gives up and the line
// is cut anew.
constexpr qsizetype longLinePart = 4'096;
// Columns an unwrapped long line's window holds: far more than a screen shows,
// few enough to shape again on every keystroke.
constexpr qsizetype longLineWindow = 2'048;

} // namespace

// Columns [start, start + length) of the line, laid out as one QTextLayout
// drawn with its origin at (x, the line's top + firstRow rows).
struct LayoutManager::PartLayout {
    qsizetype start = 0;
    qsizetype length = 0;
    // Left edge of the part; nonzero just for a window that starts past column 0.
    qreal x = 0;
    // Sum of the rows of the parts above. When one part's count changes, this must be recomputed
    // for the parts after it.
    qint64 firstRow = 0;
    int rows = 1; // estimated until laid out
    // Null until the part is laid out, and null again after an edit inside it; go through
    // partForColumn(), partForRow() or partForX() to get a part that has one.
    std::unique_ptr<QTextLayout> layout;
    // Made from `layout`: dropped whenever it is.
    std::unique_ptr<ShapedRuns> shaped = std::make_unique<ShapedRuns>();
    // What the screen last showed of this part, kept from the layout an edit
    // dropped until editedRowsRect() asks: its rows as columns of the line
    // moved through the edits since, and the columns those edits wrote.
    struct ShownRows {
        std::vector<std::pair<qsizetype, qsizetype>> rows; // [start, end) per row
        qint64 firstRow = 0;
        bool exact = true; // false: a preedit stood in it; every row counts as changed
        qsizetype editedFrom = 0, editedTo = 0; // closed: an edit at a row's edge changes it
    };
    // Set by the first edit after the part was laid out, carried through later edits by
    // rememberShownRows(), and taken by editedRowsRect().
    std::optional<ShownRows> shownBeforeEdit;
    qsizetype preeditColumn = -1; // where a preedit sits, counted from `start`
    qsizetype preeditLength = 0;

    qsizetype end() const { return start + length; }
    // A column of the line as a position in `layout`, and back.
    int toLayout(qsizetype column) const
    {
        qsizetype position = column - start;
        // A column at the preedit maps behind it. With preeditColumn 5 and preeditLength 3, column
        // 4 stays position 4 and column 5 becomes position 8.
        if (preeditColumn >= 0 && position >= preeditColumn)
            position += preeditLength;
        return int(position);
    }
    qsizetype toColumn(qsizetype position) const
    {
        // Positions within the preedit fold onto the column it sits at: with the same numbers,
        // positions 5 to 8 all give column 5 and position 9 gives column 6.
        if (preeditColumn < 0 || position <= preeditColumn)
            return start + position;
        if (position < preeditColumn + preeditLength)
            return start + preeditColumn;
        return start + position - preeditLength;
    }
};

struct LayoutManager::LineLayout {
    using Part = PartLayout;
    // Filled once by layoutLine() and not resized afterwards, which is why references and pointers
    // to parts stay valid while other parts are laid out.
    std::vector<Part> parts;
    bool windowed = false; // an unwrapped long line: parts[0] is a window that moves
    qsizetype lineLength = 0;
    // Value of m_useClock when layoutLine() last returned this entry; trimCache() drops the
    // smallest values first.
    quint64 lastUse = 0;

    qint64 rows() const { return parts.empty() ? 1 : parts.back().firstRow + parts.back().rows; }
    // The part holding a column; the end of the line belongs to the last part.
    std::size_t partIndexForColumn(qsizetype column) const
    {
        // Finds the first part that starts after the column and steps back one. With starts 0,
        // 4096 and 8192, column 4095 gives part 0 and column 4096 gives part 1.
        const auto it = std::upper_bound(parts.begin(), parts.end(), column,
                                         [](qsizetype c, const Part& part) { return c < part.start; });
        return it == parts.begin() ? 0 : std::size_t(it - parts.begin() - 1);
    }
    std::size_t partIndexForRow(qint64 row) const
    {
        const auto it = std::upper_bound(parts.begin(), parts.end(), row,
                                         [](qint64 r, const Part& part) { return r < part.firstRow; });
        return it == parts.begin() ? 0 : std::size_t(it - parts.begin() - 1);
    }
};

LayoutManager::LayoutManager(std::shared_ptr<TextStorage> storage)
    : m_heights(std::make_unique<LineHeightIndex>())
    , m_overlays(std::make_unique<OverlayLayers>())
{
    m_font.setStyleHint(QFont::Monospace);
    // Must come before setTextStorage(), whose row estimates divide by the metrics set here. A
    // null storage is replaced by an empty one, because the code below reads m_storage without a
    // test.
    rebuildMetrics();
    setTextStorage(storage ? std::move(storage) : std::make_shared<TextStorage>());
}

LayoutManager::~LayoutManager() = default;

void LayoutManager::setTextStorage(std::shared_ptr<TextStorage> storage)
{
    // Overlays and preedit hold offsets into the old text, so they go with it; resetLines() then
    // reads the new text's line lengths.
    m_storage = std::move(storage);
    m_overlays->clearAll();
    clearPreedit();
    resetLines();
}

// ---------------------------------------------------------------- settings

void LayoutManager::rebuildMetrics()
{
    // Row height is rounded up to a whole pixel. A font 15.2 high with ascent 12 and multiple 1.2
    // gives rows of 19 and a baseline at (19 - 15.2) / 2 + 12 = 13.9, rounded to 14. Cached
    // layouts have these numbers built into their row positions, so callers must drop the cache
    // afterwards.
    const QFontMetricsF metrics(m_font);
    m_rowHeight = std::max<qreal>(1, std::ceil(metrics.height() * m_lineHeightMultiple));
    // Extra row height is shared above and below the glyphs.
    m_baseline = std::round((m_rowHeight - metrics.height()) / 2 + metrics.ascent());
    // Used as a divisor when x is turned into a column, so it is kept at 1 or more.
    m_averageAdvance = std::max<qreal>(1, metrics.horizontalAdvance(QLatin1Char('x')));
}

void LayoutManager::resetLines()
{
    m_cache.clear();
    m_widestLaidOut = 0;
    std::vector<LineHeightIndex::Line> lines;
    lines.reserve(std::size_t(m_storage->lineCount()));
    for (qsizetype length : m_storage->snapshot().lineContentLengths())
        lines.push_back(LineHeightIndex::Line{estimatedRows(length), length});
    m_heights->reset(lines);
}

void LayoutManager::recountRows()
{
    // The lines' lengths are those the index already holds: reading them from
    // the text again took a quarter of a second in a 100 MB text, at the first
    // paint, when the gutter's width set the wrap width.
    m_cache.clear();
    m_widestLaidOut = 0;
    m_heights->recountRows([this](qsizetype length) { return estimatedRows(length); });
}

int LayoutManager::estimatedRows(qsizetype lineLength) const
{
    if (!wraps() || lineLength == 0)
        return 1;
    // 250 columns at 8 pixels are 2000 wide, which at a wrap width of 600 makes 4 rows. The upper
    // bound keeps a huge quotient within int.
    const qreal width = qreal(lineLength) * m_averageAdvance;
    return int(std::clamp<qreal>(std::ceil(width / m_wrapWidth), 1, 1 << 24));
}

void LayoutManager::setFont(const QFont& font)
{
    if (font == m_font)
        return;
    m_font = font;
    // Metrics first: recountRows() estimates with the new average advance.
    rebuildMetrics();
    recountRows();
}

void LayoutManager::setTabWidth(int spaces)
{
    spaces = std::max(1, spaces);
    if (spaces == m_tabWidth)
        return;
    m_tabWidth = spaces;
    // Row estimates take no account of tabs, so the counts in the index stand until the lines are
    // laid out again.
    invalidateLayout();
}

void LayoutManager::setLineHeightMultiple(qreal multiple)
{
    multiple = std::max<qreal>(0.5, multiple);
    if (qFuzzyCompare(multiple, m_lineHeightMultiple))
        return;
    m_lineHeightMultiple = multiple;
    rebuildMetrics();
    // The multiple moves rows but does not change how many there are, so the layouts go and the
    // counts stay.
    m_cache.clear();
}

void LayoutManager::setWrapWidth(qreal width)
{
    width = std::max<qreal>(0, width);
    // Each change of width drops all layouts, so differences under half a pixel are ignored. They
    // are measured against the width in use, so small steps still add up until they count.
    if (std::abs(width - m_wrapWidth) < 0.5)
        return;
    m_wrapWidth = width;
    recountRows();
}

void LayoutManager::setDisplayTextProvider(DisplayTextProvider provider)
{
    m_displayText = std::move(provider);
    invalidateLayout();
}

// An invalid range drops every layout. An empty valid one drops the line it lies in, which
// setPreedit() and setGaps() rely on. Row counts in the index are left as they are.
void LayoutManager::invalidateLayout(TextRange range)
{
    if (!range.isValid()) {
        m_cache.clear();
        return;
    }
    const TextRange r = range.clampedTo(m_storage->length());
    const qsizetype first = m_storage->lineForOffset(r.location);
    const qsizetype last = m_storage->lineForOffset(r.end());
    m_cache.erase(m_cache.lower_bound(first), m_cache.upper_bound(last));
}

// ---------------------------------------------------------------- gaps

bool LayoutManager::canHoldGap(qsizetype offset) const
{
    // A gap hangs on the character before it, so there must be one, and it cannot be a line feed,
    // which is not part of a line's layout.
    return m_storage && offset > 0 && offset <= m_storage->length() && m_storage->characterAt(offset - 1) != u'\n';
}

bool LayoutManager::setGaps(std::vector<Gap> gaps)
{
    // Sorted with one gap per offset, the widest winning: widths 10 and 14 at offset 5 become one
    // gap of 14. The comparison below and the binary search in gapFormats() depend on this form.
    std::ranges::stable_sort(gaps, {}, &Gap::offset);
    std::vector<Gap> merged;
    for (const Gap& gap : gaps) {
        if (!merged.empty() && merged.back().offset == gap.offset)
            merged.back().width = std::max(merged.back().width, gap.width);
        else
            merged.push_back(gap);
    }
    if (merged == m_gaps)
        return false;
    // The lines of the gaps that came, went or changed width.
    std::vector<Gap> changed;
    // A gap whose width changed differs in both lists and so appears in the result as well as gaps
    // that came or went. The comparison must include the width for that.
    std::ranges::set_symmetric_difference(m_gaps, merged, std::back_inserter(changed),
                                          [](const Gap& a, const Gap& b) {
                                              return a.offset != b.offset ? a.offset < b.offset : a.width < b.width;
                                          });
    m_gaps = std::move(merged);
    if (!m_storage)
        return true;
    for (const Gap& gap : changed)
        if (canHoldGap(gap.offset))
            invalidateLayout(TextRange{gap.offset - 1, 0});
    return true;
}

QList<QTextLayout::FormatRange> LayoutManager::gapFormats(qsizetype lineStart, const PartLayout& part) const
{
    QList<QTextLayout::FormatRange> formats;
    // A gap is the letter spacing of the character before it: the layout, its
    // carets, hit tests and painting all leave the room, and the text stays as it is.
    const qsizetype first = lineStart + part.start + 1;
    // A gap at the part's first column hangs on the last character of the part before, so this
    // part takes offsets from its start + 1 to its end inclusive.
    const qsizetype last = lineStart + part.end();
    for (auto gap = std::ranges::lower_bound(m_gaps, first, {}, &Gap::offset);
         gap != m_gaps.end() && gap->offset <= last; ++gap) {
        // Position of the character that carries the gap, shifted behind a preedit in the same way
        // as toLayout().
        qsizetype position = gap->offset - 1 - lineStart - part.start;
        if (part.preeditColumn >= 0 && position >= part.preeditColumn)
            position += part.preeditLength;
        QTextLayout::FormatRange format;
        format.start = int(position);
        format.length = 1;
        // Absolute spacing adds the width in pixels; the percentage type would scale the
        // character's own advance.
        format.format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        format.format.setFontLetterSpacing(gap->width);
        formats.append(format);
    }
    return formats;
}

// ---------------------------------------------------------------- edits

void LayoutManager::textDidChange(const TextChange& change)
{
    // The storage already holds the new text. Lines first to lastRemoved are numbered as before
    // the edit, while first to first + insertedLineBreaks are numbered as after it.
    const qsizetype first = change.firstLine;
    const qsizetype lastRemoved = first + change.removedLineBreaks;
    const qsizetype lineDelta = change.lineDelta();

    // Asked before anything is erased, since it works on the cached entry. When it returns true
    // the entry already fits the new text and must be kept.
    const bool keptLongLine = followEditInLongLine(change);
    if (!keptLongLine)
        m_cache.erase(m_cache.lower_bound(first), m_cache.upper_bound(lastRemoved));
    if (lineDelta != 0) {
        std::vector<std::pair<qsizetype, std::unique_ptr<LineLayout>>> moved;
        for (auto it = m_cache.upper_bound(lastRemoved); it != m_cache.end();)
            moved.emplace_back(it->first + lineDelta, std::move(it->second)), it = m_cache.erase(it);
        for (auto& [line, layout] : moved)
            m_cache.emplace(line, std::move(layout));
    }

    std::vector<LineHeightIndex::Line> lines;
    lines.reserve(std::size_t(change.insertedLineBreaks + 1));
    // A few lines are looked up (O(log n) each, whatever their length); many
    // are measured in one pass over the text that was inserted with them.
    const qsizetype last = first + change.insertedLineBreaks;
    if (change.insertedLineBreaks < 64) {
        for (qsizetype line = first; line <= last; ++line) {
            const qsizetype length = m_storage->lineContentRange(line).length;
            lines.push_back(LineHeightIndex::Line{estimatedRows(length), length});
        }
    } else {
        for (qsizetype length : m_storage->snapshot().lineContentLengths(first, last))
            lines.push_back(LineHeightIndex::Line{estimatedRows(length), length});
    }
    // A line with n breaks in it spans n + 1 lines, hence the + 1: joining two lines removes one
    // break and replaces two index entries by one.
    m_heights->replaceLines(first, change.removedLineBreaks + 1, lines);
    // replaceLines() has just stored one estimate for the whole line; the kept parts have a better
    // sum, including those already laid out.
    if (keptLongLine)
        m_heights->setRows(first, qint32(std::min<qint64>(m_cache.at(first)->rows(), 1 << 30)));

    m_overlays->textDidChange(change);
    if (!m_gaps.empty()) {
        // A gap goes with the character before it.
        const qsizetype removedEnd = change.location + change.removedLength;
        std::vector<Gap> kept;
        kept.reserve(m_gaps.size());
        // A gap at offset 8 hangs on character 7. Inserting 3 characters at 7 moves it to 11,
        // inserting at 8 leaves it in place, and deleting character 7 drops it.
        for (Gap gap : m_gaps) {
            if (gap.offset - 1 >= removedEnd)
                gap.offset += change.delta();
            else if (gap.offset - 1 >= change.location)
                continue;
            kept.push_back(gap);
        }
        m_gaps = std::move(kept);
    }
    if (m_preeditOffset >= 0)
        m_preeditOffset = change.mapOffset(m_preeditOffset);
}

bool LayoutManager::followEditInLongLine(const TextChange& change)
{
    // Typing in a long line: only the part holding the edit is laid out again,
    // instead of cutting the whole line into parts anew.
    if (change.removedLineBreaks != 0 || change.insertedLineBreaks != 0)
        return false;
    const auto found = m_cache.find(change.firstLine);
    if (found == m_cache.end())
        return false;
    LineLayout& entry = *found->second;
    // A line held as one part has no other layouts worth keeping, so the caller erases and
    // rebuilds it.
    if (!entry.windowed && entry.parts.size() < 2)
        return false;
    const qsizetype column = change.location - m_storage->lineStart(change.firstLine);
    const qsizetype delta = change.delta();
    if (entry.windowed) {
        entry.lineLength += delta;
        PartLayout& window = entry.parts.front();
        window.layout.reset(); // placed again where it is next asked for
        window.shaped = std::make_unique<ShapedRuns>();
        // After a deletion the window may reach past the new end, so it slides left. A line of
        // 12000 columns with its window at 9952 that loses 1000 gets a start of 8952.
        window.start = std::min(window.start, std::max<qsizetype>(0, entry.lineLength - longLineWindow));
        window.length = std::min(longLineWindow, entry.lineLength - window.start);
        return true;
    }
    const std::size_t index = entry.partIndexForColumn(column);
    PartLayout& part = entry.parts[index];
    const qsizetype length = part.length + delta;
    // Refused when the removal runs into the next part, empties this one or lets it grow too long.
    // Nothing has been modified up to here, so the caller can still drop the entry as if
    // untouched.
    if (column + change.removedLength > part.end() || length <= 0 || length > 2 * longLinePart)
        return false;
    entry.lineLength += delta;
    // Reads row boundaries from the layout, so it must run before the layout is reset below.
    rememberShownRows(part, column, change);
    // Rows remembered for later parts are columns of the whole line and slide with the text. Their
    // firstRow is left alone, because it records where they stood on screen.
    for (std::size_t i = index + 1; i < entry.parts.size(); ++i) {
        if (auto& shown = entry.parts[i].shownBeforeEdit) {
            for (auto& [start, end] : shown->rows)
                start += delta, end += delta;
            shown->editedFrom += delta;
            shown->editedTo += delta;
        }
    }
    part.length = length;
    part.layout.reset();
    part.shaped = std::make_unique<ShapedRuns>();
    // Only an estimate until the part is laid out; the loop below restacks all parts on it so that
    // firstRow stays the sum of the rows above.
    part.rows = estimatedRows(length);
    qint64 row = 0;
    for (std::size_t i = 0; i < entry.parts.size(); ++i) {
        if (i > index)
            entry.parts[i].start += delta;
        entry.parts[i].firstRow = row;
        row += entry.parts[i].rows;
    }
    return true;
}

void LayoutManager::rememberShownRows(PartLayout& part, qsizetype column, const TextChange& change)
{
    // Carries a column from before the edit to after it. With column 10, 4 characters removed and
    // 1 inserted, 8 stays 8, 12 falls in the removed text and becomes 10, and 20 becomes 17.
    const auto map = [&](qsizetype lineColumn) {
        if (lineColumn <= column)
            return lineColumn;
        if (lineColumn >= column + change.removedLength)
            return lineColumn + change.delta();
        return column;
    };
    if (part.shownBeforeEdit) {
        // Edited again before anyone looked: the rows stay those on screen.
        PartLayout::ShownRows& shown = *part.shownBeforeEdit;
        for (auto& [start, end] : shown.rows)
            start = map(start), end = map(end);
        // The range grows to cover the earlier edits and this one, so rows touched by any of them
        // count as changed.
        shown.editedFrom = std::min(map(shown.editedFrom), column);
        shown.editedTo = std::max(map(shown.editedTo), column + change.insertedLength);
        return;
    }
    // A part without a layout was not drawn since its last edit was taken.
    if (!part.layout)
        return;
    PartLayout::ShownRows shown;
    shown.firstRow = part.firstRow;
    // Rows laid out with a preedit showed text that no column stands for, so their column ranges
    // cannot prove that they look the same.
    shown.exact = part.preeditColumn < 0;
    for (int i = 0; i < part.layout->lineCount(); ++i) {
        const QTextLine row = part.layout->lineAt(i);
        shown.rows.emplace_back(map(part.toColumn(row.textStart())),
                                map(part.toColumn(row.textStart() + row.textLength())));
    }
    shown.editedFrom = column;
    shown.editedTo = column + change.insertedLength;
    part.shownBeforeEdit = std::move(shown);
}

std::optional<QRectF> LayoutManager::editedRowsRect(qsizetype line, const QRectF& shown)
{
    // No value means the line has no cached entry to compare with; an empty rectangle means no row
    // needs painting. The remembered rows are used up by the call, so a second call without an
    // edit between finds nothing changed in a line laid out in parts.
    const auto found = m_cache.find(line);
    if (found == m_cache.end())
        return std::nullopt;
    LineLayout& entry = *found->second;
    // Rows are compared just for lines in several parts; others report the whole line.
    if (entry.windowed || entry.parts.size() < 2) {
        for (PartLayout& part : entry.parts)
            part.shownBeforeEdit.reset();
        return lineRect(line);
    }
    // What will be painted is laid out now, as the paint would; a hidden view
    // (nothing shown) lays out nothing, as it paints everything once shown.
    if (!shown.isEmpty())
        partsCrossing(line, entry, shown);
    // Rows count from the top of the line. A lastRow at the qint64 maximum means everything down
    // to the bottom, used when rows below have moved.
    qint64 firstRow = std::numeric_limits<qint64>::max();
    qint64 lastRow = -1;
    const auto changed = [&](qint64 from, qint64 to) {
        firstRow = std::min(firstRow, from);
        lastRow = std::max(lastRow, to);
    };
    for (PartLayout& part : entry.parts) {
        if (!part.shownBeforeEdit)
            continue;
        const PartLayout::ShownRows before = std::move(*part.shownBeforeEdit);
        part.shownBeforeEdit.reset();
        const qint64 rowsBefore = qint64(before.rows.size());
        // A part left out of sight matters only when the rows below it move.
        if (!part.layout) {
            if (part.firstRow != before.firstRow || part.rows != rowsBefore)
                changed(std::min(part.firstRow, before.firstRow), std::numeric_limits<qint64>::max());
            continue;
        }
        // Rows put lower or higher by the parts above: all of them moved.
        if (part.firstRow != before.firstRow) {
            changed(std::min(part.firstRow, before.firstRow), std::numeric_limits<qint64>::max());
            continue;
        }
        const QTextLayout& layout = *part.layout;
        const int rows = layout.lineCount();
        const bool exact = before.exact && part.preeditColumn < 0;
        const auto same = [&](int index) {
            if (!exact || index >= rowsBefore)
                return false;
            const QTextLine row = layout.lineAt(index);
            const qsizetype start = part.toColumn(row.textStart());
            const qsizetype end = part.toColumn(row.textStart() + row.textLength());
            // Both comparisons include the edge: a row covering columns 0 to 80 counts as touched
            // by text typed at column 80.
            const bool touched = start <= before.editedTo && before.editedFrom <= end;
            // The remembered columns were already moved through the edits, so an untouched row
            // that still breaks at the same places compares equal.
            return !touched && before.rows[std::size_t(index)] == std::pair(start, end);
        };
        // Skips equal rows from the top, then from the bottom. If rows 3 and 5 of ten differ, rows
        // 3 to 5 are reported, including row 4.
        int first = 0;
        while (first < rows && same(first))
            ++first;
        if (first == rows && rows == rowsBefore)
            continue;
        // Rows that came or went move everything below them.
        if (rows != rowsBefore) {
            changed(part.firstRow + first, std::numeric_limits<qint64>::max());
            continue;
        }
        int last = rows - 1;
        while (last > first && same(last))
            --last;
        changed(part.firstRow + first, part.firstRow + last);
    }
    if (lastRow < 0)
        return QRectF();
    const qreal top = yForLine(line) + qreal(firstRow) * m_rowHeight;
    // When the document has become shorter, the visible area below its new end must be painted
    // too, hence the larger of the two bottoms.
    const qreal bottom = lastRow == std::numeric_limits<qint64>::max()
        ? std::max(documentHeight(), shown.bottom())
        : yForLine(line) + qreal(lastRow + 1) * m_rowHeight;
    return QRectF(0, top, wraps() ? m_wrapWidth : contentWidth(), bottom - top);
}

bool LayoutManager::isLaidOutInParts(qsizetype line) const
{
    const auto found = m_cache.find(line);
    return found != m_cache.end() && !found->second->windowed && found->second->parts.size() > 1;
}

// ---------------------------------------------------------------- lines

qsizetype LayoutManager::lineCount() const
{
    return m_heights->lineCount();
}

qreal LayoutManager::documentHeight() const
{
    return qreal(m_heights->totalRows()) * m_rowHeight;
}

qreal LayoutManager::contentWidth() const
{
    if (wraps())
        return m_wrapWidth;
    // Widths of lines not yet laid out are unknown, so the longest length at the average advance
    // stands in for them. Measured lines can only raise the result.
    return std::max(m_widestLaidOut, qreal(m_heights->longestLineLength()) * m_averageAdvance);
}

qsizetype LayoutManager::lineForY(qreal y) const
{
    return m_heights->lineForRow(qint64(std::floor(y / m_rowHeight)));
}

qreal LayoutManager::yForLine(qsizetype line) const
{
    return qreal(m_heights->rowsBefore(line)) * m_rowHeight;
}

qreal LayoutManager::heightOfLine(qsizetype line) const
{
    return qreal(m_heights->rows(line)) * m_rowHeight;
}

QRectF LayoutManager::lineRect(qsizetype line)
{
    line = std::clamp<qsizetype>(line, 0, lineCount() - 1);
    return QRectF(0, yForLine(line), wraps() ? m_wrapWidth : contentWidth(), heightOfLine(line));
}

bool LayoutManager::isLaidOut(qsizetype line) const
{
    // True for a line with a cache entry, even if parts of a long line have no layout yet.
    return m_cache.contains(line);
}

LayoutManager::LineLayout& LayoutManager::layoutLine(qsizetype line)
{
    line = std::clamp<qsizetype>(line, 0, lineCount() - 1);
    const auto found = m_cache.find(line);
    if (found != m_cache.end()) {
        // Marks the line as used now, which keeps it from being among the first that trimCache()
        // drops.
        found->second->lastUse = ++m_useClock;
        return *found->second;
    }

    auto entry = std::make_unique<LineLayout>();
    const TextRange content = m_storage->lineContentRange(line);
    entry->lineLength = content.length;
    if (content.length <= longLineLength) {
        entry->parts.emplace_back().length = content.length;
    } else if (!wraps()) {
        entry->windowed = true;
        // The window starts at column 0 without a layout; placeWindow() moves it and lays it out
        // when a column or x is asked for.
        entry->parts.emplace_back().length = std::min(content.length, longLineWindow);
    } else {
        // Chunks of about the same size, never splitting a surrogate pair.
        TextRope::CharacterReader reader = m_storage->characterReader();
        qint64 row = 0;
        for (qsizetype start = 0; start < content.length;) {
            qsizetype end = std::min(content.length, start + longLinePart);
            // A cut between the halves of a surrogate pair would spoil both parts, so the part
            // takes one code unit more and the next one starts after the pair.
            if (end < content.length && reader.at(content.location + end - 1).isHighSurrogate())
                ++end;
            LineLayout::Part& part = entry->parts.emplace_back();
            part.start = start;
            part.length = end - start;
            part.firstRow = row;
            part.rows = estimatedRows(part.length);
            row += part.rows;
            start = end;
        }
    }
    entry->lastUse = ++m_useClock;
    // The entry is owned through a pointer, so this reference outlives insertions for other lines,
    // but not an erase by trimCache(), invalidateLayout() or an edit.
    LineLayout& stored = *(m_cache[line] = std::move(entry));
    // A line in one part is laid out at once and gets its exact count; a long line only records
    // its estimated total until its parts are needed.
    if (!stored.windowed && stored.parts.size() == 1)
        layOutPart(line, stored, stored.parts.front());
    else
        m_heights->setRows(line, qint32(std::min<qint64>(stored.rows(), 1 << 30)));
    return stored;
}

void LayoutManager::layOutPart(qsizetype line, LineLayout& entry, PartLayout& part)
{
    const qsizetype lineStart = m_storage->lineStart(line);
    QString text = m_storage->substring(TextRange{lineStart + part.start, part.length});
    if (m_displayText) {
        QString shown = text;
        m_displayText(line, shown);
        // Substituted text must have the same length, because columns of the storage are used
        // directly as layout positions. Otherwise the stored text is shown.
        if (shown.size() == text.size())
            text = std::move(shown);
    }

    part.layout = std::make_unique<QTextLayout>();
    part.shaped = std::make_unique<ShapedRuns>();
    QTextLayout& layout = *part.layout;
    layout.setText(text);
    layout.setFont(m_font);
    layout.setCacheEnabled(true);
    QTextOption option;
    option.setWrapMode(wraps() ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    option.setTabStopDistance(m_tabWidth * QFontMetricsF(m_font).horizontalAdvance(QLatin1Char(' ')));
    layout.setTextOption(option);
    part.preeditColumn = -1;
    part.preeditLength = 0;
    const qsizetype preeditColumn = m_preeditOffset - lineStart;
    // At the edge between two parts the preedit belongs to the later one, as in
    // partIndexForColumn(). At the end of the line there is no later part, so the last one takes
    // it.
    const bool holdsPreedit = preeditColumn >= part.start
        && (preeditColumn < part.end() || (preeditColumn == part.end() && part.end() == entry.lineLength));
    QList<QTextLayout::FormatRange> formats;
    if (m_preeditOffset >= 0 && !m_preeditText.isEmpty() && holdsPreedit) {
        part.preeditColumn = preeditColumn - part.start;
        part.preeditLength = m_preeditText.size();
        layout.setPreeditArea(int(part.preeditColumn), m_preeditText);
        formats = m_preeditFormats;
        // The formats count from the start of the preedit text, the layout from the start of the
        // part.
        for (auto& format : formats)
            format.start += int(part.preeditColumn);
    }
    // Needs the preedit fields set above, since gaps behind the preedit are shifted by its length.
    formats += gapFormats(lineStart, part);
    if (!formats.isEmpty())
        layout.setFormats(formats);

    layout.beginLayout();
    int rows = 0;
    qreal widest = 0;
    while (true) {
        QTextLine row = layout.createLine();
        if (!row.isValid())
            break;
        row.setLineWidth(wraps() ? m_wrapWidth : unwrappedLineWidth);
        // Puts the baseline at the same height in each row whatever the row's own ascent: for row
        // 2 with row height 19, baseline 14 and ascent 12, y is 38 + 14 - 12 = 40.
        row.setPosition(QPointF(0, rows * m_rowHeight + m_baseline - row.ascent()));
        widest = std::max(widest, row.naturalTextWidth());
        ++rows;
    }
    layout.endLayout();
    // At least one row, so that walks which advance by part.rows, as in partsCrossing(), move
    // forward and end.
    part.rows = std::max(rows, 1);
    // Rows of the parts below move with this part's exact count.
    qint64 row = 0;
    for (LineLayout::Part& each : entry.parts) {
        each.firstRow = row;
        row += each.rows;
    }
    // Changes the height of the line and so the y of the lines below; callers must not reuse
    // positions of later lines read before this. The bound keeps the count within qint32.
    m_heights->setRows(line, qint32(std::min<qint64>(entry.rows(), 1 << 30)));
    if (!wraps())
        m_widestLaidOut = std::max(m_widestLaidOut, part.x + widest);
}

LayoutManager::PartLayout& LayoutManager::partForColumn(qsizetype line, LineLayout& entry, qsizetype column)
{
    column = std::clamp<qsizetype>(column, 0, entry.lineLength);
    if (entry.windowed) {
        LineLayout::Part& window = entry.parts.front();
        // A column at the window's end lies outside unless the line ends there too, because the
        // character after it is not in the layout. The new window is centred: column 6000 asks for
        // a start of 4976.
        if (!window.layout || column < window.start || column > window.end()
            || (column == window.end() && window.end() < entry.lineLength))
            placeWindow(line, entry, column - longLineWindow / 2);
        return window;
    }
    LineLayout::Part& part = entry.parts[entry.partIndexForColumn(column)];
    if (!part.layout)
        layOutPart(line, entry, part);
    return part;
}

LayoutManager::PartLayout& LayoutManager::partForRow(qsizetype line, LineLayout& entry, qint64 row)
{
    if (entry.windowed)
        return partForColumn(line, entry, entry.parts.front().start);
    // Laying a part out corrects its row count, which can move the row into
    // another part; a few rounds settle it.
    for (int round = 0; round < 8; ++round) {
        LineLayout::Part& part = entry.parts[entry.partIndexForRow(std::clamp<qint64>(row, 0, entry.rows() - 1))];
        if (part.layout)
            return part;
        layOutPart(line, entry, part);
    }
    // If the rounds did not settle, the part found now is laid out anyway, so the caller gets one
    // with a layout.
    LineLayout::Part& part = entry.parts[entry.partIndexForRow(std::clamp<qint64>(row, 0, entry.rows() - 1))];
    if (!part.layout)
        layOutPart(line, entry, part);
    return part;
}

LayoutManager::PartLayout& LayoutManager::partForX(qsizetype line, LineLayout& entry, qreal x)
{
    LineLayout::Part& window = entry.parts.front();
    if (!entry.windowed) {
        if (!window.layout)
            layOutPart(line, entry, window);
        return window;
    }
    // At the start or end of the line an x beyond the window still counts as inside, since there
    // are no further columns to bring in.
    const bool inside = window.layout && (x >= window.x || window.start == 0)
        && (x <= window.x + window.layout->lineAt(0).naturalTextWidth() || window.end() == entry.lineLength);
    if (!inside)
        placeWindow(line, entry, qsizetype(x / m_averageAdvance) - longLineWindow / 2);
    return window;
}

void LayoutManager::placeWindow(qsizetype line, LineLayout& entry, qsizetype from)
{
    LineLayout::Part& window = entry.parts.front();
    // Keeps the window full near the end of the line: with 12000 columns the start is at most
    // 9952. A line shorter than the window starts at 0.
    qsizetype start = std::clamp<qsizetype>(from, 0, std::max<qsizetype>(0, entry.lineLength - longLineWindow));
    const qsizetype lineStart = m_storage->lineStart(line);
    // Steps back to the first half of a surrogate pair so that the window does not open with half
    // a character.
    if (start > 0 && m_storage->characterAt(lineStart + start).isLowSurrogate())
        --start;
    window.start = start;
    window.length = std::min(longLineWindow, entry.lineLength - start);
    // Columns before the window count at the average advance, which is exact
    // for the monospaced text minified files are read in.
    window.x = qreal(start) * m_averageAdvance;
    layOutPart(line, entry, window);
}

qreal LayoutManager::xForColumn(qsizetype line, LineLayout& entry, qsizetype column)
{
    // A range can reach across the whole line, wider than the window. Moving the window to measure
    // one end would lose the other, so ends outside it are estimated and the window stays.
    if (entry.windowed) {
        const LineLayout::Part& window = entry.parts.front();
        if (!window.layout || column < window.start || column > window.end())
            return qreal(column) * m_averageAdvance; // off the window: estimated, as the window's own x is
    }
    LineLayout::Part& part = partForColumn(line, entry, column);
    const int position = part.toLayout(column);
    const QTextLine row = part.layout->lineForTextPosition(position);
    return part.x + (row.isValid() ? row.cursorToX(position) : 0);
}

std::vector<LayoutManager::PartLayout*> LayoutManager::partsCrossing(qsizetype line, LineLayout& entry,
                                                                           const QRectF& rect)
{
    if (entry.windowed) {
        LineLayout::Part& window = partForX(line, entry, rect.left());
        // The window holds the left edge but ends before the right one, so it is moved to begin 64
        // columns before the left edge. placeWindow() refills the same part, which keeps the
        // reference valid.
        if (window.end() < entry.lineLength && window.x + window.layout->lineAt(0).naturalTextWidth() < rect.right())
            placeWindow(line, entry, qsizetype(rect.left() / m_averageAdvance) - 64);
        return {&window};
    }
    if (entry.parts.size() == 1)
        return {&partForColumn(line, entry, 0)};
    const qreal top = yForLine(line);
    // Counted from the line's top, so it is negative when the rectangle begins above the line; the
    // loops start at 0 then.
    const qint64 firstRow = qint64(std::floor((rect.top() - top) / m_rowHeight));
    const qint64 lastRow = qint64(std::floor((rect.bottom() - top) / m_rowHeight));
    // An exact count can pull further parts into the rectangle or push some out, so the walk
    // repeats until a round lays out nothing, at most eight times.
    for (int round = 0; round < 8; ++round) {
        bool settled = true;
        for (qint64 row = std::max<qint64>(0, firstRow); row <= lastRow && row < entry.rows();) {
            LineLayout::Part& part = entry.parts[entry.partIndexForRow(row)];
            if (!part.layout) {
                layOutPart(line, entry, part);
                settled = false;
            }
            row = part.firstRow + part.rows;
        }
        if (settled)
            break;
    }
    std::vector<LineLayout::Part*> crossing;
    for (qint64 row = std::max<qint64>(0, firstRow); row <= lastRow && row < entry.rows();) {
        // Takes the parts through partForRow(), which lays out those the rounds above may have
        // left.
        LineLayout::Part& part = partForRow(line, entry, row);
        crossing.push_back(&part);
        row = part.firstRow + part.rows;
    }
    return crossing;
}

void LayoutManager::trimCache(qsizetype keepFirst, qsizetype keepLast)
{
    if (m_cache.size() <= cacheLimit)
        return;
    std::vector<std::pair<quint64, qsizetype>> byUse;
    byUse.reserve(m_cache.size());
    // Lines in the range to keep are not offered for removal, even when they alone exceed the
    // limit.
    for (const auto& [line, entry] : m_cache) {
        if (line < keepFirst || line > keepLast)
            byUse.emplace_back(entry->lastUse, line);
    }
    std::sort(byUse.begin(), byUse.end());
    // Trims to half the limit so that it does not run again at the next new line: 1600 entries
    // lose 850 and leave 750. Erasing ends references from layoutLine(), so callers trim after
    // they have finished with their entries.
    const std::size_t excess = m_cache.size() - cacheLimit / 2;
    for (std::size_t i = 0; i < byUse.size() && i < excess; ++i)
        m_cache.erase(byUse[i].second);
}

void LayoutManager::ensureLayoutForLines(qsizetype first, qsizetype last)
{
    first = std::clamp<qsizetype>(first, 0, lineCount() - 1);
    last = std::clamp<qsizetype>(last, first, lineCount() - 1);
    for (qsizetype line = first; line <= last; ++line)
        layoutLine(line);
    trimCache(first, last);
}

void LayoutManager::ensureLayoutForRect(const QRectF& rect)
{
    // Laying out changes heights of wrapped lines; repeat until the lines in the
    // rectangle are stable (twice is enough in practice).
    for (int pass = 0; pass < 4; ++pass) {
        // Looked up again on each pass, because the layouts of the pass before may have moved
        // other lines into the rectangle.
        const qsizetype first = lineForY(rect.top());
        const qsizetype last = lineForY(rect.bottom());
        bool all = true;
        for (qsizetype line = first; line <= last; ++line)
            all = all && isLaidOut(line);
        if (all)
            break;
        ensureLayoutForLines(first, last);
    }
    // Long lines: the parts that cross the rectangle.
    const qsizetype first = lineForY(rect.top());
    const qsizetype last = lineForY(rect.bottom());
    for (qsizetype line = first; line <= last; ++line) {
        LineLayout& entry = layoutLine(line);
        if (entry.windowed || entry.parts.size() > 1)
            partsCrossing(line, entry, rect);
    }
    trimCache(first, last);
}

const QTextLayout* LayoutManager::layoutForLine(qsizetype line)
{
    // For a line in several parts this is the layout of the first part, for a windowed one that of
    // the window. The pointer is borrowed and ends when the part is laid out again or the line is
    // dropped.
    LineLayout& entry = layoutLine(line);
    return partForColumn(line, entry, entry.parts.front().start).layout.get();
}

std::vector<LayoutManager::LinePart> LayoutManager::linePartsInRect(qsizetype line, const QRectF& rect)
{
    LineLayout& entry = layoutLine(line);
    // Depends on the lines above alone, so it stays right while partsCrossing() lays out parts of
    // this line. The layout and shaped pointers handed out remain owned by the cache.
    const qreal top = yForLine(line);
    std::vector<LinePart> parts;
    for (LineLayout::Part* part : partsCrossing(line, entry, rect))
        parts.push_back(LinePart{part->layout.get(), part->start, part->length, part->end() == entry.lineLength,
                                 QPointF(part->x, top + qreal(part->firstRow) * m_rowHeight), part->preeditColumn,
                                 part->preeditLength, part->shaped.get()});
    return parts;
}

// ---------------------------------------------------------------- positions

qsizetype LayoutManager::characterIndexForPoint(QPointF point)
{
    const qsizetype line = lineForY(point.y());
    LineLayout& entry = layoutLine(line);
    const TextRange content = m_storage->lineContentRange(line);
    // Computed after layoutLine(), which may have corrected this line's rows; the row is clamped
    // further down, as the part can turn out to have fewer rows than estimated.
    const qint64 lineRow = std::max<qint64>(0, qint64(std::floor((point.y() - yForLine(line)) / m_rowHeight)));
    LineLayout::Part& part = entry.windowed ? partForX(line, entry, point.x()) : partForRow(line, entry, lineRow);
    QTextLayout& layout = *part.layout;
    const int row = int(std::clamp<qint64>(lineRow - part.firstRow, 0, layout.lineCount() - 1));
    const QTextLine textLine = layout.lineAt(row);
    if (!textLine.isValid())
        return content.location + part.start;
    qsizetype position = textLine.xToCursor(point.x() - part.x, QTextLine::CursorBetweenCharacters);
    // A click past the end of a wrapped row stays on that row.
    const qsizetype rowEnd = textLine.textStart() + textLine.textLength();
    const bool lastRowOfLine = row + 1 == layout.lineCount() && part.end() == entry.lineLength;
    // The position at a wrapped row's end is also the start of the next row, and the caret would
    // appear there. With a row end of 80 the click gives 79.
    if (!lastRowOfLine && !entry.windowed && position >= rowEnd && rowEnd > textLine.textStart())
        position = rowEnd - 1;
    return std::min(content.location + part.toColumn(position), content.end());
}

QRectF LayoutManager::caretRect(qsizetype offset)
{
    offset = std::clamp<qsizetype>(offset, 0, m_storage->length());
    const qsizetype line = m_storage->lineForOffset(offset);
    LineLayout& entry = layoutLine(line);
    LineLayout::Part& part = partForColumn(line, entry, offset - m_storage->lineStart(line));
    const int position = part.toLayout(offset - m_storage->lineStart(line));
    const QTextLine row = part.layout->lineForTextPosition(position);
    // Read after partForColumn(), which may lay out parts and change part.firstRow.
    const qreal top = yForLine(line) + qreal(part.firstRow) * m_rowHeight;
    if (!row.isValid())
        return QRectF(part.x, top, 0, m_rowHeight);
    return QRectF(part.x + row.cursorToX(position), top + row.lineNumber() * m_rowHeight, 0, m_rowHeight);
}

QList<QRectF> LayoutManager::rectsForRange(TextRange range)
{
    QList<QRectF> rects;
    const TextRange r = range.clampedTo(m_storage->length());
    const qsizetype firstLine = m_storage->lineForOffset(r.location);
    const qsizetype lastLine = m_storage->lineForOffset(r.end());
    // A selected line feed has no glyph and is shown as the width of one space after the text.
    const qreal lineFeedWidth = QFontMetricsF(m_font).horizontalAdvance(QLatin1Char(' '));
    for (qsizetype line = firstLine; line <= lastLine; ++line) {
        const TextRange content = m_storage->lineContentRange(line);
        const qsizetype from = std::max(r.location, content.location) - content.location;
        const qsizetype to = std::min(r.end(), content.end()) - content.location;
        const bool takesLineFeed = r.end() > content.end() && line + 1 < m_storage->lineCount();
        // A line with nothing selected is skipped, unless its line feed is in the range or the
        // range itself is empty, which gives a rectangle of zero width at the caret.
        if (from > to || (from == to && !takesLineFeed && !r.isEmpty()))
            continue;
        LineLayout& entry = layoutLine(line);
        const qreal lineTop = yForLine(line);
        if (entry.windowed) {
            // One row; ends off the window are placed at their estimated x.
            const qreal x1 = xForColumn(line, entry, from);
            qreal x2 = xForColumn(line, entry, to);
            if (takesLineFeed)
                x2 += lineFeedWidth;
            rects.append(QRectF(QPointF(std::min(x1, x2), lineTop), QPointF(std::max(x1, x2), lineTop + m_rowHeight)));
            continue;
        }
        for (LineLayout::Part& part : entry.parts) {
            if (part.end() < from || part.start > to)
                continue;
            const qreal partTop = lineTop + qreal(part.firstRow) * m_rowHeight;
            if (!part.layout) {
                // Not laid out (out of sight): its estimated rows, full width.
                rects.append(QRectF(0, partTop, m_wrapWidth, part.rows * m_rowHeight));
                continue;
            }
            const QTextLayout& layout = *part.layout;
            const bool lastPart = part.end() == entry.lineLength;
            const int start = part.toLayout(std::max(from, part.start));
            const int end = part.toLayout(std::min(to, part.end()));
            for (int i = 0; i < layout.lineCount(); ++i) {
                const QTextLine row = layout.lineAt(i);
                const int rowStart = row.textStart();
                const int rowEnd = rowStart + row.textLength();
                const bool lastRow = i + 1 == layout.lineCount() && lastPart;
                // A range that starts at a wrapped row's end is drawn from the next row on. With
                // rows 0 to 80 and 80 to 150, the range 80 to 90 skips the first row.
                if (end < rowStart || start > rowEnd || (start == rowEnd && !lastRow && start != end))
                    continue;
                const qreal x1 = part.x + row.cursorToX(std::max(start, rowStart));
                qreal x2 = part.x + row.cursorToX(std::min(end, rowEnd));
                if (lastRow && takesLineFeed)
                    x2 += lineFeedWidth;
                // In right-to-left text the later position can have the smaller x, so the two are
                // put in order.
                rects.append(QRectF(QPointF(std::min(x1, x2), partTop + i * m_rowHeight),
                                    QPointF(std::max(x1, x2), partTop + (i + 1) * m_rowHeight)));
            }
        }
    }
    return rects;
}

QRectF LayoutManager::boundingRect(TextRange range)
{
    QRectF bounds;
    for (const QRectF& rect : rectsForRange(range))
        bounds = bounds.isNull() ? rect : bounds.united(rect);
    // No rectangle was produced, so the caret at the start of the range stands in.
    if (bounds.isNull())
        return caretRect(range.location);
    return bounds;
}

TextRange LayoutManager::characterRangeForRect(const QRectF& rect)
{
    // Whole lines by the current row counts; nothing is laid out, so the result can differ once
    // estimates are corrected.
    const qsizetype first = lineForY(rect.top());
    const qsizetype last = lineForY(rect.bottom());
    return TextRange::fromBounds(m_storage->lineStart(first), m_storage->lineEnd(last));
}

TextRange LayoutManager::shownCharacterRange(const QRectF& rect)
{
    const qsizetype first = lineForY(rect.top());
    const qsizetype last = lineForY(rect.bottom());
    qsizetype start = m_storage->lineStart(first);
    qsizetype end = m_storage->lineEnd(last);
    // For a long line, narrows the range to the columns of the parts that cross the rectangle.
    // Unlike characterRangeForRect(), this lays those parts out.
    if (const auto parts = linePartsInRect(first, rect); !parts.empty())
        start += parts.front().startColumn;
    if (const auto parts = linePartsInRect(last, rect); !parts.empty() && !parts.back().endsLine)
        end = m_storage->lineStart(last) + parts.back().startColumn + parts.back().length;
    return TextRange::fromBounds(start, std::max(start, end));
}

TextRange LayoutManager::rowRange(qsizetype offset)
{
    offset = std::clamp<qsizetype>(offset, 0, m_storage->length());
    const qsizetype line = m_storage->lineForOffset(offset);
    const TextRange content = m_storage->lineContentRange(line);
    LineLayout& entry = layoutLine(line);
    // A windowed line does not wrap, so its single row is the whole line, though the window holds
    // just some of its columns.
    if (entry.windowed)
        return content;
    LineLayout::Part& part = partForColumn(line, entry, offset - content.location);
    const QTextLayout& layout = *part.layout;
    const QTextLine row = layout.lineForTextPosition(part.toLayout(offset - content.location));
    if (!row.isValid())
        return content;
    const qsizetype start = part.toColumn(row.textStart());
    qsizetype end = part.toColumn(row.textStart() + row.textLength());
    // A wrapped row ends before the character it broke at, so the caret stays on it.
    const bool lastRowOfLine = row.lineNumber() + 1 == layout.lineCount() && part.end() == entry.lineLength;
    if (!lastRowOfLine && end > start && row.lineNumber() + 1 < layout.lineCount())
        --end;
    return TextRange::fromBounds(content.location + start, content.location + end);
}

qreal LayoutManager::xForOffset(qsizetype offset)
{
    return caretRect(offset).x();
}

qsizetype LayoutManager::offsetInRow(qsizetype offset, int rows, qreal x)
{
    offset = std::clamp<qsizetype>(offset, 0, m_storage->length());
    qsizetype line = m_storage->lineForOffset(offset);
    LineLayout* entry = &layoutLine(line);
    qint64 target = 0;
    {
        const qsizetype column = offset - m_storage->lineStart(line);
        LineLayout::Part& part = partForColumn(line, *entry, column);
        const QTextLine current = part.layout->lineForTextPosition(part.toLayout(column));
        // Counted from the first row of the caret's line; a negative rows moves up, so the target
        // can lie outside this line and is carried over by the loops below.
        target = part.firstRow + (current.isValid() ? current.lineNumber() : 0) + rows;
    }
    // From row 1 with rows -3 the target is -2; if the line before has 5 rows it becomes 3, that
    // line's fourth row. Moving above the first line gives 0, and below the last line the end of
    // the text.
    while (target < 0) {
        if (line == 0)
            return 0;
        --line;
        entry = &layoutLine(line);
        target += entry->rows();
    }
    while (target >= entry->rows()) {
        if (line + 1 >= lineCount())
            return m_storage->length();
        target -= entry->rows();
        ++line;
        entry = &layoutLine(line);
    }
    // A windowed line has one row, so x chooses its part; in other lines the target row does.
    LineLayout::Part& part = entry->windowed ? partForX(line, *entry, x) : partForRow(line, *entry, target);
    const QTextLayout& layout = *part.layout;
    const QTextLine row = layout.lineAt(int(std::clamp<qint64>(target - part.firstRow, 0, layout.lineCount() - 1)));
    qsizetype position = row.xToCursor(x - part.x, QTextLine::CursorBetweenCharacters);
    const qsizetype rowEnd = row.textStart() + row.textLength();
    const bool lastRowOfLine = row.lineNumber() + 1 == layout.lineCount() && part.end() == entry->lineLength;
    // As in characterIndexForPoint(), the end of a wrapped row would put the caret on the next
    // row, so it steps back by one.
    if (!lastRowOfLine && !entry->windowed && position >= rowEnd && rowEnd > row.textStart())
        position = rowEnd - 1;
    const TextRange content = m_storage->lineContentRange(line);
    return std::min(content.location + part.toColumn(position), content.end());
}

qsizetype LayoutManager::nextCursorPosition(qsizetype offset)
{
    const qsizetype length = m_storage->length();
    if (offset >= length)
        return length;
    const qsizetype line = m_storage->lineForOffset(offset);
    const TextRange content = m_storage->lineContentRange(line);
    if (offset >= content.end())
        return offset + 1; // over the LF
    LineLayout& entry = layoutLine(line);
    const qsizetype column = offset - content.location;
    LineLayout::Part& part = partForColumn(line, entry, column);
    const qsizetype next = part.toColumn(part.layout->nextCursorPosition(part.toLayout(column)));
    // Keeps the result at least one past offset and within the line, so a caller that steps
    // repeatedly cannot stand still. The layout itself may move further, over a whole cluster.
    return std::clamp(content.location + next, offset + 1, content.end());
}

qsizetype LayoutManager::previousCursorPosition(qsizetype offset)
{
    if (offset <= 0)
        return 0;
    offset = std::min(offset, m_storage->length());
    const qsizetype line = m_storage->lineForOffset(offset);
    const TextRange content = m_storage->lineContentRange(line);
    if (offset == content.location)
        return offset - 1; // over the LF of the line before
    LineLayout& entry = layoutLine(line);
    const qsizetype column = offset - content.location;
    LineLayout::Part& part = partForColumn(line, entry, column);
    // The part's layout does not hold the text before its start, so the step is taken from the
    // storage: two code units for a surrogate pair, otherwise one.
    if (column <= part.start) // at a part edge: one character back
        return offset - (offset >= 2 && m_storage->characterAt(offset - 1).isLowSurrogate() ? 2 : 1);
    const qsizetype previous = part.toColumn(part.layout->previousCursorPosition(part.toLayout(column)));
    return std::clamp(content.location + previous, content.location, offset - 1);
}

// ---------------------------------------------------------------- overlays

void LayoutManager::addOverlay(int layer, TextRange range, const OverlayStyle& style)
{
    // Overlays are kept apart from the cached layouts, so changing them drops no layout and no row
    // count.
    m_overlays->add(layer, range.clampedTo(m_storage->length()), style);
}

void LayoutManager::removeOverlays(int layer, TextRange range)
{
    m_overlays->remove(layer, range);
}

void LayoutManager::replaceOverlays(int layer, TextRange cleared, std::vector<Overlay> runs)
{
    // Runs are cut to the text before they are handed over; the cleared range goes on as given.
    for (Overlay& run : runs)
        run.range = run.range.clampedTo(m_storage->length());
    m_overlays->replace(layer, cleared, std::move(runs));
}

void LayoutManager::clearOverlays(int layer)
{
    m_overlays->clear(layer);
}

void LayoutManager::clearAllOverlays()
{
    m_overlays->clearAll();
}

std::vector<Overlay> LayoutManager::overlays(int layer) const
{
    return m_overlays->runs(layer);
}

std::vector<Overlay> LayoutManager::overlaysInRange(int layer, TextRange range) const
{
    return m_overlays->inRange(layer, range);
}

// ---------------------------------------------------------------- preedit

void LayoutManager::setPreedit(qsizetype offset, const QString& text, const QList<QTextLayout::FormatRange>& formats)
{
    // Both lines must be laid out again: the one that held the old preedit, dropped here while its
    // offset is still known, and the one that gets the new text.
    if (m_preeditOffset >= 0)
        invalidateLayout(TextRange{m_preeditOffset, 0});
    // Empty text ends the preedit; an offset of -1 marks that there is none.
    m_preeditOffset = text.isEmpty() ? -1 : std::clamp<qsizetype>(offset, 0, m_storage->length());
    m_preeditText = text;
    m_preeditFormats = formats;
    if (m_preeditOffset >= 0)
        invalidateLayout(TextRange{m_preeditOffset, 0});
}

QRectF LayoutManager::preeditCaretRect(qsizetype cursor)
{
    if (m_preeditOffset < 0)
        return caretRect(0);
    const qsizetype line = m_storage->lineForOffset(m_preeditOffset);
    LineLayout& entry = layoutLine(line);
    LineLayout::Part& part = partForColumn(line, entry, m_preeditOffset - m_storage->lineStart(line));
    // toLayout() would give the position behind the preedit, so the cursor is added to its start
    // instead: preedit column 5, length 3 and cursor 2 give position 7.
    const int position = int(part.preeditColumn + std::clamp<qsizetype>(cursor, 0, part.preeditLength));
    const QTextLine row = part.layout->lineForTextPosition(position);
    const qreal top = yForLine(line) + qreal(part.firstRow) * m_rowHeight;
    if (!row.isValid())
        return QRectF(part.x, top, 0, m_rowHeight);
    return QRectF(part.x + row.cursorToX(position), top + row.lineNumber() * m_rowHeight, 0, m_rowHeight);
}

void LayoutManager::clearPreedit()
{
    // Done before the offset is reset, because the offset tells which line still shows the
    // preedit.
    if (m_preeditOffset >= 0 && m_storage)
        invalidateLayout(TextRange{m_preeditOffset, 0});
    m_preeditOffset = -1;
    m_preeditText.clear();
    m_preeditFormats.clear();
}

} // namespace Platform
