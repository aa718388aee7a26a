#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

namespace Platform {

// Rows and content length of every line of a view, kept in blocks of lines
// in a balanced tree (a treap keyed by line position) whose nodes sum the
// rows and keep the longest line below them. The row before a line, the line
// at a row, one line's row count and the longest line are O(log n); replacing
// lines costs O(log n) plus the lines replaced, wherever it happens.
class LineHeightIndex {
public:
    struct Line {
        qint32 rows = 1;
        qsizetype length = 0; // content length, without the LF
    };

    LineHeightIndex();
    ~LineHeightIndex();
    LineHeightIndex(const LineHeightIndex&) = delete;
    LineHeightIndex& operator=(const LineHeightIndex&) = delete;

    void reset(const std::vector<Line>& lines);
    // Every line's rows again from its length (the lengths stay), as the wrap
    // width or the font now give them: O(n) without reading the text.
    void recountRows(const std::function<qint32(qsizetype length)>& rowsOf);
    qsizetype lineCount() const;
    qint32 rows(qsizetype line) const;
    void setRows(qsizetype line, qint32 rows);
    // Lines [first, first + removed) become `replacement`.
    void replaceLines(qsizetype first, qsizetype removed, const std::vector<Line>& replacement);

    qint64 rowsBefore(qsizetype line) const;
    qint64 totalRows() const;
    // The line holding a row (clamped to the lines).
    qsizetype lineForRow(qint64 row) const;
    qsizetype longestLineLength() const;

    // Tree nodes and line entries visited so far: a cost measure for tests
    // that must not time anything.
    qint64 workForTesting() const { return m_work; }

    struct Node;

private:
    quint32 nextPriority();
    // The node whose block holds `line` and the line's index in that block;
    // the nodes passed on the way are appended to `path` when one is given.
    Node* blockHolding(qsizetype line, std::size_t& index, std::vector<Node*>* path) const;

    std::unique_ptr<Node> m_root;
    quint32 m_seed = 0x9E3779B9u;
    mutable qint64 m_work = 0;
};

} // namespace Platform
