#include "TextRope.h"

#include <Platform/Foundation/Dispatch.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Platform {

namespace {

// Chunks are built at about kChunkTarget units; an edit inside a chunk keeps it
// whole up to kChunkLimit, so typing copies at most one small chunk.
constexpr qsizetype kChunkTarget = 1024;
constexpr qsizetype kChunkLimit = 2048;

} // namespace

struct TextRope::Node {
    qsizetype length = 0;
    qsizetype lineBreaks = 0;
    int height = 0; // leaves 0
    NodePointer left;
    NodePointer right;
    QString text; // leaves only
    // Leaves: where each LF of `text` lies, so that line lookups inside a
    // chunk need no scan. Chunks stay far below 65,536 units.
    std::vector<quint16> breaks;

    bool isLeaf() const { return !left; }
};

namespace {

using Node = TextRope::Node;
using NodePointer = TextRope::NodePointer;

int heightOf(const NodePointer& node)
{
    return node ? node->height : -1;
}

NodePointer makeLeaf(QString text)
{
    Q_ASSERT(text.size() <= 0xFFFF);
    auto node = std::make_shared<Node>();
    node->length = text.size();
    for (qsizetype lf = text.indexOf(u'\n'); lf >= 0; lf = text.indexOf(u'\n', lf + 1))
        node->breaks.push_back(quint16(lf));
    node->lineBreaks = qsizetype(node->breaks.size());
    node->text = std::move(text);
    return node;
}

NodePointer makeBranch(NodePointer left, NodePointer right)
{
    auto node = std::make_shared<Node>();
    node->length = left->length + right->length;
    node->lineBreaks = left->lineBreaks + right->lineBreaks;
    node->height = 1 + std::max(left->height, right->height);
    node->left = std::move(left);
    node->right = std::move(right);
    return node;
}

NodePointer rotateLeft(const NodePointer& node)
{
    const NodePointer& right = node->right;
    return makeBranch(makeBranch(node->left, right->left), right->right);
}

NodePointer rotateRight(const NodePointer& node)
{
    const NodePointer& left = node->left;
    return makeBranch(left->left, makeBranch(left->right, node->right));
}

// A branch over two subtrees whose heights differ by at most two, rotated back
// into balance.
NodePointer balancedBranch(NodePointer left, NodePointer right)
{
    const int difference = heightOf(left) - heightOf(right);
    if (difference > 1) {
        if (heightOf(left->right) > heightOf(left->left))
            left = rotateLeft(left);
        return rotateRight(makeBranch(std::move(left), std::move(right)));
    }
    if (difference < -1) {
        if (heightOf(right->left) > heightOf(right->right))
            right = rotateRight(right);
        return rotateLeft(makeBranch(std::move(left), std::move(right)));
    }
    return makeBranch(std::move(left), std::move(right));
}

// Joins two balanced trees in O(|height difference|), descending the taller
// one's inner spine.
NodePointer concat(const NodePointer& left, const NodePointer& right)
{
    if (!left)
        return right;
    if (!right)
        return left;
    if (left->isLeaf() && right->isLeaf() && left->length + right->length <= kChunkTarget)
        return makeLeaf(left->text + right->text);
    const int difference = left->height - right->height;
    if (difference > 1)
        return balancedBranch(left->left, concat(left->right, right));
    if (difference < -1)
        return balancedBranch(concat(left, right->left), right->right);
    return makeBranch(left, right);
}

// Splits at `offset` into the text before and the text from it on.
std::pair<NodePointer, NodePointer> split(const NodePointer& node, qsizetype offset)
{
    if (!node)
        return {};
    if (offset <= 0)
        return {nullptr, node};
    if (offset >= node->length)
        return {node, nullptr};
    if (node->isLeaf())
        return {makeLeaf(node->text.first(offset)), makeLeaf(node->text.sliced(offset))};
    if (offset == node->left->length)
        return {node->left, node->right};
    if (offset < node->left->length) {
        auto [before, after] = split(node->left, offset);
        return {std::move(before), concat(after, node->right)};
    }
    auto [before, after] = split(node->right, offset - node->left->length);
    return {concat(node->left, before), std::move(after)};
}

// A balanced tree over leaves [from, to).
NodePointer buildBalanced(const std::vector<NodePointer>& leaves, std::size_t from, std::size_t to)
{
    if (to - from == 1)
        return leaves[from];
    const std::size_t middle = from + (to - from) / 2;
    return makeBranch(buildBalanced(leaves, from, middle), buildBalanced(leaves, middle, to));
}

// Leaves are independent: a large text (a file being opened) builds them on
// every free core, which is most of what reading it costs after decoding.
void appendLeaves(std::vector<NodePointer>& leaves, const std::vector<QStringView>& texts)
{
    const std::size_t first = leaves.size();
    leaves.resize(first + texts.size());
    const auto makeLeaves = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            leaves[first + i] = makeLeaf(texts[i].toString());
    };
    constexpr std::size_t leavesPerTask = 512;
    if (texts.size() <= leavesPerTask) {
        makeLeaves(0, texts.size());
        return;
    }
    const std::size_t tasks = (texts.size() + leavesPerTask - 1) / leavesPerTask;
    Dispatch::concurrentPerform(tasks, [&](std::size_t task) {
        makeLeaves(task * leavesPerTask, std::min(texts.size(), (task + 1) * leavesPerTask));
    });
}

// The edit done inside one leaf, with the path above it copied; null where the
// edited span crosses a leaf edge or the leaf would grow past the limit.
NodePointer replacedInLeaf(const NodePointer& node, qsizetype location, qsizetype removed, QStringView inserted)
{
    if (node->isLeaf()) {
        if (node->length - removed + inserted.size() > kChunkLimit)
            return nullptr;
        QString text;
        text.reserve(node->length - removed + inserted.size());
        text.append(QStringView(node->text).first(location));
        text.append(inserted);
        text.append(QStringView(node->text).sliced(location + removed));
        if (text.isEmpty())
            return nullptr; // the leaf goes: the general path drops it
        return makeLeaf(std::move(text));
    }
    const qsizetype leftLength = node->left->length;
    if (location + removed <= leftLength) {
        NodePointer left = replacedInLeaf(node->left, location, removed, inserted);
        return left ? makeBranch(std::move(left), node->right) : nullptr;
    }
    if (location >= leftLength) {
        NodePointer right = replacedInLeaf(node->right, location - leftLength, removed, inserted);
        return right ? makeBranch(node->left, std::move(right)) : nullptr;
    }
    return nullptr;
}

const Node* leafAt(const Node* node, qsizetype& offset)
{
    while (!node->isLeaf()) {
        if (offset < node->left->length) {
            node = node->left.get();
        } else {
            offset -= node->left->length;
            node = node->right.get();
        }
    }
    return node;
}

bool checkBalance(const NodePointer& node)
{
    if (!node || node->isLeaf())
        return true;
    return std::abs(node->left->height - node->right->height) <= 1 && checkBalance(node->left)
        && checkBalance(node->right);
}

// The leaves in text order.
void collectLeaves(const NodePointer& node, std::vector<NodePointer>& out)
{
    if (!node)
        return;
    if (node->isLeaf()) {
        out.push_back(node);
        return;
    }
    collectLeaves(node->left, out);
    collectLeaves(node->right, out);
}

qsizetype countLeaves(const NodePointer& node)
{
    if (!node)
        return 0;
    return node->isLeaf() ? 1 : countLeaves(node->left) + countLeaves(node->right);
}

} // namespace

TextRope::TextRope(QStringView text)
{
    Builder builder;
    builder.append(text);
    *this = builder.finish();
}

void TextRope::Builder::append(std::span<const QStringView> pieces)
{
    // Chunks are cut at kChunkTarget units, one unit short where that would part
    // a surrogate pair. The last units of a batch wait in m_pending, since only
    // the next piece can tell where their chunk ends.
    std::vector<QStringView> chunks;
    std::deque<QString> joined; // the chunks that span two pieces
    for (QStringView piece : pieces) {
        while (!piece.isEmpty()) {
            if (m_pending.isEmpty() && piece.size() > kChunkTarget) {
                const qsizetype size = piece[kChunkTarget - 1].isHighSurrogate() ? kChunkTarget - 1 : kChunkTarget;
                chunks.push_back(piece.first(size));
                piece = piece.sliced(size);
                continue;
            }
            const qsizetype taken = std::min(kChunkTarget - m_pending.size(), piece.size());
            m_pending.append(piece.first(taken));
            piece = piece.sliced(taken);
            if (piece.isEmpty())
                break;
            QString carried;
            if (m_pending.back().isHighSurrogate()) {
                carried = m_pending.back();
                m_pending.chop(1);
            }
            joined.push_back(std::exchange(m_pending, std::move(carried)));
            chunks.push_back(joined.back());
        }
    }
    appendLeaves(m_leaves, chunks);
}

TextRope TextRope::Builder::finish()
{
    if (!m_pending.isEmpty())
        m_leaves.push_back(makeLeaf(std::exchange(m_pending, QString())));
    std::vector<NodePointer> leaves = std::exchange(m_leaves, {});
    return leaves.empty() ? TextRope() : TextRope(buildBalanced(leaves, 0, leaves.size()));
}

TextRope::TextRope(NodePointer root)
    : m_root(std::move(root))
    , m_length(m_root ? m_root->length : 0)
{
}

qsizetype TextRope::lineBreakCount() const
{
    return m_root ? m_root->lineBreaks : 0;
}

QChar TextRope::at(qsizetype offset) const
{
    Q_ASSERT(offset >= 0 && offset < length());
    const Node* leaf = leafAt(m_root.get(), offset);
    return leaf->text.at(offset);
}

QString TextRope::substring(TextRange range) const
{
    range = range.clampedTo(length());
    QString out;
    out.reserve(range.length);
    forEachChunk(range, [&out](QStringView piece) {
        out.append(piece);
        return true;
    });
    return out;
}

QString TextRope::toString() const
{
    // A long text is copied on every free core: the copy is mostly the page
    // faults of the new string, which the cores take in parallel.
    constexpr qsizetype kParallelFrom = qsizetype(1) << 22;
    if (length() < kParallelFrom)
        return substring(TextRange{0, length()});
    std::vector<NodePointer> leaves;
    collectLeaves(m_root, leaves);
    std::vector<qsizetype> starts(leaves.size());
    qsizetype at = 0;
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        starts[i] = at;
        at += leaves[i]->length;
    }
    QString out(length(), Qt::Uninitialized);
    QChar* data = out.data();
    constexpr std::size_t leavesPerTask = 1024;
    const std::size_t tasks = (leaves.size() + leavesPerTask - 1) / leavesPerTask;
    Dispatch::concurrentPerform(tasks, [&](std::size_t task) {
        for (std::size_t i = task * leavesPerTask; i < std::min(leaves.size(), (task + 1) * leavesPerTask); ++i)
            std::copy(leaves[i]->text.begin(), leaves[i]->text.end(), data + starts[i]);
    });
    return out;
}

TextRope TextRope::replaced(qsizetype location, qsizetype removedLength, QStringView inserted) const
{
    Q_ASSERT(location >= 0 && removedLength >= 0 && location + removedLength <= length());
    if (removedLength == 0 && inserted.isEmpty())
        return *this;
    if (!m_root)
        return TextRope(inserted);
    if (NodePointer root = replacedInLeaf(m_root, location, removedLength, inserted))
        return TextRope(std::move(root));
    auto [before, rest] = split(m_root, location);
    NodePointer after = split(rest, removedLength).second;
    return TextRope(concat(concat(before, TextRope(inserted).m_root), after));
}

namespace {

// The text of rebuilt chunks, cut into leaves as the Builder cuts them. The
// buffers of old leaves that were let go are written again, so that a pass over
// a text held nowhere else allocates next to nothing for the text itself.
class LeafWriter {
public:
    explicit LeafWriter(std::vector<NodePointer>& leaves) : m_leaves(leaves) {}

    void append(QStringView text)
    {
        while (!text.isEmpty()) {
            if (m_pending.capacity() < kChunkTarget) {
                QString buffer = freshBuffer();
                buffer.append(m_pending);
                m_pending = std::move(buffer);
            }
            const qsizetype taken = std::min(kChunkTarget - m_pending.size(), text.size());
            m_pending.append(text.first(taken));
            text = text.sliced(taken);
            if (m_pending.size() >= kChunkTarget)
                cut();
        }
    }
    // A shared leaf follows: what is pending becomes a leaf of its own, unless it
    // is so short that taking the shared leaf's text in makes a better chunk.
    bool wantsShared() const { return m_pending.isEmpty() || m_pending.size() >= kChunkTarget / 2; }
    void share(NodePointer leaf)
    {
        flush();
        m_leaves.push_back(std::move(leaf));
    }
    void flush()
    {
        if (!m_pending.isEmpty())
            m_leaves.push_back(makeLeaf(std::exchange(m_pending, QString())));
    }
    // An old leaf's buffer, once nothing reads it any more.
    void recycle(QString buffer)
    {
        if (m_spare.size() < 4 && buffer.capacity() >= kChunkTarget && buffer.isDetached()) {
            buffer.resize(0);
            m_spare.push_back(std::move(buffer));
        }
    }

private:
    QString freshBuffer()
    {
        if (!m_spare.empty()) {
            QString buffer = std::move(m_spare.back());
            m_spare.pop_back();
            return buffer;
        }
        QString buffer;
        buffer.reserve(kChunkTarget);
        return buffer;
    }
    void cut()
    {
        // Never between the halves of a surrogate pair.
        QString carried;
        if (m_pending.back().isHighSurrogate()) {
            carried = m_pending.back();
            m_pending.chop(1);
        }
        m_leaves.push_back(makeLeaf(std::exchange(m_pending, std::move(carried))));
    }

    std::vector<NodePointer>& m_leaves;
    QString m_pending;
    std::vector<QString> m_spare;
};

// The same leaves planned first and made afterwards on every free core, for a
// text that a snapshot elsewhere still holds: its chunks cannot be let go while
// copying, so every new leaf takes fresh memory, and the page faults of that are
// spread over the cores.
class LeafPlan {
public:
    void append(QStringView text)
    {
        while (!text.isEmpty()) {
            const qsizetype taken = std::min(kChunkTarget - m_pendingLength, text.size());
            m_pieces.push_back(text.first(taken));
            m_pendingLength += taken;
            text = text.sliced(taken);
            if (m_pendingLength >= kChunkTarget)
                cut();
        }
    }
    bool wantsShared() const { return m_pendingLength == 0 || m_pendingLength >= kChunkTarget / 2; }
    void share(NodePointer leaf)
    {
        flush();
        m_leaves.push_back(Leaf{std::move(leaf), 0, 0, 0});
    }
    void flush()
    {
        if (m_pendingLength > 0)
            m_leaves.push_back(Leaf{nullptr, m_firstPiece, m_pieces.size() - m_firstPiece, m_pendingLength});
        m_firstPiece = m_pieces.size();
        m_pendingLength = 0;
    }
    std::vector<NodePointer> make()
    {
        flush();
        std::vector<NodePointer> out(m_leaves.size());
        constexpr std::size_t leavesPerTask = 256;
        const std::size_t tasks = (m_leaves.size() + leavesPerTask - 1) / leavesPerTask;
        Dispatch::concurrentPerform(tasks, [&](std::size_t task) {
            for (std::size_t i = task * leavesPerTask; i < std::min(m_leaves.size(), (task + 1) * leavesPerTask); ++i) {
                const Leaf& leaf = m_leaves[i];
                if (leaf.shared) {
                    out[i] = leaf.shared;
                    continue;
                }
                QString text(leaf.length, Qt::Uninitialized);
                QChar* write = text.data();
                for (std::size_t p = leaf.firstPiece; p < leaf.firstPiece + leaf.pieceCount; ++p)
                    write = std::copy(m_pieces[p].begin(), m_pieces[p].end(), write);
                out[i] = makeLeaf(std::move(text));
            }
        });
        return out;
    }

private:
    struct Leaf {
        NodePointer shared;
        std::size_t firstPiece;
        std::size_t pieceCount;
        qsizetype length;
    };
    void cut()
    {
        // Never between the halves of a surrogate pair: the high half moves on.
        QStringView& last = m_pieces.back();
        if (!last.back().isHighSurrogate()) {
            flush();
            return;
        }
        const QStringView carried = last.last(1);
        last.chop(1);
        if (last.isEmpty())
            m_pieces.pop_back();
        m_pendingLength -= 1;
        flush();
        m_pieces.push_back(carried);
        m_pendingLength = 1;
    }

    std::vector<Leaf> m_leaves;
    std::vector<QStringView> m_pieces;
    std::size_t m_firstPiece = 0;
    qsizetype m_pendingLength = 0;
};

// One pass over the old leaves in order, handing the writer what stays and what
// is inserted: `keep(leaf)` for a leaf no replacement touches (it may be shared
// as it is), `done(leaf)` once a leaf has been copied.
template<typename Writer, typename Done>
void writeReplaced(std::vector<NodePointer>& oldLeaves, std::span<const TextRope::Replacement> replacements,
                   Writer& writer, Done&& done)
{
    std::size_t next = 0;
    qsizetype skipUntil = 0;  // the end of a removal that runs on into later leaves
    qsizetype leafStart = 0;
    for (NodePointer& leaf : oldLeaves) {
        const qsizetype leafEnd = leafStart + leaf->length;
        const bool touched = skipUntil > leafStart
                             || (next < replacements.size() && replacements[next].location < leafEnd);
        if (!touched && writer.wantsShared()) {
            writer.share(std::move(leaf));
            leafStart = leafEnd;
            continue;
        }
        const QStringView text(leaf->text);
        qsizetype at = std::max(leafStart, skipUntil);
        while (at < leafEnd && next < replacements.size() && replacements[next].location < leafEnd) {
            const TextRope::Replacement& r = replacements[next++];
            Q_ASSERT(r.location >= at);
            writer.append(text.sliced(at - leafStart, r.location - at));
            writer.append(r.inserted);
            at = r.location + r.removedLength;
        }
        if (at < leafEnd)
            writer.append(text.sliced(at - leafStart, leafEnd - at));
        skipUntil = std::max(skipUntil, at);
        leafStart = leafEnd;
        done(leaf);
    }
    // Insertions at the very end of the text.
    for (; next < replacements.size(); ++next)
        writer.append(replacements[next].inserted);
}

} // namespace

TextRope TextRope::replacedMany(std::span<const Replacement> replacements) &&
{
    if (replacements.empty())
        return std::move(*this);
    // Held by this rope alone, the text's leaves go one by one as they are copied,
    // and each one's memory takes the next new leaf: the text is never held twice.
    const bool alone = m_root.use_count() == 1;
    std::vector<NodePointer> oldLeaves;
    collectLeaves(m_root, oldLeaves);
    m_root.reset();
    m_length = 0;
    std::vector<NodePointer> leaves;
    if (alone) {
        leaves.reserve(oldLeaves.size() + 16);
        LeafWriter writer(leaves);
        writeReplaced(oldLeaves, replacements, writer, [&writer](NodePointer& leaf) {
            // Nothing else holds the node: it was made mutable and only this
            // pass still points at it.
            if (leaf.use_count() == 1)
                writer.recycle(std::move(const_cast<Node&>(*leaf).text));
            leaf.reset();
        });
        writer.flush();
    } else {
        LeafPlan plan;
        writeReplaced(oldLeaves, replacements, plan, [](NodePointer&) {});
        leaves = plan.make();
    }
    return leaves.empty() ? TextRope() : TextRope(buildBalanced(leaves, 0, leaves.size()));
}

qsizetype TextRope::lineBreaksBefore(qsizetype offset) const
{
    offset = std::clamp<qsizetype>(offset, 0, length());
    qsizetype count = 0;
    const Node* node = m_root.get();
    if (!node)
        return 0;
    while (!node->isLeaf()) {
        if (offset < node->left->length) {
            node = node->left.get();
        } else {
            count += node->left->lineBreaks;
            offset -= node->left->length;
            node = node->right.get();
        }
    }
    return count + (std::lower_bound(node->breaks.begin(), node->breaks.end(), quint16(offset)) - node->breaks.begin());
}

qsizetype TextRope::offsetAfterLineBreak(qsizetype count) const
{
    if (count <= 0 || !m_root)
        return 0;
    if (count > m_root->lineBreaks)
        return length();
    qsizetype base = 0;
    const Node* node = m_root.get();
    while (!node->isLeaf()) {
        if (count <= node->left->lineBreaks) {
            node = node->left.get();
        } else {
            count -= node->left->lineBreaks;
            base += node->left->length;
            node = node->right.get();
        }
    }
    return base + node->breaks[std::size_t(count - 1)] + 1;
}

TextRope::Chunk TextRope::chunkAt(qsizetype offset) const
{
    if (!m_root)
        return {};
    offset = std::clamp<qsizetype>(offset, 0, length());
    const bool atEnd = offset == length();
    qsizetype inLeaf = atEnd ? offset - 1 : offset;
    const Node* leaf = leafAt(m_root.get(), inLeaf);
    const qsizetype start = (atEnd ? offset - 1 : offset) - inLeaf;
    return Chunk{QStringView(leaf->text), start};
}

int TextRope::heightForTesting() const
{
    return heightOf(m_root);
}

qsizetype TextRope::chunkCountForTesting() const
{
    return countLeaves(m_root);
}

qsizetype TextRope::chunksSharedWithForTesting(const TextRope& other) const
{
    std::unordered_set<const Node*> theirs;
    const auto collect = [&theirs](const auto& self, const NodePointer& node) -> void {
        if (!node)
            return;
        if (node->isLeaf())
            theirs.insert(node.get());
        self(self, node->left);
        self(self, node->right);
    };
    collect(collect, other.m_root);
    qsizetype shared = 0;
    const auto count = [&theirs, &shared](const auto& self, const NodePointer& node) -> void {
        if (!node)
            return;
        if (node->isLeaf())
            shared += theirs.contains(node.get()) ? 1 : 0;
        self(self, node->left);
        self(self, node->right);
    };
    count(count, m_root);
    return shared;
}

bool TextRope::isBalancedForTesting() const
{
    return checkBalance(m_root);
}

} // namespace Platform
