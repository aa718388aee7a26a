/*
 * Bookmarks live in two stores: marks that move with the text for lines that exist, and plain
 * numbers for lines past its end. No line number of a mark is cached: lines() works them out from
 * current offsets at each call, and contains(), next() and previous() search its result. Edits can
 * bring several marks onto one line, so lines() merges them.
 */
#include "DocumentBookmarks.h"

#include <Platform/Text/Storage/TextStorage.h>

#include <algorithm>

DocumentBookmarks::DocumentBookmarks(Platform::TextStorage& storage)
    : m_storage(storage)
{
}

qint64 DocumentBookmarks::lineOf(const Platform::MovingPosition& mark) const
{
    // The storage counts lines from 0, so a mark in its first line gives 1.
    return qint64(m_storage.lineForOffset(mark.offset())) + 1;
}

QList<qint64> DocumentBookmarks::lines() const
{
    QList<qint64> lines = m_beyondText;
    for (const Platform::MovingPosition& mark : m_marks)
        lines.append(lineOf(mark));
    std::sort(lines.begin(), lines.end());
    // unique() drops only adjacent duplicates, hence the sort first: 5, 2, 5 becomes 2, 5.
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

bool DocumentBookmarks::contains(qint64 line) const
{
    return lines().contains(line);
}

void DocumentBookmarks::add(qint64 line)
{
    if (line < 1)
        return;
    if (line > m_storage.lineCount()) {
        m_beyondText.append(line);
        return;
    }
    // Text typed at the line's start goes after the mark, so the mark stays at
    // the start of its line whatever is typed into it.
    m_marks.emplace_back(m_storage, m_storage.lineStart(line - 1), Platform::MovingPosition::Insertion::StaysBefore);
}

void DocumentBookmarks::toggle(qint64 line)
{
    if (!contains(line)) {
        add(line);
        return;
    }
    // Removes every mark that edits have brought onto this line.
    std::erase_if(m_marks, [&](const Platform::MovingPosition& mark) { return lineOf(mark) == line; });
    m_beyondText.removeAll(line);
}

void DocumentBookmarks::clear()
{
    m_marks.clear();
    m_beyondText.clear();
}

void DocumentBookmarks::setLines(const QList<qint64>& lines)
{
    clear();
    for (qint64 line : lines)
        add(line);
}

std::optional<qint64> DocumentBookmarks::next(qint64 line) const
{
    const QList<qint64> all = lines();
    if (all.isEmpty())
        return std::nullopt;
    // With bookmarks on 3 and 8, next(3) gives 8 and next(8) wraps to 3.
    const auto after = std::upper_bound(all.begin(), all.end(), line);
    return after != all.end() ? *after : all.front();
}

std::optional<qint64> DocumentBookmarks::previous(qint64 line) const
{
    const QList<qint64> all = lines();
    if (all.isEmpty())
        return std::nullopt;
    // Finds the first bookmark not below `line`, so the one before it is strictly smaller: with 3
    // and 8, previous(8) gives 3.
    const auto before = std::lower_bound(all.begin(), all.end(), line);
    return before != all.begin() ? *std::prev(before) : all.back();
}
