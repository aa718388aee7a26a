#include "TreeSitterHighlighter.h"

#include "IcuRegex.h"
#include "TreeSitterSession.h"
#include "TreeSitterSupport.h"
#include "TopLevelRegions.h"

#include <Platform/Foundation/Dispatch.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <variant>
#include <cstdlib>
#include <cstring>

using namespace TreeSitterSupport;


TreeSitterHighlighter& TreeSitterHighlighter::shared()
{
    static TreeSitterHighlighter* highlighter = new TreeSitterHighlighter; // lives for the process
    return *highlighter;
}

TreeSitterHighlighter::TreeSitterHighlighter() = default;
TreeSitterHighlighter::~TreeSitterHighlighter() = default;

// ---- edits

TSPoint TreeSitterHighlighter::point(qsizetype offset, QStringView text)
{
    offset = std::clamp<qsizetype>(offset, 0, text.size());
    const QStringView head = text.first(offset);
    const qsizetype lastBreak = head.lastIndexOf(QLatin1Char('\n'));
    // Tree-sitter counts columns in bytes of the input: two per UTF-16 unit.
    return TSPoint{static_cast<uint32_t>(head.count(QLatin1Char('\n'))),
                   static_cast<uint32_t>((offset - (lastBreak + 1)) * 2)};
}

namespace {

// Texts are compared after every keystroke, hundreds of KB at a time: whole
// blocks go through memcmp, which is several times quicker than comparing unit
// by unit, and only the block holding the difference is walked.
constexpr qsizetype comparedBlock = 256;

qsizetype commonPrefix(const char16_t* a, const char16_t* b, qsizetype n)
{
    qsizetype i = 0;
    while (i + comparedBlock <= n && std::memcmp(a + i, b + i, comparedBlock * sizeof(char16_t)) == 0)
        i += comparedBlock;
    return std::mismatch(a + i, a + n, b + i).first - a;
}

// The units `aEnd` and `bEnd` share before them, at most n.
qsizetype commonSuffix(const char16_t* aEnd, const char16_t* bEnd, qsizetype n)
{
    qsizetype i = 0;
    while (i + comparedBlock <= n
           && std::memcmp(aEnd - i - comparedBlock, bEnd - i - comparedBlock, comparedBlock * sizeof(char16_t)) == 0)
        i += comparedBlock;
    const auto aTail = std::make_reverse_iterator(aEnd - i);
    const auto bTail = std::make_reverse_iterator(bEnd - i);
    return i + (std::mismatch(aTail, aTail + (n - i), bTail).first - aTail);
}

} // namespace

std::optional<TSInputEdit> TreeSitterHighlighter::inputEdit(QStringView oldText, QStringView newText)
{
    const qsizetype n = std::min(oldText.size(), newText.size());
    const char16_t* oldUnits = oldText.utf16();
    const char16_t* newUnits = newText.utf16();
    const qsizetype prefix = commonPrefix(oldUnits, newUnits, n);
    const qsizetype suffix = commonSuffix(oldUnits + oldText.size(), newUnits + newText.size(), n - prefix);
    const qsizetype oldEnd = oldText.size() - suffix;
    const qsizetype newEnd = newText.size() - suffix;
    if (oldEnd == prefix && newEnd == prefix)
        return std::nullopt;
    TSInputEdit edit{};
    edit.start_byte = static_cast<uint32_t>(prefix * 2);
    edit.old_end_byte = static_cast<uint32_t>(oldEnd * 2);
    edit.new_end_byte = static_cast<uint32_t>(newEnd * 2);
    edit.start_point = point(prefix, oldText);
    // The end points count line feeds from the start point on, not from the
    // text's start again: the texts share everything before it.
    const auto endPoint = [&edit, prefix](qsizetype offset, QStringView text) {
        const QStringView span = text.sliced(prefix, offset - prefix);
        const qsizetype breaks = span.count(QLatin1Char('\n'));
        if (breaks == 0)
            return TSPoint{edit.start_point.row, static_cast<uint32_t>(edit.start_point.column + span.size() * 2)};
        return TSPoint{static_cast<uint32_t>(edit.start_point.row + breaks),
                       static_cast<uint32_t>((span.size() - (span.lastIndexOf(QLatin1Char('\n')) + 1)) * 2)};
    };
    edit.old_end_point = endPoint(oldEnd, oldText);
    edit.new_end_point = endPoint(newEnd, newText);
    return edit;
}

// ---- sessions

void TreeSitterHighlighter::touchSessionLocked(const QString& sessionID)
{
    m_sessionOrder.removeAll(sessionID);
    m_sessionOrder.append(sessionID);
    while (m_sessionOrder.size() > maxSessions)
        m_sessions.remove(m_sessionOrder.takeFirst());
    // The outline reads the session's trees from now on.
    if (m_outlineTrees.remove(sessionID))
        m_outlineTreeOrder.removeAll(sessionID);
}

void TreeSitterHighlighter::clearSession(const QString& sessionID)
{
    std::lock_guard lock(m_sessionLock);
    m_sessions.remove(sessionID);
    m_sessionOrder.removeAll(sessionID);
    m_outlineTrees.remove(sessionID);
    m_outlineTreeOrder.removeAll(sessionID);
}

QStringList TreeSitterHighlighter::outlineTreeOrderForTesting() const
{
    std::lock_guard lock(m_sessionLock);
    return m_outlineTreeOrder;
}

QStringList TreeSitterHighlighter::sessionOrderForTesting() const
{
    std::lock_guard lock(m_sessionLock);
    return m_sessionOrder;
}

qsizetype TreeSitterHighlighter::sessionCountForTesting() const
{
    std::lock_guard lock(m_sessionLock);
    return m_sessions.size();
}

int TreeSitterHighlighter::sessionParseCountForTesting() const
{
    std::lock_guard lock(m_sessionLock);
    return m_sessionParses;
}

// ---- tokens

std::optional<QString> TreeSitterHighlighter::tokenName(const QString& captureName)
{
    struct Test {
        std::initializer_list<const char*> contains;
        QString token;
    };
    // Literal token names: copying them touches no reference count, which
    // matters for lists of 200,000 tokens.
    static const Test tests[] = {
        {{"escape"}, QStringLiteral("escape")},
        {{"comment"}, QStringLiteral("comment")},
        {{"string"}, QStringLiteral("string")},
        {{"regex"}, QStringLiteral("regex")},
        {{"number", "integer", "float"}, QStringLiteral("number")},
        {{"parameter", "label"}, QStringLiteral("parameter")},
        {{"property", "field"}, QStringLiteral("property")},
        {{"function", "method", "macro"}, QStringLiteral("function")},
        {{"constructor", "type"}, QStringLiteral("type")},
        {{"constant", "boolean"}, QStringLiteral("constant")},
        {{"keyword"}, QStringLiteral("keyword")},
        {{"operator"}, QStringLiteral("operator")},
        {{"attribute", "decorator", "annotation"}, QStringLiteral("decorator")},
        {{"namespace", "module"}, QStringLiteral("module")},
        {{"tag"}, QStringLiteral("tag")},
        {{"preproc"}, QStringLiteral("preprocessor")},
        {{"punctuation"}, QStringLiteral("punctuation")},
        {{"variable"}, QStringLiteral("variable")},
    };
    for (const Test& test : tests) {
        for (const char* part : test.contains) {
            if (captureName.contains(QLatin1String(part)))
                return test.token;
        }
    }
    return std::nullopt;
}

std::optional<QColor> TreeSitterHighlighter::color(const QString& token, const ThemeColors& colors)
{
    static const QSet<QString> sameName = {
        QStringLiteral("comment"),  QStringLiteral("string"),    QStringLiteral("number"),
        QStringLiteral("keyword"),  QStringLiteral("type"),      QStringLiteral("function"),
        QStringLiteral("variable"), QStringLiteral("constant"),  QStringLiteral("operator"),
        QStringLiteral("property"), QStringLiteral("parameter"), QStringLiteral("decorator"),
        QStringLiteral("preprocessor"), QStringLiteral("escape"), QStringLiteral("tag"),
        QStringLiteral("attribute"), QStringLiteral("punctuation"), QStringLiteral("regex"),
    };
    QString key = QStringLiteral("foreground");
    if (sameName.contains(token))
        key = token;
    else if (token == QLatin1String("namespace") || token == QLatin1String("module"))
        key = QStringLiteral("namespace");
    return ThemeColor::fromHex(ThemeColor::hexFor(colors, key));
}

namespace {

// The runs of the tokens `forEach` visits, in order.
template<typename ForEach>
ColorRuns runsOf(ForEach&& forEach, qsizetype textLength, Platform::TextRange window, const ThemeColors& colors)
{
    ColorRuns runs;
    QHash<QString, std::optional<QColor>> byToken;
    forEach([&](const TreeSitterToken& token) {
        if (token.range.end() > textLength || !token.range.intersects(window))
            return;
        auto it = byToken.find(token.token);
        if (it == byToken.end())
            it = byToken.insert(token.token, TreeSitterHighlighter::color(token.token, colors));
        if (*it)
            runs.push_back({token.range, **it});
    });
    return runs;
}

} // namespace

ColorRuns TreeSitterHighlighter::colorRuns(const std::vector<TreeSitterToken>& tokens, qsizetype textLength,
                                           Platform::TextRange window, const ThemeColors& colors)
{
    return runsOf([&](auto&& visit) { std::ranges::for_each(tokens, visit); }, textLength, window, colors);
}

ColorRuns TreeSitterHighlighter::colorRuns(const TreeSitterTokenList& tokens, qsizetype textLength,
                                           Platform::TextRange window, const ThemeColors& colors)
{
    return runsOf([&](auto&& visit) { tokens.forEachNear(window, visit); }, textLength, window, colors);
}

namespace {

// Room for the tokens of `units` units of text at one token per `perUnits`
// units, at most `room`: a list that grows by doubling writes every token it
// holds again and touches fresh pages each time, which cost more than the
// query itself on a long text. Capacity never written is never touched.
void reserveFor(std::vector<TreeSitterToken>& into, qsizetype units, qsizetype perUnits, qsizetype room)
{
    into.reserve(into.size() + static_cast<size_t>(std::clamp<qsizetype>(units / perUnits + 16, 0, room)));
}

// What the capture-to-token rule gives each capture name of a compiled query,
// found once per query, not per capture nor per call: a long text parsed by
// regions makes thousands of calls. Compiled queries are kept for the process,
// and so are these.
template <typename Rule>
const std::vector<std::optional<QString>>& tokensByCapture(const TreeSitterQuery& query, Rule rule)
{
    static std::mutex lock;
    static std::map<const TreeSitterQuery*, std::vector<std::optional<QString>>> byQuery;
    std::lock_guard guard(lock);
    auto [it, added] = byQuery.try_emplace(&query);
    if (added) {
        for (uint32_t i = 0; i < query.captureCount(); ++i)
            it->second.push_back(rule(query.captureName(i)));
    }
    return it->second; // entries of a std::map stay where they are
}

} // namespace

void TreeSitterHighlighter::localTokens(QStringView text, const TSLanguage* language, const TSTree* tree,
                                        const QString& languageID, qsizetype limit,
                                        std::vector<TreeSitterToken>& into, std::optional<Platform::TextRange> within)
{
    if (limit <= 0)
        return;
    const auto locals = query(QueryKind::Locals, languageID, language);
    if (!locals)
        return;
    const auto& tokenNames = tokensByCapture(**locals, [](const QString& name) -> std::optional<QString> {
        if (!name.contains(QLatin1String("local.definition")) && !name.contains(QLatin1String("local.reference")))
            return std::nullopt;
        return name.contains(QLatin1String("parameter")) ? QStringLiteral("parameter") : QStringLiteral("variable");
    });
    reserveFor(into, within ? within->length : text.size(), 8, limit);
    const size_t first = into.size();
    (*locals)->forEachMatch(ts_tree_root_node(tree), text, [&](const std::vector<TreeSitterQuery::Capture>& captures) {
        for (const auto& capture : captures) {
            const auto& token = tokenNames[capture.index];
            if (capture.range.isEmpty() || !token)
                continue;
            into.push_back({capture.range, *token});
            if (static_cast<qsizetype>(into.size() - first) >= limit)
                return false;
        }
        return true;
    }, within);
}

std::vector<TreeSitterToken> TreeSitterHighlighter::localTokens(QStringView text, const TSLanguage* language,
                                                                const TSTree* tree, const QString& languageID,
                                                                qsizetype limit, std::optional<Platform::TextRange> within)
{
    std::vector<TreeSitterToken> tokens;
    localTokens(text, language, tree, languageID, limit, tokens, within);
    return tokens;
}

void TreeSitterHighlighter::highlightTokens(QStringView text, const TSLanguage* language, const TSTree* tree,
                                            const QString& languageID, qsizetype room,
                                            std::vector<TreeSitterToken>& into,
                                            std::optional<Platform::TextRange> within)
{
    const auto highlights = query(QueryKind::Highlights, languageID, language);
    if (!highlights || room <= 0)
        return;
    const auto& tokenNames = tokensByCapture(**highlights, &tokenName);
    reserveFor(into, within ? within->length : text.size(), 2, room);
    const size_t first = into.size();
    // By capture position rather than by match: the query texts put general
    // patterns first and expect a later pattern to win on the same node, which
    // match order would undo whenever the later pattern's match starts at an
    // enclosing node.
    (*highlights)->forEachCapture(ts_tree_root_node(tree), text, [&](const TreeSitterQuery::Capture& capture) {
        if (capture.range.isEmpty())
            return true;
        if (const auto& token = tokenNames[capture.index]) {
            into.push_back({capture.range, *token});
            if (static_cast<qsizetype>(into.size() - first) >= room)
                return false;
        }
        return true;
    }, within);
}

std::vector<TreeSitterToken> TreeSitterHighlighter::highlightTokens(QStringView text, const TSLanguage* language,
                                                                    const TSTree* tree, const QString& languageID,
                                                                    qsizetype room,
                                                                    std::optional<Platform::TextRange> within)
{
    std::vector<TreeSitterToken> tokens;
    highlightTokens(text, language, tree, languageID, room, tokens, within);
    return tokens;
}

namespace {
// Texts shorter than this run their two queries one after the other.
constexpr qsizetype parallelQueryLength = 64 * 1024;
// A long text's queries run over pieces of about this many units.
constexpr qsizetype unitsPerQueryPiece = 24 * 1024;

// A piece of a long text: the units whose tokens it gives, and the span its
// cursors walk, one top-level node wider on each side, so that a pattern
// reaching from one top-level node into its neighbour matches as in a pass
// over the whole tree.
struct QueryPiece {
    Platform::TextRange own;
    Platform::TextRange walked;
};

// Pieces of about `unitsPerPiece` units that begin and end between children of
// the root; fewer than two when the root has too few children to cut at.
std::vector<QueryPiece> queryPieces(const TSTree* tree, qsizetype textLength, qsizetype unitsPerPiece)
{
    std::vector<Platform::TextRange> children;
    TSTreeCursor cursor = ts_tree_cursor_new(ts_tree_root_node(tree));
    if (ts_tree_cursor_goto_first_child(&cursor)) {
        do {
            const TSNode node = ts_tree_cursor_current_node(&cursor);
            children.push_back(Platform::TextRange::fromBounds(ts_node_start_byte(node) / 2, ts_node_end_byte(node) / 2));
        } while (ts_tree_cursor_goto_next_sibling(&cursor));
    }
    ts_tree_cursor_delete(&cursor);
    // The first child of each piece.
    std::vector<size_t> firsts{0};
    for (size_t i = 1; i < children.size(); ++i) {
        if (children[i].location - children[firsts.back()].location >= unitsPerPiece
            && textLength - children[i].location >= unitsPerPiece / 2)
            firsts.push_back(i);
    }
    std::vector<QueryPiece> pieces;
    if (firsts.size() < 2)
        return pieces;
    for (size_t k = 0; k < firsts.size(); ++k) {
        const bool last = k + 1 == firsts.size();
        const size_t first = firsts[k];
        const size_t next = last ? children.size() : firsts[k + 1];
        const qsizetype ownStart = k == 0 ? 0 : children[first].location;
        const qsizetype ownEnd = last ? textLength : children[next].location;
        const qsizetype walkedStart = k == 0 ? 0 : children[first - 1].location;
        const qsizetype walkedEnd = last ? textLength : children[next].end();
        pieces.push_back({Platform::TextRange::fromBounds(ownStart, ownEnd),
                          Platform::TextRange::fromBounds(walkedStart, walkedEnd)});
    }
    return pieces;
}

// What the pieces of a long text's two stages have given so far, to skip a
// piece whose tokens could not be kept: the finished pieces before it already
// hold every token its stage keeps (the first ones in piece order: the locals
// up to the limit, the highlights up to the room the locals leave). Only
// finished pieces count, so a skip is never a guess.
class PieceProgress {
public:
    explicit PieceProgress(size_t pieces)
        : m_sums{std::vector<qsizetype>(pieces + 1, 0), std::vector<qsizetype>(pieces + 1, 0)}
    {
    }

    // Whether `piece` of `stage`, not yet finished, may hold a kept token.
    bool needed(size_t stage, size_t piece, qsizetype limit) const
    {
        std::lock_guard lock(m_lock);
        // Every finished locals piece counts towards all the locals, so this
        // is never less than the highlights' room.
        const qsizetype keeps = stage == 0 ? limit : limit - m_localsFinished;
        return before(stage, piece) < keeps;
    }

    void finish(size_t stage, size_t piece, qsizetype count)
    {
        std::lock_guard lock(m_lock);
        if (stage == 0)
            m_localsFinished += count;
        // A Fenwick tree: the sum before any piece in logarithmic time.
        std::vector<qsizetype>& sums = m_sums[stage];
        for (size_t i = piece + 1; i < sums.size(); i += i & -i)
            sums[i] += count;
    }

private:
    // Tokens of the finished pieces of `stage` before `piece`.
    qsizetype before(size_t stage, size_t piece) const
    {
        qsizetype total = 0;
        for (size_t i = piece; i > 0; i -= i & -i)
            total += m_sums[stage][i];
        return total;
    }

    mutable std::mutex m_lock;
    std::vector<qsizetype> m_sums[2]; // locals, highlights
    qsizetype m_localsFinished = 0;
};
} // namespace

TreeSitterHighlighter::Stages TreeSitterHighlighter::fullStages(QStringView text, const TSLanguage* language,
                                                                const TSTree* tree, const QString& languageID,
                                                                qsizetype limit, bool inPieces)
{
    Stages stages;
    stages.limit = limit;
    std::vector<TreeSitterToken>& tokens = stages.tokens;
    // Ends the locals stage at what `tokens` holds and the highlights stage at
    // the room the locals leave; `localsFound` and `highlightsFound` are what
    // the queries gave before either was cut.
    const auto finish = [&](qsizetype localsFound, qsizetype highlightsFound) {
        stages.localsComplete = localsFound < limit;
        const qsizetype localsKept = std::min(localsFound, limit);
        const qsizetype room = limit - localsKept;
        stages.highlightsComplete = highlightsFound < room;
        stages.localsCount = static_cast<size_t>(localsKept);
    };
    if (text.size() < parallelQueryLength) {
        localTokens(text, language, tree, languageID, limit, tokens);
        const qsizetype localsFound = static_cast<qsizetype>(tokens.size());
        highlightTokens(text, language, tree, languageID, limit - localsFound, tokens);
        finish(localsFound, static_cast<qsizetype>(tokens.size()) - localsFound);
        return stages;
    }
    // A long text's queries run on every free core, each on a tree of its own,
    // over pieces between top-level nodes: the cursor's own walk is most of a
    // fresh highlight's time. Each piece keeps the tokens that start in it, so
    // that the pieces joined in order are the list of one pass over the whole
    // tree. The highlights then stop where the locals leave room, as if they
    // had run after.
    const std::vector<QueryPiece> pieces = inPieces ? queryPieces(tree, text.size(), unitsPerQueryPiece)
                                                    : std::vector<QueryPiece>{};
    if (!pieces.empty()) {
        const size_t n = pieces.size();
        // Task t < n queries the locals of piece t, task n + t its highlights:
        // the pool claims them in that order, so the highlights start when the
        // locals are nearly all known, and with them the room they leave.
        std::vector<std::vector<TreeSitterToken>> found(n * 2);
        PieceProgress progress(n);
        std::atomic<bool> stopped = false;
        Platform::Dispatch::concurrentPerform(n * 2, [&](size_t task) {
            const size_t stage = task / n; // 0 locals, 1 highlights
            const QueryPiece& piece = pieces[task % n];
            if (stopped || !progress.needed(stage, task % n, limit))
                return;
            Tree own(ts_tree_copy(tree));
            std::vector<TreeSitterToken> pieceTokens;
            if (stage == 0)
                localTokens(text, language, own.get(), languageID, limit, pieceTokens, piece.walked);
            else
                highlightTokens(text, language, own.get(), languageID, limit, pieceTokens, piece.walked);
            // A piece stopped at the limit may lack tokens of its own that a
            // whole pass reaches; the whole pass decides then.
            if (static_cast<qsizetype>(pieceTokens.size()) >= limit)
                stopped = true;
            std::erase_if(pieceTokens, [&](const TreeSitterToken& token) {
                return !piece.own.contains(token.range.location);
            });
            progress.finish(stage, task % n, static_cast<qsizetype>(pieceTokens.size()));
            found[task] = std::move(pieceTokens);
        });
        if (!stopped) {
            qsizetype counts[2] = {0, 0}; // locals, highlights
            for (size_t task = 0; task < found.size(); ++task)
                counts[task / n] += static_cast<qsizetype>(found[task].size());
            // Only what the stages keep is joined, each token written once.
            const qsizetype localsKept = std::min(counts[0], limit);
            const qsizetype highlightsKept = std::min(counts[1], limit - localsKept);
            tokens.reserve(static_cast<size_t>(localsKept + highlightsKept));
            const auto join = [&](size_t stage, qsizetype kept) {
                for (size_t task = stage * n; task < (stage + 1) * n && kept > 0; ++task) {
                    const qsizetype taken = std::min(kept, static_cast<qsizetype>(found[task].size()));
                    std::move(found[task].begin(), found[task].begin() + taken, std::back_inserter(tokens));
                    kept -= taken;
                }
            };
            join(0, localsKept);
            join(1, highlightsKept);
            finish(counts[0], counts[1]);
            return stages;
        }
    }
    std::vector<TreeSitterToken> highlights;
    Tree copy(ts_tree_copy(tree));
    Platform::Dispatch::concurrentPerform(2, [&](size_t query) {
        if (query == 0)
            localTokens(text, language, tree, languageID, limit, tokens);
        else
            highlightTokens(text, language, copy.get(), languageID, limit, highlights);
    });
    const qsizetype localsFound = static_cast<qsizetype>(tokens.size());
    const qsizetype highlightsKept = std::min(static_cast<qsizetype>(highlights.size()), limit - localsFound);
    tokens.insert(tokens.end(), std::make_move_iterator(highlights.begin()),
                  std::make_move_iterator(highlights.begin() + std::max<qsizetype>(highlightsKept, 0)));
    finish(localsFound, static_cast<qsizetype>(highlights.size()));
    return stages;
}

std::vector<TreeSitterToken> TreeSitterHighlighter::onePassTokensForTesting(const QString& text,
                                                                            const QString& extension, qsizetype limit)
{
    const auto id = languageID(extension);
    const TSLanguage* grammar = language(extension);
    if (!id || !grammar)
        return {};
    Parser parser = makeParser(grammar);
    if (!parser)
        return {};
    const Tree tree = parse(parser.get(), text);
    if (!tree)
        return {};
    return fullStages(text, grammar, tree.get(), *id, limit, false).tokens;
}

namespace {

using Platform::TextRange;

// Where a previous token lies against the re-queried region: before it,
// inside it (replaced), after it; or across a boundary, which the region's
// alignment to top-level nodes should rule out.
enum class Side { Before, Inside, After, Across };

Side sideOf(TextRange token, TextRange region)
{
    if (token.end() <= region.location)
        return Side::Before;
    if (token.location >= region.end())
        return Side::After;
    if (token.location >= region.location && token.end() <= region.end())
        return Side::Inside;
    return Side::Across;
}

// A previous token's range in the new text; none when the edit touched it (it
// overlaps the replaced text, or text was inserted at its start or inside it).
std::optional<TextRange> movedByEdit(TextRange range, const TSInputEdit& edit)
{
    const qsizetype start = edit.start_byte / 2;
    const qsizetype oldEnd = edit.old_end_byte / 2;
    if (range.end() <= start)
        return range;
    if (range.location >= oldEnd && !(range.location == start && oldEnd == start))
        return TextRange{range.location + qsizetype(edit.new_end_byte / 2) - oldEnd, range.length};
    return std::nullopt;
}

// Splices one stage onto `out`: the previous tokens before and after `region`
// (moved by the edit) around `fresh`, the tokens re-queried inside it. False
// (with `out` holding part of it) when the previous stage is not ordered as
// [before, inside, after] or a token crosses the region's bounds.
// `reachedRegion` tells whether the previous tokens went on into the region or
// past it (a stopped list that ends before the region leaves a gap).
bool splice(std::span<const TreeSitterToken> previous, const std::vector<TreeSitterToken>& fresh,
            const TSInputEdit& edit, TextRange region, bool& reachedRegion, std::vector<TreeSitterToken>& out)
{
    reachedRegion = false;
    for (const auto& token : fresh) {
        if (sideOf(token.range, region) != Side::Inside)
            return false;
    }
    out.reserve(out.size() + previous.size() + fresh.size());
    int phase = 0; // 0 before, 2 after
    bool freshAdded = false;
    for (const auto& token : previous) {
        const auto range = movedByEdit(token.range, edit);
        if (!range) {
            reachedRegion = true;
            continue; // touched by the edit: inside the region, re-queried
        }
        const TreeSitterToken moved{*range, token.token};
        const Side side = sideOf(moved.range, region);
        if (side != Side::Before)
            reachedRegion = true;
        if (side == Side::Across)
            return false;
        if (side == Side::Inside) {
            if (phase == 2)
                return false;
            phase = 1;
            continue;
        }
        const int tokenPhase = side == Side::Before ? 0 : 2;
        if (tokenPhase < phase)
            return false;
        if (tokenPhase == 2 && !freshAdded) {
            out.insert(out.end(), fresh.begin(), fresh.end());
            freshAdded = true;
        }
        phase = tokenPhase;
        out.push_back(moved);
    }
    if (!freshAdded)
        out.insert(out.end(), fresh.begin(), fresh.end());
    return true;
}

// The children of `level` meeting [lo, hi] and one more on each side, as one
// span; the first and last child stretch to the level's own bounds. The
// children are found by position, which descends the tree's balanced lists of
// repeated nodes: walking a long text's thousands of top-level nodes one by
// one from the first cost more than the query around the edit.
std::optional<TextRange> childrenAround(TSNode level, TextRange levelExtent, qsizetype lo, qsizetype hi)
{
    const uint32_t count = ts_node_child_count(level);
    if (count == 0)
        return std::nullopt;
    const auto extent = [](TSNode node) {
        return TextRange::fromBounds(ts_node_start_byte(node) / 2, ts_node_end_byte(node) / 2);
    };
    // The first child ending at or after `lo` (the last child when none does),
    // and the child before it.
    TSNode first = ts_node_first_child_for_byte(level, uint32_t(std::max<qsizetype>(lo * 2 - 1, 0)));
    if (ts_node_is_null(first))
        first = ts_node_child(level, count - 1);
    // A child of no length at the very start ends at `lo` too.
    if (const TSNode before = ts_node_prev_sibling(first); !ts_node_is_null(before) && extent(before).end() >= lo)
        first = before;
    const TSNode before = ts_node_prev_sibling(first);
    const bool fromLevelStart = ts_node_is_null(before) || ts_node_is_null(ts_node_prev_sibling(before));
    // The first child starting after `hi` (the neighbour after the children
    // meeting the range), if any.
    TSNode after = ts_node_first_child_for_byte(level, uint32_t(hi * 2));
    while (!ts_node_is_null(after) && extent(after).location <= hi)
        after = ts_node_next_sibling(after);
    const bool toLevelEnd = ts_node_is_null(after) || ts_node_is_null(ts_node_next_sibling(after));
    const qsizetype from = fromLevelStart ? levelExtent.location : extent(before).location;
    const qsizetype to = toLevelEnd ? levelExtent.end() : extent(after).end();
    return TextRange::fromBounds(from, std::max(from, to));
}

// The region to re-query: the edit, the changed ranges and every previous
// token the edit touched, widened to whole nodes of one level and one more on
// each side, so that no match that could have changed crosses its bounds.
std::optional<TextRange> requeryRegion(const TSTree* tree, qsizetype textLength, const TSInputEdit& edit,
                                       const std::vector<TextRange>& changed,
                                       std::span<const TreeSitterToken> previous)
{
    const qsizetype start = edit.start_byte / 2;
    const qsizetype oldEnd = edit.old_end_byte / 2;
    const qsizetype newEnd = edit.new_end_byte / 2;
    const qsizetype delta = newEnd - oldEnd;
    qsizetype lo = start;
    qsizetype hi = newEnd;
    for (const TextRange range : changed) {
        lo = std::min(lo, range.location);
        hi = std::max(hi, range.end());
    }
    for (const auto& token : previous) {
        if (movedByEdit(token.range, edit))
            continue;
        lo = std::min(lo, token.range.location);
        hi = std::max(hi, token.range.end() + delta);
    }
    // Whole nodes of one level: at first the root's children; while that would
    // re-query most of the text and a single child holds the whole range (a
    // JSON document's one array), that child's children instead.
    TSNode level = ts_tree_root_node(tree);
    TextRange levelExtent{0, textLength};
    for (;;) {
        const auto span = childrenAround(level, levelExtent, lo, hi);
        if (!span)
            return std::nullopt;
        // Re-querying most of the text gains nothing over a full pass.
        if (span->length <= textLength / 2)
            return TextRange::fromBounds(std::min(lo, span->location), std::max(hi, span->end()));
        const TSNode holder = ts_node_first_child_for_byte(level, uint32_t(lo * 2));
        if (ts_node_is_null(holder) || ts_node_child_count(holder) == 0)
            return std::nullopt;
        const TextRange holderExtent =
            TextRange::fromBounds(ts_node_start_byte(holder) / 2, ts_node_end_byte(holder) / 2);
        if (holderExtent.location > lo || holderExtent.end() < hi)
            return std::nullopt;
        level = holder;
        levelExtent = holderExtent;
    }
}

} // namespace

std::optional<TreeSitterHighlighter::Stages> TreeSitterHighlighter::reusedStages(
    QStringView text, const TSLanguage* language, const TSTree* tree, const QString& languageID, qsizetype limit,
    const Stages& previous, const Reuse& reuse, Platform::TextRange& requeried, std::vector<TreeSitterToken> storage)
{
    if (previous.limit != limit || !previous.localsComplete)
        return std::nullopt;
    if (!reuse.edit) {
        requeried = {0, 0};
        return previous; // the same text
    }
    const auto region = requeryRegion(tree, text.size(), *reuse.edit, reuse.changed, previous.tokens);
    if (!region)
        return std::nullopt;
    Stages stages;
    stages.limit = limit;
    stages.tokens = std::move(storage);
    stages.tokens.clear();
    std::vector<TreeSitterToken>& tokens = stages.tokens;
    // Room for both stages at once: growing the list between them would write
    // the locals twice and touch twice the fresh memory.
    tokens.reserve(previous.tokens.size() + static_cast<size_t>(region->length / 2) + 16);
    // The previous locals are complete, so the splice is the whole new list.
    bool reachedRegion = false;
    if (!splice(previous.locals(), localTokens(text, language, tree, languageID, limit, region), *reuse.edit, *region,
                reachedRegion, tokens))
        return std::nullopt;
    stages.localsComplete = static_cast<qsizetype>(tokens.size()) < limit;
    if (!stages.localsComplete)
        tokens.resize(static_cast<size_t>(limit));
    stages.localsCount = tokens.size();
    const qsizetype room = limit - static_cast<qsizetype>(tokens.size());
    const std::span<const TreeSitterToken> previousHighlights = previous.highlights();
    // A highlights stage that stopped at its limit before the region starts
    // the new one as well: the captures before the region are the same. It is
    // the whole new stage unless the room grew past it.
    if (!previous.highlightsComplete && std::ranges::all_of(previousHighlights, [&](const TreeSitterToken& token) {
            const auto moved = movedByEdit(token.range, *reuse.edit);
            return moved && sideOf(*moved, *region) == Side::Before;
        })) {
        if (room > static_cast<qsizetype>(previousHighlights.size()))
            return std::nullopt;
        tokens.insert(tokens.end(), previousHighlights.begin(), previousHighlights.begin() + room);
        stages.highlightsComplete = false;
        requeried = *region;
        return stages;
    }
    // A splice of a stopped highlights stage is a prefix of the new list: enough
    // when it fills the room, else the tokens past the old stop are missing.
    if (!splice(previousHighlights, highlightTokens(text, language, tree, languageID, room, region), *reuse.edit,
                *region, reachedRegion, tokens)
        || (!previous.highlightsComplete && !reachedRegion))
        return std::nullopt;
    const qsizetype highlights = static_cast<qsizetype>(tokens.size() - stages.localsCount);
    stages.highlightsComplete = highlights < room;
    if (stages.highlightsComplete && !previous.highlightsComplete)
        return std::nullopt;
    if (!stages.highlightsComplete)
        tokens.resize(stages.localsCount + static_cast<size_t>(room));
    requeried = *region;
    return stages;
}

TSTree* TreeSitterHighlighter::sessionTree(const QString& sessionID, const QString& languageID, const TSLanguage* grammar,
                                           const QString& text) const
{
    Tree tree;
    QString sessionText;
    {
        std::lock_guard lock(m_sessionLock);
        const auto session = m_sessions.value(sessionID);
        if (!session || session->languageID != languageID || ts_parser_language(session->parser.get()) != grammar
            || !session->tree)
            return nullptr;
        tree.reset(ts_tree_copy(session->tree.get()));
        sessionText = session->text; // shared, not copied
    }
    if (sessionText.constData() == text.constData() || sessionText == text)
        return tree.release();
    // The session's tree, edited to this text, on a copy: the session stays as it is.
    const auto edit = inputEdit(sessionText, text);
    if (!edit)
        return tree.release();
    ts_tree_edit(tree.get(), &*edit);
    Parser parser = makeParser(grammar);
    if (!parser)
        return nullptr;
    ++m_sessionTreeParses;
    return parse(parser.get(), text, tree.get()).release();
}

std::vector<TreeSitterToken> TreeSitterHighlighter::highlight(const QString& text, const QString& extension,
                                                              const std::optional<QString>& sessionID, qsizetype limit,
                                                              Platform::TextRange* changed)
{
    auto tokens = collect(text, extension, sessionID, limit, changed);
    if (const auto* regions = std::get_if<TreeSitterTokenList>(&tokens))
        return regions->flattened();
    return std::get<std::vector<TreeSitterToken>>(std::move(tokens));
}

TreeSitterTokenList TreeSitterHighlighter::tokenList(const QString& text, const QString& extension,
                                                     const std::optional<QString>& sessionID, qsizetype limit,
                                                     Platform::TextRange* changed)
{
    auto tokens = collect(text, extension, sessionID, limit, changed);
    if (auto* list = std::get_if<std::vector<TreeSitterToken>>(&tokens))
        return TreeSitterTokenList(std::move(*list));
    return std::get<TreeSitterTokenList>(std::move(tokens));
}

namespace {

// The tree an edit replaced holds every node the new one did not keep: freeing
// them one by one is no part of the answer, and on a long text it takes a good
// part of a parse. Tree-sitter counts its nodes' owners atomically, so the
// trees (and the lists of their top-level nodes) may be freed on any thread.
void releaseOnPool(Tree tree, TopLevel nodes)
{
    Platform::Dispatch::globalAsync([tree = std::shared_ptr<TSTree>(tree.release(), TreeDeleter()),
                                     nodes = std::shared_ptr<KorvexTopLevel>(nodes.release(), TopLevelDeleter())] {});
}

} // namespace

std::variant<std::vector<TreeSitterToken>, TreeSitterTokenList> TreeSitterHighlighter::collect(
    const QString& text, const QString& extension, const std::optional<QString>& sessionID, qsizetype limit,
    Platform::TextRange* changed)
{
    limit = std::max<qsizetype>(limit, 0);
    Platform::TextRange requeried{0, text.size()};
    if (changed)
        *changed = requeried;
    std::vector<TreeSitterToken> result;
    const auto id = languageID(extension);
    const TSLanguage* grammar = language(extension);
    if (!id || !grammar)
        return result;
    EarlierText earlier;
    if (const auto regions = regionStarts(text, *id, sessionID, earlier))
        return highlightRegions(text, *regions, grammar, *id, sessionID, limit, changed, &earlier);
    // A session parses with its own parser, which keeps its pools warm; a
    // call without one, or starting one, makes a parser.
    Parser parser;
    const auto ensureParser = [&] {
        if (!parser)
            parser = makeParser(grammar);
        return parser.get();
    };

    // The query stages read a tree of their own: a copy of the session's, made
    // under the lock, so a later call with the same session can edit the
    // session's tree while this one is still querying.
    Tree tree;
    std::shared_ptr<const Stages> previous;
    std::shared_ptr<const Stages> spare; // retired two edits ago
    std::optional<Reuse> reuse;
    if (!sessionID) {
        if (!ensureParser())
            return result;
        tree = parse(parser.get(), text);
    } else {
        std::lock_guard lock(m_sessionLock);
        const auto existing = m_sessions.value(*sessionID);
        // A session cut into regions has no whole tree: it starts afresh.
        if (existing && existing->languageID == *id && ts_parser_language(existing->parser.get()) == grammar
            && existing->tree) {
            touchSessionLocked(*sessionID);
            if (existing->text == text) {
                previous = existing->stages;
                reuse = Reuse{};
            } else {
                Tree next;
                const auto edit = inputEdit(existing->text, text);
                TopLevel oldNodes = std::move(existing->topLevel);
                if (edit) {
                    korvexTopLevelEdit(oldNodes.get(), &*edit);
                    ts_tree_edit(existing->tree.get(), &*edit);
                    next = parse(existing->parser.get(), text, existing->tree.get());
                    ++m_sessionParses;
                    if (next) {
                        TopLevel newNodes(korvexTopLevelNodes(next.get(), true));
                        Reuse changes{edit, changedRanges(existing->tree.get(), next.get(), text.size(), oldNodes.get(),
                                                          newNodes.get())};
                        existing->topLevel = std::move(newNodes);
                        previous = existing->stages;
                        reuse = std::move(changes);
                    }
                }
                if (!next) {
                    next = parse(existing->parser.get(), text);
                    ++m_sessionParses;
                }
                if (next)
                    releaseOnPool(std::exchange(existing->tree, std::move(next)), std::move(oldNodes));
                existing->text = text;
                spare = std::exchange(existing->retiredStages, std::move(existing->stages));
            }
            tree.reset(ts_tree_copy(existing->tree.get()));
        } else {
            if (!ensureParser())
                return result;
            Tree parsed = parse(parser.get(), text);
            ++m_sessionParses;
            if (!parsed)
                return result;
            tree.reset(ts_tree_copy(parsed.get()));
            auto session = std::make_shared<Session>();
            session->parser = std::move(parser);
            session->tree = std::move(parsed);
            session->text = text;
            session->languageID = *id;
            m_sessions.insert(*sessionID, std::move(session));
            touchSessionLocked(*sessionID);
        }
    }
    if (!tree || ts_node_is_null(ts_tree_root_node(tree.get())))
        return result;

    std::optional<Stages> stages;
    if (previous && reuse) {
        // Only this call holds the spare stages once every list handed out
        // from them is gone; nothing else can reach them then. (The session
        // makes its stages as mutable objects: see below.)
        std::vector<TreeSitterToken> storage;
        if (spare && spare.use_count() == 1) {
            // The last other owner let go with a releasing decrement: what it
            // read of the list happened before this.
            std::atomic_thread_fence(std::memory_order_acquire);
            storage = std::move(const_cast<Stages&>(*spare).tokens);
        }
        spare.reset();
        stages = reusedStages(text, grammar, tree.get(), *id, limit, *previous, *reuse, requeried, std::move(storage));
        if (stages)
            ++m_reusedResults;
        else
            requeried = {0, text.size()};
    }
    if (!stages)
        stages = fullStages(text, grammar, tree.get(), *id, limit);

    const qsizetype remaining = std::max<qsizetype>(limit - static_cast<qsizetype>(stages->tokens.size()), 0);
    auto embedded = injectionTokens(text, extension, remaining);
    // Embedded code is found afresh each time, wherever it lies.
    if (changed)
        *changed = embedded.empty() && static_cast<qsizetype>(stages->tokens.size()) < limit
            ? requeried
            : Platform::TextRange{0, text.size()};
    if (!sessionID) {
        result = std::move(stages->tokens);
        if (static_cast<qsizetype>(result.size()) > limit)
            result.resize(static_cast<size_t>(limit));
        result.insert(result.end(), embedded.begin(), embedded.end());
        return result;
    }
    // The session keeps the list and the caller reads the same one: after an
    // edit of a long text, copying it out would cost as much again as the
    // splice that made it.
    std::shared_ptr<const Stages> kept = std::make_shared<Stages>(std::move(*stages));
    {
        // Kept only while the session still describes this very text.
        std::lock_guard lock(m_sessionLock);
        const auto session = m_sessions.value(*sessionID);
        if (session && session->languageID == *id
            && (session->text.constData() == text.constData() || session->text == text))
            session->stages = kept;
    }
    TreeSitterTokenList list;
    const size_t count = std::min(kept->tokens.size(), static_cast<size_t>(limit));
    list.append({std::shared_ptr<const std::vector<TreeSitterToken>>(kept, &kept->tokens), count});
    if (!embedded.empty()) {
        const size_t embeddedCount = embedded.size();
        list.append({std::make_shared<const std::vector<TreeSitterToken>>(std::move(embedded)), embeddedCount});
    }
    return list;
}

// ---- embedded code

namespace {

struct Block {
    Platform::TextRange range;
    QString extension;
};

QString fenceExtension(const QString& word)
{
    static const QHash<QString, QString> fences = [] {
        QHash<QString, QString> map;
        const auto add = [&map](std::initializer_list<const char*> words, const char* extension) {
            for (const char* w : words)
                map.insert(QLatin1String(w), QLatin1String(extension));
        };
        add({"js", "javascript", "jsx"}, "js");
        add({"ts", "typescript", "tsx"}, "ts");
        add({"py", "python"}, "py");
        add({"swift"}, "swift");
        add({"java"}, "java");
        add({"kt", "kotlin"}, "kt");
        add({"cs", "csharp"}, "cs");
        add({"php"}, "php");
        add({"lua"}, "lua");
        add({"r"}, "r");
        add({"rb", "ruby"}, "rb");
        add({"go"}, "go");
        add({"rs", "rust"}, "rs");
        add({"c"}, "c");
        add({"cpp", "c++"}, "cpp");
        add({"sql"}, "sql");
        add({"bash", "sh", "shell"}, "sh");
        add({"json"}, "json");
        add({"yaml", "yml"}, "yaml");
        add({"html"}, "html");
        add({"css"}, "css");
        return map;
    }();
    return fences.value(word.toLower());
}

constexpr size_t blockLimit = 32;

} // namespace

std::vector<TreeSitterToken> TreeSitterHighlighter::injectionTokens(const QString& text, const QString& extension,
                                                                    qsizetype limit)
{
    std::vector<TreeSitterToken> tokens;
    if (limit < 1)
        return tokens;
    std::vector<Block> blocks;
    const auto addMatches = [&](const std::optional<IcuRegex>& regex, const char* blockExtension, int group) {
        if (!regex)
            return;
        regex->forEachMatch(text, [&](const IcuRegex::Match& match) {
            const auto range = match.range(group);
            if (range.isValid() && !range.isEmpty()) {
                blocks.push_back({range, QLatin1String(blockExtension)});
                if (blocks.size() >= blockLimit)
                    return false;
            }
            return true;
        });
    };
    if (extension == QLatin1String("html") || extension == QLatin1String("htm") || extension == QLatin1String("xhtml")) {
        static const auto style = IcuRegex::compile(QStringLiteral("<style[^>]*>([\\s\\S]*?)</style>"),
                                                    IcuRegex::CaseInsensitive | IcuRegex::DotMatchesLineBreaks);
        static const auto script = IcuRegex::compile(QStringLiteral("<script[^>]*>([\\s\\S]*?)</script>"),
                                                     IcuRegex::CaseInsensitive | IcuRegex::DotMatchesLineBreaks);
        addMatches(style, "css", 1);
        addMatches(script, "js", 1);
    } else if (extension == QLatin1String("md") || extension == QLatin1String("markdown")
               || extension == QLatin1String("mdown") || extension == QLatin1String("mkd")) {
        static const auto regex = IcuRegex::compile(QStringLiteral("```([A-Za-z0-9_+-]*)\\n([\\s\\S]*?)```"),
                                                    IcuRegex::DotMatchesLineBreaks);
        if (regex) {
            regex->forEachMatch(text, [&](const IcuRegex::Match& match) {
                const auto word = match.range(1);
                const auto body = match.range(2);
                if (!word.isValid() || !body.isValid() || body.isEmpty())
                    return true;
                const QString blockExtension = fenceExtension(text.mid(word.location, word.length));
                if (!blockExtension.isEmpty())
                    blocks.push_back({body, blockExtension});
                return blocks.size() < blockLimit;
            });
        }
    } else {
        return tokens;
    }

    for (const Block& block : blocks) {
        const qsizetype remaining = limit - static_cast<qsizetype>(tokens.size());
        const auto inner = highlight(text.mid(block.range.location, block.range.length), block.extension, std::nullopt,
                                     std::max<qsizetype>(remaining, 0));
        for (const TreeSitterToken& token : inner) {
            const Platform::TextRange shifted{token.range.location + block.range.location, token.range.length};
            if (shifted.end() > text.size())
                continue;
            tokens.push_back({shifted, token.token});
            if (static_cast<qsizetype>(tokens.size()) >= limit)
                return tokens;
        }
    }
    return tokens;
}
