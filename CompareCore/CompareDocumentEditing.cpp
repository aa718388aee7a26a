// Typed edits, source-line replacement and snapshot undo of CompareDocument.

#include "CompareDocument.h"

#include <algorithm>

namespace {

// The display row that holds position `position` of a text of `textLength`
// units: the last row whose range starts at or before it.
qsizetype lineIndex(qsizetype position, const std::vector<UnitRange>& ranges, qsizetype textLength)
{
    if (ranges.empty())
        return 0;
    if (position >= textLength)
        return qsizetype(ranges.size()) - 1;
    if (ranges.size() == 1)
        return 0;
    const auto after = std::upper_bound(ranges.begin(), ranges.end(), position,
                                        [](qsizetype p, const UnitRange& range) { return p < range.location; });
    return std::max<qsizetype>(qsizetype(after - ranges.begin()) - 1, 0);
}


} // namespace

CompareDocument::InferredEdit CompareDocument::inferEdit(const QString& oldText, const QString& newText)
{
    const qsizetype shorter = std::min(oldText.size(), newText.size());
    qsizetype prefix = 0;
    while (prefix < shorter && oldText[prefix] == newText[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix
           && oldText[oldText.size() - 1 - suffix] == newText[newText.size() - 1 - suffix])
        ++suffix;
    return InferredEdit{UnitRange{prefix, newText.size() - prefix - suffix}, newText.size() - oldText.size()};
}

std::optional<CompareDocument::EditedRows> CompareDocument::locateEdit(const QString& text, UnitRange editedRange,
                                                                     qsizetype changeInLength) const
{
    const qsizetype newLength = text.size();
    const qsizetype oldLength = m_displayText.size();
    if (editedRange.location < 0 || editedRange.location > newLength)
        return std::nullopt;

    // Where the edit lay in the old text, and which rows it touched.
    const qsizetype replacedLength = editedRange.length - changeInLength;
    const qsizetype start = std::min(editedRange.location, oldLength);
    const qsizetype extent = std::min(oldLength - start, replacedLength);
    const qsizetype rowCount = qsizetype(m_rowMap.size());
    const qsizetype first = lineIndex(start, m_lineRanges, oldLength);
    qsizetype last = first;
    if (extent >= 1) {
        const qsizetype end = start + extent;
        if (m_displayText[end - 1] == u'\n')
            last = std::min(lineIndex(end, m_lineRanges, oldLength), rowCount - 1);
        else
            last = lineIndex(end - 1, m_lineRanges, oldLength);
    }
    if (first < 0 || last < first || last >= rowCount)
        return std::nullopt;

    // The new text of those rows: from the first row's start to the end of the
    // row that holds the edit's end. Only "\n" separates display rows, so a line
    // or paragraph separator inside a row stays part of it.
    EditedRows rows{first, last, m_lineRanges[std::size_t(first)].location, newLength};
    const qsizetype editEnd = std::min(editedRange.location + editedRange.length, newLength);
    if (newLength == 0) {
        rows.segmentEnd = 0;
    } else if (editEnd < newLength) {
        const qsizetype lineFeed = text.indexOf(u'\n', editEnd);
        rows.segmentEnd = lineFeed < 0 ? newLength : lineFeed;
    }
    if (rows.segmentEnd < rows.segmentStart)
        return std::nullopt;
    // What follows the segment must be what followed the last row; when the
    // lengths already disagree, the reported range did not describe the edit.
    rows.matchesTail = newLength - rows.segmentEnd == oldLength - m_lineRanges[std::size_t(last)].end();
    return rows;
}

bool CompareDocument::applyDisplayEdit(const QString& newText, UnitRange editedRange, qsizetype changeInLength)
{
    const QString text = normalizeNewlines(newText);
    if (text == m_displayText)
        return false;

    // A range that names no place, or that describes a different text than the
    // one kept (carriage returns were folded, the lengths do not add up, or the
    // rows it names do not end where the old ones did), cannot be trusted: the
    // edit is recovered from the two texts instead.
    const bool trusted = editedRange.location != UnitRange::notFound && editedRange.location <= text.size()
                         && editedRange.length >= 0 && text.size() == newText.size()
                         && text.size() - m_displayText.size() == changeInLength;
    std::optional<EditedRows> rows;
    if (trusted)
        rows = locateEdit(text, editedRange, changeInLength);
    if (!trusted || (rows && !rows->matchesTail)) {
        const InferredEdit inferred = inferEdit(m_displayText, text);
        rows = locateEdit(text, inferred.range, inferred.changeInLength);
    }
    if (!rows || !rows->matchesTail)
        return false;
    const qsizetype first = rows->first;
    const qsizetype last = rows->last;
    const qsizetype segmentStart = rows->segmentStart;
    const qsizetype segmentEnd = rows->segmentEnd;
    const qsizetype rowCount = qsizetype(m_rowMap.size());
    const QStringList segmentLines = splitDisplayLines(text.sliced(segmentStart, segmentEnd - segmentStart));

    // Each segment line keeps the source line its row showed, stays a filler
    // when it was one and is still empty, and is a new source line otherwise.
    enum class Entry { source, filler };
    std::vector<Entry> entries;
    entries.reserve(std::size_t(segmentLines.size()));
    for (qsizetype i = 0; i < segmentLines.size(); ++i) {
        const qsizetype row = first + i;
        const bool wasFiller = row <= last && !m_rowMap[std::size_t(row)].has_value();
        entries.push_back(wasFiller && segmentLines[i].isEmpty() ? Entry::filler : Entry::source);
    }

    qsizetype removed = 0;
    std::optional<qsizetype> firstRemoved;
    for (qsizetype row = first; row <= last; ++row) {
        if (const auto line = m_rowMap[std::size_t(row)]) {
            firstRemoved = firstRemoved.value_or(*line);
            ++removed;
        }
    }
    const qsizetype insertAt = firstRemoved.value_or(
        std::count_if(m_rowMap.begin(), m_rowMap.begin() + first, [](const auto& entry) { return entry.has_value(); }));
    QStringList replacement;
    for (qsizetype i = 0; i < segmentLines.size(); ++i) {
        if (entries[std::size_t(i)] == Entry::source)
            replacement.append(segmentLines[i]);
    }
    const qsizetype added = replacement.size();

    const qsizetype lineCount = m_sourceLines.size();
    if (removed > 0) {
        const qsizetype from = std::min(insertAt, lineCount);
        m_sourceLines.replace(from, std::min(insertAt + removed, lineCount), replacement);
    } else if (added > 0) {
        const qsizetype at = std::min(insertAt, lineCount);
        m_sourceLines.replace(at, at, replacement);
    }

    RowMap segmentMap;
    segmentMap.reserve(entries.size());
    qsizetype next = insertAt;
    for (Entry entry : entries)
        segmentMap.push_back(entry == Entry::filler ? std::nullopt : std::optional<qsizetype>(next++));
    if (added != removed) {
        for (auto it = m_rowMap.begin() + last + 1; it != m_rowMap.end(); ++it) {
            if (*it)
                **it += added - removed;
        }
    }
    const auto replaced = std::ptrdiff_t(last + 1 - first);
    if (replaced == std::ptrdiff_t(segmentMap.size())) {
        std::copy(segmentMap.begin(), segmentMap.end(), m_rowMap.begin() + first);
    } else {
        m_rowMap.erase(m_rowMap.begin() + first, m_rowMap.begin() + last + 1);
        m_rowMap.insert(m_rowMap.begin() + first, segmentMap.begin(), segmentMap.end());
    }

    std::vector<UnitRange> segmentRanges;
    segmentRanges.reserve(std::size_t(segmentLines.size()));
    qsizetype rangeStart = segmentStart;
    for (const QString& line : segmentLines) {
        segmentRanges.push_back(UnitRange{rangeStart, line.size()});
        rangeStart += line.size() + 1;
    }
    if (last + 1 < rowCount) {
        const qsizetype shift = segmentRanges.back().end() + 1 - m_lineRanges[std::size_t(last + 1)].location;
        for (auto it = m_lineRanges.begin() + last + 1; it != m_lineRanges.end(); ++it)
            it->location += shift;
    }
    if (replaced == std::ptrdiff_t(segmentRanges.size())) {
        std::copy(segmentRanges.begin(), segmentRanges.end(), m_lineRanges.begin() + first);
    } else {
        m_lineRanges.erase(m_lineRanges.begin() + first, m_lineRanges.begin() + last + 1);
        m_lineRanges.insert(m_lineRanges.begin() + first, segmentRanges.begin(), segmentRanges.end());
    }

    m_displayText = text;
    m_isModified = true;
    ++m_version;
    return true;
}

void CompareDocument::replaceSourceLines(IndexRange range, const QStringList& lines)
{
    replaceSourceLinesOnly(range, lines);
    resetDisplayToSource();
}

void CompareDocument::replaceSourceLines(IndexRange range, const QStringList& lines, const DiffResult& alignment,
                                         DiffSide side)
{
    replaceSourceLinesOnly(range, lines);
    applyDiff(alignment, side);
}

void CompareDocument::replaceSourceLinesOnly(IndexRange range, const QStringList& lines)
{
    Snapshot before = snapshot();
    const qsizetype count = m_sourceLines.size();
    const qsizetype lower = std::clamp<qsizetype>(range.lowerBound, 0, count);
    const qsizetype upper = std::clamp<qsizetype>(range.upperBound, lower, count);
    m_sourceLines.replace(lower, upper, lines);
    m_isModified = true;
    ++m_version;
    pushUndo(std::move(before));
}

void CompareDocument::beginEditBurst()
{
    if (!m_burstStart)
        m_burstStart = snapshot();
}

void CompareDocument::endEditBurst()
{
    if (!m_burstStart)
        return;
    Snapshot start = std::move(*m_burstStart);
    m_burstStart.reset();
    if (start.version != m_version)
        pushUndo(std::move(start));
}

bool CompareDocument::undo()
{
    return takeStep(m_undoStack, m_redoStack);
}

bool CompareDocument::redo()
{
    return takeStep(m_redoStack, m_undoStack);
}

bool CompareDocument::takeStep(std::vector<Snapshot>& from, std::vector<Snapshot>& to)
{
    endEditBurst();
    if (from.empty())
        return false;
    Snapshot target = std::move(from.back());
    from.pop_back();
    to.push_back(snapshot());
    restore(target);
    return true;
}

CompareDocument::Snapshot CompareDocument::snapshot() const
{
    return Snapshot{m_sourceLines, m_rowMap, m_isModified, m_version};
}

void CompareDocument::pushUndo(Snapshot snapshot)
{
    m_undoStack.push_back(std::move(snapshot));
    if (qsizetype(m_undoStack.size()) > maxUndoDepth)
        m_undoStack.erase(m_undoStack.begin(), m_undoStack.end() - maxUndoDepth);
    m_redoStack.clear();
}

void CompareDocument::restore(const Snapshot& snapshot)
{
    m_sourceLines = snapshot.lines;
    m_rowMap = snapshot.rowMap.empty() ? RowMap{std::nullopt} : snapshot.rowMap;
    // The snapshot's flag dates from before any save since: the file decides.
    m_isModified = m_sourceLines != m_savedLines;
    ++m_version;
    displayFromRowMap();
    if (onRestore)
        onRestore();
}

void CompareDocument::resetHistory()
{
    m_burstStart.reset();
    m_undoStack.clear();
    m_redoStack.clear();
}
