#pragma once

#include <QtGlobal>

#include <vector>

namespace Platform {

// Rows per line with prefix sums (a Fenwick tree), so that the row before a line
// and the line at a row are O(log n) for any number of lines. Changing one
// line's count is O(log n); inserting or removing lines rebuilds the sums in
// one O(n) pass.
class LineHeightIndex {
public:
    void reset(std::vector<qint32> rows);
    qsizetype lineCount() const { return qsizetype(m_rows.size()); }
    qint32 rows(qsizetype line) const { return m_rows[std::size_t(line)]; }
    void setRows(qsizetype line, qint32 rows);
    // Lines [first, first + removed) become `replacement`.
    void replaceLines(qsizetype first, qsizetype removed, const std::vector<qint32>& replacement);

    qint64 rowsBefore(qsizetype line) const;
    qint64 totalRows() const { return m_total; }
    // The line holding a row (clamped to the lines).
    qsizetype lineForRow(qint64 row) const;

private:
    void rebuild();

    std::vector<qint32> m_rows;
    std::vector<qint64> m_tree; // 1-based Fenwick tree over m_rows
    qint64 m_total = 0;
};

} // namespace Platform
