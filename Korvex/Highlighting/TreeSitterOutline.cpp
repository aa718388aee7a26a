// Fold ranges, outline symbols and the parse diagnostics of the tree-sitter layer.
#include "TreeSitterHighlighter.h"

#include "TreeSitterSession.h"
#include "TreeSitterSupport.h"

#include <algorithm>
#include <set>

using namespace TreeSitterSupport;

namespace {

// A fresh parse of `text` for the extension's grammar; each step may fail.
struct FreshParse {
    const TSLanguage* grammar = nullptr;
    // Stays null when the tree was handed in instead of parsed here.
    Parser parser;
    Tree tree;
    QString languageID;

    // Without a tree this is a zeroed node, which ts_node_is_null reports as null, so ok() covers
    // both failures.
    TSNode root() const { return tree ? ts_tree_root_node(tree.get()) : TSNode{}; }
    bool ok() const { return tree && !ts_node_is_null(root()); }
};

FreshParse freshParse(const QString& text, const QString& extension, TSTree* sessionTree = nullptr)
{
    FreshParse result;
    result.languageID = TreeSitterHighlighter::languageID(extension).value_or(QString());
    result.grammar = TreeSitterHighlighter::language(extension);
    if (result.languageID.isEmpty() || !result.grammar)
        return result;
    // A tree handed in is taken over as it is and the text is not read, so it must be the tree of
    // this very text.
    if (sessionTree) {
        result.tree.reset(sessionTree);
        return result;
    }
    result.parser = makeParser(result.grammar);
    if (result.parser)
        result.tree = parse(result.parser.get(), text);
    return result;
}

// A fresh parse and the compiled query of `kind` for it; none when there is no
// grammar or query, the parser refuses the grammar, the parse gives no tree or
// the query does not compile.
struct QueriedParse {
    FreshParse parsed;
    std::shared_ptr<const TreeSitterQuery> query;
};

// With `sessionTree` (owned from then on), that tree instead of a parse.
std::optional<QueriedParse> parseForQuery(QueryKind kind, const QString& text, const QString& extension,
                                          TSTree* sessionTree = nullptr)
{
    // Owned before the first check, so that each early return below frees the tree; release() then
    // passes it on to the parse result.
    Tree owned(sessionTree);
    const auto id = TreeSitterHighlighter::languageID(extension);
    if (!id || !TreeSitterHighlighter::language(extension) || !hasQuery(kind, *id))
        return std::nullopt;
    QueriedParse result{freshParse(text, extension, owned.release()), nullptr};
    if (!result.parsed.ok())
        return std::nullopt;
    auto compiled = query(kind, *id, result.parsed.grammar);
    if (!compiled)
        return std::nullopt;
    result.query = std::move(*compiled);
    return result;
}

} // namespace

std::vector<Platform::TextRange> TreeSitterHighlighter::foldRanges(const QString& text, const QString& extension) const
{
    std::vector<Platform::TextRange> ranges;
    const auto folds = parseForQuery(QueryKind::Folds, text, extension);
    if (!folds)
        return ranges;
    // Several patterns can capture the same span; the first one is kept and repeats are dropped.
    std::set<std::pair<qsizetype, qsizetype>> seen;
    folds->query->forEachMatch(folds->parsed.root(), text, [&](const std::vector<TreeSitterQuery::Capture>& captures) {
        for (const auto& capture : captures) {
            if (capture.range.isEmpty() || !capture.parts->contains(QLatin1String("fold")))
                continue;
            if (seen.emplace(capture.range.location, capture.range.length).second)
                ranges.push_back(capture.range);
        }
        return true;
    });
    // Matches need not come in text order. The stable sort leaves folds with the same start in the
    // order they were matched.
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](Platform::TextRange a, Platform::TextRange b) { return a.location < b.location; });
    return ranges;
}

namespace {

// The symbols of the tags matches under `root` (offsets in `text`), appended
// to `into` until it holds `limit`.
void appendSymbols(const TreeSitterQuery& tags, TSNode root, QStringView text,
                   std::vector<TreeSitterHighlighter::Symbol>& into, size_t limit)
{
    // The callback tests the limit only after adding a symbol, so a list that is already full
    // would otherwise grow by one.
    if (into.size() >= limit)
        return;
    tags.forEachMatch(root, text, [&](const std::vector<TreeSitterQuery::Capture>& captures) {
        const TreeSitterQuery::Capture* name = nullptr;
        const TreeSitterQuery::Capture* definition = nullptr;
        // When several captures of a match qualify, the last one wins, for the name and the
        // definition alike.
        for (const auto& capture : captures) {
            if (*capture.name == QLatin1String("name") || capture.name->endsWith(QLatin1String(".name")))
                name = &capture;
            if (capture.name->contains(QLatin1String("definition")))
                definition = &capture;
        }
        // A match without a usable name is skipped and the query goes on. The check against the
        // text's end keeps the slice below in bounds.
        if (!name || name->range.end() > text.size() || name->range.isEmpty())
            return true;
        const auto* kindSource = definition ? definition : name;
        QString kind;
        // The kind is the last part that is not "definition": the parts "definition" and
        // "function" give "function". A bare "definition" leaves it empty, and the name capture's
        // last part is used instead.
        for (auto it = kindSource->parts->crbegin(); it != kindSource->parts->crend(); ++it) {
            if (*it != QLatin1String("definition")) {
                kind = *it;
                break;
            }
        }
        if (kind.isEmpty())
            kind = name->parts->isEmpty() ? QStringLiteral("symbol") : name->parts->last();
        // The symbol spans the whole definition if one was captured, otherwise just the name. Both
        // ranges count from the start of the text passed in, which may be a single region.
        into.push_back({text.sliced(name->range.location, name->range.length).toString(),
                        definition ? definition->range : name->range, kind, name->range, definition != nullptr});
        return into.size() < limit;
    });
}

} // namespace

std::vector<TreeSitterHighlighter::Symbol> TreeSitterHighlighter::symbols(const QString& text, const QString& extension,
                                                                           const std::optional<QString>& sessionID) const
{
    std::vector<Symbol> symbols;
    TSTree* shared = nullptr;
    const auto id = languageID(extension);
    const TSLanguage* grammar = language(extension);
    // The cheapest source comes first: the session's regions, then its whole tree, then the tree
    // kept for outlines. If none of them answers, parseForQuery parses the text afresh.
    if (sessionID && id && grammar && hasQuery(QueryKind::Tags, *id)) {
        if (auto fromRegions = regionSymbols(*sessionID, *id, grammar, text))
            return std::move(*fromRegions);
        shared = sessionTree(*sessionID, *id, grammar, text);
        if (!shared)
            shared = outlineTree(*sessionID, grammar, text);
    }
    if (!shared && id && grammar && hasQuery(QueryKind::Tags, *id))
        ++m_outlineParses;
    // Takes ownership of the shared tree, so it must not be used or freed after this call.
    const auto tags = parseForQuery(QueryKind::Tags, text, extension, shared);
    if (!tags)
        return symbols;
    appendSymbols(*tags->query, tags->parsed.root(), text, symbols, symbolLimit);
    return symbols;
}

// Returns a copy of the tree that the caller owns, or null when the session is highlighted or
// parsing fails. Keeping the last tree of each session lets the next outline after an edit parse
// incrementally.
TSTree* TreeSitterHighlighter::outlineTree(const QString& sessionID, const TSLanguage* grammar, const QString& text) const
{
    // Taken out of the map while it is parsed: a call that overlaps this one
    // parses on its own, and the later of the two is kept.
    std::shared_ptr<OutlineTree> own;
    {
        std::lock_guard lock(m_sessionLock);
        // A session with highlighting state keeps trees of its own, so its outline tree is dropped
        // here and not put back.
        const bool highlighted = m_sessions.contains(sessionID);
        own = m_outlineTrees.take(sessionID);
        m_outlineTreeOrder.removeAll(sessionID);
        if (highlighted)
            return nullptr;
    }
    // A tree of another grammar cannot seed a parse with this one, so a change of grammar starts
    // over with no tree.
    if (!own || !own->parser || ts_parser_language(own->parser.get()) != grammar) {
        own = std::make_shared<OutlineTree>();
        own->parser = makeParser(grammar);
        if (!own->parser)
            return nullptr;
    }
    // Equal data pointers mean the same shared string, which skips the comparison. If the buffers
    // differ but the texts are equal, there is no edit and the tree stays as it is.
    if (own->tree && own->text.constData() != text.constData()) {
        if (const auto edit = inputEdit(own->text, text)) {
            // The old tree has to be shifted to the new offsets before it seeds the parse, or the
            // parser would reuse nodes at the wrong places.
            ts_tree_edit(own->tree.get(), &*edit);
            own->tree = parse(own->parser.get(), text, own->tree.get());
            ++m_outlineTreeParses;
        }
    }
    // Reached on the first outline and also when the incremental parse gave no tree.
    if (!own->tree) {
        own->tree = parse(own->parser.get(), text);
        ++m_outlineParses;
        if (!own->tree)
            return nullptr;
    }
    own->text = text;
    // Copied before the original goes back into the map, where a later call may take it and edit
    // it.
    TSTree* copy = ts_tree_copy(own->tree.get());
    {
        std::lock_guard lock(m_sessionLock);
        // Highlighting may have started during the parse, in which case the tree is not kept. An
        // overlapping call may have added the same identifier, so it is removed from the order
        // before being appended; the oldest entries go first when there are too many.
        if (!m_sessions.contains(sessionID)) {
            m_outlineTrees.insert(sessionID, std::move(own));
            m_outlineTreeOrder.removeAll(sessionID);
            m_outlineTreeOrder.append(sessionID);
            while (m_outlineTreeOrder.size() > maxSessions)
                m_outlineTrees.remove(m_outlineTreeOrder.takeFirst());
        }
    }
    return copy;
}

// Outlines region by region, querying just the regions whose text changed since the last outline.
// An empty optional means the session's regions cannot answer for this text and the caller must
// try another tree; an empty list is a real answer.
std::optional<std::vector<TreeSitterHighlighter::Symbol>> TreeSitterHighlighter::regionSymbols(
    const QString& sessionID, const QString& languageID, const TSLanguage* grammar, const QString& text) const
{
    // Under the lock: the regions' places, a copy of each tree (the session's
    // own may be edited meanwhile) and what the last outline kept.
    std::shared_ptr<Session> session;
    std::vector<qsizetype> starts;
    std::vector<Tree> trees;
    std::shared_ptr<const RegionSymbols> previous;
    {
        std::lock_guard lock(m_sessionLock);
        session = m_sessions.value(sessionID);
        if (!session || session->regions.empty() || session->languageID != languageID
            || ts_parser_language(session->parser.get()) != grammar
            || (session->text.constData() != text.constData() && session->text != text))
            return std::nullopt;
        starts.reserve(session->regions.size());
        trees.reserve(session->regions.size());
        for (const Region& region : session->regions) {
            if (!region.tree)
                return std::nullopt;
            starts.push_back(region.start);
            trees.emplace_back(ts_tree_copy(region.tree.get()));
        }
        previous = session->regionSymbols;
    }
    const auto tags = query(QueryKind::Tags, languageID, grammar);
    if (!tags)
        return std::nullopt;
    const auto endOf = [](const std::vector<qsizetype>& at, size_t i, qsizetype textLength) {
        return i + 1 < at.size() ? at[i + 1] : textLength;
    };

    // Where a region of this text stood in the previous outline's text, when
    // the edit between the two left its text as it was.
    std::optional<TSInputEdit> edit;
    // Without an edit the two texts are equal and each region is looked up at its own start.
    if (previous && previous->text.constData() != text.constData())
        edit = inputEdit(previous->text, text);
    const auto earlierSymbols = [&](size_t i) -> const std::vector<Symbol>* {
        if (!previous)
            return nullptr;
        const qsizetype start = starts[i];
        const qsizetype end = endOf(starts, i, text.size());
        qsizetype oldStart = start;
        if (edit) {
            // Edit offsets are bytes of UTF-16, two to a unit. If units 100 to 105 became 100 to
            // 108, a region starting at 200 stood at 197 before, one ending at 100 or earlier has
            // not moved, and one touching the replaced span is queried again.
            const qsizetype editStart = edit->start_byte / 2;
            const qsizetype newEnd = edit->new_end_byte / 2;
            if (start >= newEnd)
                oldStart = start - (newEnd - qsizetype(edit->old_end_byte / 2));
            else if (end > editStart)
                return nullptr;
        }
        const auto it = std::lower_bound(previous->starts.begin(), previous->starts.end(), oldStart);
        if (it == previous->starts.end() || *it != oldStart)
            return nullptr;
        const size_t j = size_t(it - previous->starts.begin());
        // The same start is not enough: the old region must also have the same length, since the
        // cuts may have changed. Its symbols are missing if the previous outline reached the limit
        // before it.
        if (endOf(previous->starts, j, previous->text.size()) - oldStart != end - start || !previous->symbols[j])
            return nullptr;
        return &*previous->symbols[j];
    };

    auto kept = std::make_shared<RegionSymbols>();
    kept->text = text;
    kept->starts = starts;
    // Regions the loop does not reach keep an empty optional, which tells the next outline that
    // they were not queried.
    kept->symbols.resize(starts.size());
    std::vector<Symbol> symbols;
    for (size_t i = 0; i < starts.size() && symbols.size() < size_t(symbolLimit); ++i) {
        auto& own = kept->symbols[i];
        if (const auto* earlier = earlierSymbols(i)) {
            // Kept offsets count from the region's start, so they still hold when the region has
            // moved.
            own = *earlier;
        } else {
            // Marks the region as queried even if it turns out to have no symbols, so that it is
            // not queried again while its text stays the same.
            own.emplace();
            const TSNode root = ts_tree_root_node(trees[i].get());
            if (!ts_node_is_null(root)) {
                const QStringView regionText = QStringView(text).sliced(starts[i], endOf(starts, i, text.size()) - starts[i]);
                appendSymbols(**tags, root, regionText, *own, symbolLimit);
            }
            ++m_outlineRegionQueries;
        }
        // Only the result is cut to the room left; with 10 places left and 25 symbols found, 10
        // are returned and all 25 are kept.
        const size_t taken = std::min(own->size(), size_t(symbolLimit) - symbols.size());
        for (size_t k = 0; k < taken; ++k) {
            // Shifted on a copy, because the kept symbols must stay relative to their region.
            Symbol symbol = (*own)[k];
            symbol.range.location += starts[i];
            symbol.nameRange.location += starts[i];
            symbols.push_back(std::move(symbol));
        }
    }
    {
        std::lock_guard lock(m_sessionLock);
        // The session may have been replaced while the lock was free, and then this outline is not
        // kept. If only its text has moved on, the outline is still usable, as it carries its own
        // text and starts.
        if (m_sessions.value(sessionID) == session)
            session->regionSymbols = std::move(kept);
    }
    return symbols;
}

// Returns -1 when there is no usable parse or query, which sets that apart from a text with no
// tokens.
int TreeSitterHighlighter::queryTokenCount(const QString& text, const QString& extension) const
{
    const auto highlights = parseForQuery(QueryKind::Highlights, text, extension);
    if (!highlights)
        return -1;
    constexpr int cap = 200'000;
    int count = 0;
    highlights->query->forEachCapture(highlights->parsed.root(), text, [&](const TreeSitterQuery::Capture& capture) {
        // Returning false ends the query, which happens when the count reaches the cap. Empty
        // captures and those without a token name do not count.
        return !(!capture.range.isEmpty() && tokenName(*capture.name) && ++count >= cap);
    });
    return count;
}

// An empty optional means that the query compiles.
std::optional<QString> TreeSitterHighlighter::highlightQueryError(const QString& extension) const
{
    const auto id = languageID(extension);
    const TSLanguage* grammar = language(extension);
    if (!id || !grammar || !hasQuery(QueryKind::Highlights, *id))
        return QStringLiteral("no query");
    const auto highlights = query(QueryKind::Highlights, *id, grammar);
    if (!highlights)
        return highlights.error();
    return std::nullopt;
}

int TreeSitterHighlighter::localTokenCount(const QString& text, const QString& extension) const
{
    const FreshParse parsed = freshParse(text, extension);
    if (!parsed.ok())
        return 0;
    // At most 10,000 tokens are asked for. Zero stands both for a failed parse and for a text
    // without local tokens.
    return static_cast<int>(localTokens(text, parsed.grammar, parsed.tree.get(), parsed.languageID, 10'000).size());
}

// Gives the tree as an s-expression; each failure gives a message in angle brackets instead.
QString TreeSitterHighlighter::parseDescription(const QString& text, const QString& extension) const
{
    const TSLanguage* grammar = language(extension);
    if (!grammar)
        return QStringLiteral("<no language>");
    Parser parser = makeParser(grammar);
    if (!parser)
        return QStringLiteral("<language error: ABI version %1 is not supported>").arg(ts_language_abi_version(grammar));
    Tree tree = parse(parser.get(), text);
    if (!tree || ts_node_is_null(ts_tree_root_node(tree.get())))
        return QStringLiteral("<no tree>");
    char* expression = ts_node_string(ts_tree_root_node(tree.get()));
    if (!expression)
        return QStringLiteral("<no s-expression>");
    // The string from ts_node_string belongs to the caller, so it is copied into a QString and
    // then released with free.
    const QString description = QString::fromUtf8(expression);
    std::free(expression);
    return description;
}
