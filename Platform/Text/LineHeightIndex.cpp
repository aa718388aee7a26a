#include "LineHeightIndex.h"

#include <algorithm>
#include <bit>

namespace Platform {

void LineHeightIndex::reset(std::vector<qint32> rows)
{
    m_rows = std::move(rows);
    rebuild();
}

void LineHeightIndex::rebuild()
{
    const std::size_t n = m_rows.size();
    m_tree.assign(n + 1, 0);
    m_total = 0;
    for (std::size_t i = 1; i <= n; ++i) {
        m_tree[i] += m_rows[i - 1];
        m_total += m_rows[i - 1];
        const std::size_t parent = i + (i & (~i + 1));
        if (parent <= n)
            m_tree[parent] += m_tree[i];
    }
}

void LineHeightIndex::setRows(qsizetype line, qint32 rows)
{
    const qint64 change = qint64(rows) - m_rows[std::size_t(line)];
    if (change == 0)
        return;
    m_rows[std::size_t(line)] = rows;
    m_total += change;
    for (std::size_t i = std::size_t(line) + 1; i < m_tree.size(); i += i & (~i + 1))
        m_tree[i] += change;
}

void LineHeightIndex::replaceLines(qsizetype first, qsizetype removed, const std::vector<qint32>& replacement)
{
    if (removed == qsizetype(replacement.size())) {
        for (std::size_t i = 0; i < replacement.size(); ++i)
            setRows(first + qsizetype(i), replacement[i]);
        return;
    }
    const auto begin = m_rows.begin() + first;
    m_rows.erase(begin, begin + removed);
    m_rows.insert(m_rows.begin() + first, replacement.begin(), replacement.end());
    rebuild();
}

qint64 LineHeightIndex::rowsBefore(qsizetype line) const
{
    qint64 sum = 0;
    for (std::size_t i = std::size_t(std::clamp<qsizetype>(line, 0, lineCount())); i > 0; i -= i & (~i + 1))
        sum += m_tree[i];
    return sum;
}

qsizetype LineHeightIndex::lineForRow(qint64 row) const
{
    if (m_rows.empty() || row <= 0)
        return 0;
    if (row >= m_total)
        return lineCount() - 1;
    // Descend the tree: the largest prefix of lines whose rows sum to <= row.
    std::size_t position = 0;
    qint64 remaining = row;
    for (std::size_t step = std::bit_floor(m_rows.size()); step > 0; step >>= 1) {
        const std::size_t next = position + step;
        if (next < m_tree.size() && m_tree[next] <= remaining) {
            position = next;
            remaining -= m_tree[next];
        }
    }
    return qsizetype(position); // lines [0, position) end at or before `row`
}

} // namespace Platform
