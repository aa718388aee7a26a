/*
 * Maps between text lines and visual rows by walking down a tree from its root, using the sums
 * stored in each node to skip whole subtrees. A small edit changes one block in place and sums
 * again the nodes on the way back up; a larger one cuts the tree with split() and joins the pieces
 * with merge(). Whatever changes a block must first redo the block's own sums, then the subtree
 * sums from the lowest node upwards, since every lookup relies on them. Lookups and edits also add
 * their steps to a shared work counter.
 */
#include "LineHeightIndex.h"

#include <algorithm>

namespace Platform {

namespace {

// Lines per block when blocks are built; an edit inside a block keeps it
// whole up to twice that.
constexpr std::size_t kBlockLines = 256;

} // namespace

// A node's lines stand after those of its left subtree and before those of its right one. No line
// stores its number: it follows from the counts passed on the way down, so an insertion renumbers
// nothing.
struct LineHeightIndex::Node {
    std::vector<Line> block;
    // A parent's priority is never below its children's; this heap order keeps the tree shallow
    // without explicit rebalancing.
    quint32 priority = 0;
    std::unique_ptr<Node> left;
    std::unique_ptr<Node> right;
    // Of the block alone.
    qint64 blockRows = 0;
    qsizetype blockLongest = 0;
    // Of the whole subtree.
    qsizetype lines = 0;
    qint64 rows = 0;
    qsizetype longest = 0;
};

namespace {

using Node = LineHeightIndex::Node;
using Line = LineHeightIndex::Line;

qsizetype linesOf(const std::unique_ptr<Node>& node) { return node ? node->lines : 0; }
qint64 rowsOf(const std::unique_ptr<Node>& node) { return node ? node->rows : 0; }
qsizetype longestOf(const std::unique_ptr<Node>& node) { return node ? node->longest : 0; }

// Sums from scratch, because a maximum cannot be corrected by subtraction when the longest line
// shrinks or goes.
void summariseBlock(Node& node, qint64& work)
{
    node.blockRows = 0;
    node.blockLongest = 0;
    for (const Line& line : node.block) {
        node.blockRows += line.rows;
        node.blockLongest = std::max(node.blockLongest, line.length);
    }
    work += qint64(node.block.size());
}

// Reads just the children's stored sums, so it takes constant time, but both children and the
// block sums must be up to date first.
void summarise(Node& node)
{
    node.lines = linesOf(node.left) + qsizetype(node.block.size()) + linesOf(node.right);
    node.rows = rowsOf(node.left) + node.blockRows + rowsOf(node.right);
    node.longest = std::max({longestOf(node.left), node.blockLongest, longestOf(node.right)});
}

// Joins two trees where all lines of `a` come before those of `b`. The root with the higher
// priority stays on top and the other tree sinks into its facing side, which keeps both line order
// and heap order.
std::unique_ptr<Node> merge(std::unique_ptr<Node> a, std::unique_ptr<Node> b, qint64& work)
{
    if (!a)
        return b;
    if (!b)
        return a;
    ++work;
    if (a->priority >= b->priority) {
        a->right = merge(std::move(a->right), std::move(b), work);
        summarise(*a);
        return a;
    }
    b->left = merge(std::move(a), std::move(b->left), work);
    summarise(*b);
    return b;
}

// Splits into the first `count` lines and the rest; a block holding the split
// point is cut in two.
std::pair<std::unique_ptr<Node>, std::unique_ptr<Node>> split(std::unique_ptr<Node> node, qsizetype count,
                                                              qint64& work)
{
    // A count of zero or less leaves the first part empty, and one past the end leaves the second
    // part empty.
    if (!node)
        return {};
    ++work;
    const qsizetype leftLines = linesOf(node->left);
    const qsizetype blockLines = qsizetype(node->block.size());
    // The split point is not inside this block, so the node goes whole to the second part and
    // takes back what the left subtree has after that point.
    if (count <= leftLines) {
        auto [before, after] = split(std::move(node->left), count, work);
        node->left = std::move(after);
        summarise(*node);
        return {std::move(before), std::move(node)};
    }
    if (count >= leftLines + blockLines) {
        auto [before, after] = split(std::move(node->right), count - leftLines - blockLines, work);
        node->right = std::move(before);
        summarise(*node);
        return {std::move(node), std::move(after)};
    }
    // Strictly inside the block here, so neither half is empty. With 300 lines on the left, a
    // block of 256 and a count of 400, `at` is 100: the node keeps 100 lines and the tail gets
    // 156.
    const auto at = std::size_t(count - leftLines);
    auto tail = std::make_unique<Node>();
    tail->priority = node->priority; // not above its new child, node's old right
    tail->block.assign(node->block.begin() + qsizetype(at), node->block.end());
    node->block.resize(at);
    summariseBlock(*node, work);
    summariseBlock(*tail, work);
    // Has to happen before the node is summed, or the lines of the right subtree would count in
    // both parts.
    tail->right = std::move(node->right);
    summarise(*node);
    summarise(*tail);
    return {std::move(node), std::move(tail)};
}

} // namespace

LineHeightIndex::LineHeightIndex() = default;
LineHeightIndex::~LineHeightIndex() = default;

// The state must never be zero, as the shifts would then give zero for ever; a non-zero state
// never leads to zero.
quint32 LineHeightIndex::nextPriority()
{
    // xorshift32: deterministic, so layouts behave the same from run to run.
    m_seed ^= m_seed << 13;
    m_seed ^= m_seed >> 17;
    m_seed ^= m_seed << 5;
    return m_seed;
}

void LineHeightIndex::reset(const std::vector<Line>& lines)
{
    m_root.reset();
    replaceLines(0, 0, lines);
}

namespace {

// Children come first because summarise() reads their sums. The shape of the tree stays as it is,
// since no line moves.
void recount(Node* node, const std::function<qint32(qsizetype)>& rowsOf, qint64& work)
{
    if (!node)
        return;
    recount(node->left.get(), rowsOf, work);
    recount(node->right.get(), rowsOf, work);
    for (Line& line : node->block)
        line.rows = rowsOf(line.length);
    summariseBlock(*node, work);
    summarise(*node);
}

} // namespace

void LineHeightIndex::recountRows(const std::function<qint32(qsizetype length)>& rowsOf)
{
    recount(m_root.get(), rowsOf, m_work);
}

qsizetype LineHeightIndex::lineCount() const
{
    return linesOf(m_root);
}

qint64 LineHeightIndex::totalRows() const
{
    return rowsOf(m_root);
}

qsizetype LineHeightIndex::longestLineLength() const
{
    return longestOf(m_root);
}

LineHeightIndex::Node* LineHeightIndex::blockHolding(qsizetype line, std::size_t& index,
                                                    std::vector<Node*>* path) const
{
    Node* node = m_root.get();
    while (node) {
        ++m_work;
        // The path runs from the root to the holding node, that node included, so callers sum it
        // again in reverse.
        if (path)
            path->push_back(node);
        const qsizetype leftLines = linesOf(node->left);
        if (line < leftLines) {
            node = node->left.get();
        } else if (line < leftLines + qsizetype(node->block.size())) {
            index = std::size_t(line - leftLines);
            return node;
        } else {
            line -= leftLines + qsizetype(node->block.size());
            node = node->right.get();
        }
    }
    return nullptr;
}

qint32 LineHeightIndex::rows(qsizetype line) const
{
    std::size_t index = 0;
    const Node* node = blockHolding(line, index, nullptr);
    // A line outside the index counts as one row, like a default Line.
    return node ? node->block[index].rows : 1;
}

void LineHeightIndex::setRows(qsizetype line, qint32 rows)
{
    std::vector<Node*> path;
    std::size_t index = 0;
    Node* node = blockHolding(line, index, &path);
    // A line outside the index is ignored.
    if (!node)
        return;
    node->block[index].rows = rows;
    summariseBlock(*node, m_work);
    for (auto it = path.rbegin(); it != path.rend(); ++it)
        summarise(**it);
}

void LineHeightIndex::replaceLines(qsizetype first, qsizetype removed, const std::vector<Line>& replacement)
{
    // Inside one block that stays small enough: edit the block, then re-sum the path.
    {
        std::vector<Node*> path;
        Node* node = m_root.get();
        qsizetype at = first;
        while (node) {
            ++m_work;
            path.push_back(node);
            const qsizetype leftLines = linesOf(node->left);
            const qsizetype blockLines = qsizetype(node->block.size());
            // A pure insertion on the border before this block goes to the left subtree, where it
            // extends the preceding block.
            if (at < leftLines || (at == leftLines && removed == 0 && node->left)) {
                node = node->left.get();
                continue;
            }
            // At the end of this block, a removal concerns lines further right. An insertion stays
            // and is appended here when there is no right subtree.
            if (at > leftLines + blockLines || (at == leftLines + blockLines && (removed > 0 || node->right))) {
                at -= leftLines + blockLines;
                node = node->right.get();
                continue;
            }
            const qsizetype inBlock = at - leftLines;
            const qsizetype newSize = blockLines - removed + qsizetype(replacement.size());
            // Leaves the quick way when the removal runs past this block, when the block would
            // become empty, or when it would exceed 512 lines: replacing 1 line of 256 by 300
            // would give 555. Nothing has been changed up to this point.
            if (inBlock + removed > blockLines || newSize <= 0 || newSize > qsizetype(2 * kBlockLines))
                break;
            auto& block = node->block;
            block.erase(block.begin() + inBlock, block.begin() + inBlock + removed);
            block.insert(block.begin() + inBlock, replacement.begin(), replacement.end());
            summariseBlock(*node, m_work);
            // From the edited node up to the root, so each parent reads sums that are already
            // right.
            for (auto it = path.rbegin(); it != path.rend(); ++it)
                summarise(**it);
            return;
        }
    }

    // The second split counts from `first`, as `rest` starts there; its first half, the removed
    // lines, is freed at once.
    auto [before, rest] = split(std::move(m_root), first, m_work);
    std::unique_ptr<Node> after = split(std::move(rest), removed, m_work).second;
    std::unique_ptr<Node> middle;
    // 600 new lines become blocks of 256, 256 and 88. An empty replacement leaves `middle` null,
    // which merge() accepts.
    for (std::size_t from = 0; from < replacement.size(); from += kBlockLines) {
        auto node = std::make_unique<Node>();
        node->priority = nextPriority();
        const std::size_t to = std::min(replacement.size(), from + kBlockLines);
        node->block.assign(replacement.begin() + qsizetype(from), replacement.begin() + qsizetype(to));
        summariseBlock(*node, m_work);
        summarise(*node);
        middle = merge(std::move(middle), std::move(node), m_work);
    }
    m_root = merge(merge(std::move(before), std::move(middle), m_work), std::move(after), m_work);
}

// A line at or past the end gives the total of all rows, and a negative one gives 0.
qint64 LineHeightIndex::rowsBefore(qsizetype line) const
{
    qint64 rows = 0;
    const Node* node = m_root.get();
    while (node) {
        ++m_work;
        const qsizetype leftLines = linesOf(node->left);
        if (line < leftLines) {
            node = node->left.get();
            continue;
        }
        rows += rowsOf(node->left);
        line -= leftLines;
        const qsizetype blockLines = qsizetype(node->block.size());
        if (line < blockLines) {
            for (qsizetype i = 0; i < line; ++i)
                rows += node->block[std::size_t(i)].rows;
            m_work += line;
            return rows;
        }
        rows += node->blockRows;
        line -= blockLines;
        node = node->right.get();
    }
    return rows;
}

qsizetype LineHeightIndex::lineForRow(qint64 row) const
{
    // An empty index also answers 0, so the result need not be an existing line.
    if (!m_root || row <= 0)
        return 0;
    if (row >= totalRows())
        return lineCount() - 1;
    qsizetype line = 0;
    const Node* node = m_root.get();
    while (node) {
        ++m_work;
        if (row < rowsOf(node->left)) {
            node = node->left.get();
            continue;
        }
        row -= rowsOf(node->left);
        line += linesOf(node->left);
        if (row < node->blockRows) {
            for (const Line& entry : node->block) {
                ++m_work;
                // Strictly less, so a line with no rows would be passed over.
                if (row < entry.rows)
                    return line;
                row -= entry.rows;
                ++line;
            }
        }
        row -= node->blockRows;
        line += qsizetype(node->block.size());
        node = node->right.get();
    }
    return lineCount() - 1;
}

} // namespace Platform
