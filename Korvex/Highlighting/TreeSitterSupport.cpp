/*
 * Sets up tree-sitter parsers, parses UTF-16 text, reports which text an incremental parse
 * changed, and hands out compiled queries. A parser from makeParser goes to parse, and the edited
 * old tree and the resulting tree then go to changedRanges. Tree-sitter counts bytes and callers
 * count UTF-16 units, so lengths double on the way in and offsets halve on the way out. Compiled
 * queries sit in one cache behind a mutex, shared by all callers.
 */
#include "TreeSitterSupport.h"

#include "TreeSitterQueries.h"
#include <Platform/Foundation/Dispatch.h>

#include <cstdlib>

#include <map>
#include <mutex>
#include <tuple>

namespace TreeSitterSupport {

Parser makeParser(const TSLanguage* language)
{
    if (!language)
        return nullptr;
    Parser parser(ts_parser_new());
    // The runtime refuses a grammar built for an incompatible ABI version; the owning handle then
    // deletes the parser on return.
    if (!ts_parser_set_language(parser.get(), language))
        return nullptr;
    return parser;
}

Tree parse(TSParser* parser, QStringView text, const TSTree* oldTree)
{
    return Tree(ts_parser_parse_string_encoding(parser, oldTree, reinterpret_cast<const char*>(text.utf16()),
                                                static_cast<uint32_t>(text.size() * 2), TSInputEncodingUTF16LE));
}

void TopLevelDeleter::operator()(KorvexTopLevel* nodes) const { korvexTopLevelFree(nodes); }

std::vector<Platform::TextRange> changedRanges(const TSTree* old, const TSTree* next, qsizetype units,
                                               const KorvexTopLevel* oldNodes, const KorvexTopLevel* newNodes)
{
    std::vector<Platform::TextRange> changed;
    // Lists not given are read here, both at once for a long text: each is a
    // walk over thousands of nodes spread over memory.
    TopLevel read[2];
    // Read without retaining, so these lists borrow nodes from both trees, which must stay alive
    // during the call. Each run fills its own slot, so the two can run at once without a lock.
    const auto readList = [&](size_t which) { read[which].reset(korvexTopLevelNodes(which == 0 ? old : next, false)); };
    if (!oldNodes && !newNodes && units >= 64 * 1024) {
        Platform::Dispatch::concurrentPerform(2, readList);
    } else {
        if (!oldNodes)
            readList(0);
        if (!newNodes)
            readList(1);
    }
    uint32_t start = 0;
    uint32_t end = 0;
    const bool compared = korvexTopLevelChanges(old, oldNodes ? oldNodes : read[0].get(), next,
                                                newNodes ? newNodes : read[1].get(), &start, &end);
    // When the top-level nodes that changed make up most of the text (a
    // document held in one node), tree-sitter's finer ranges serve better.
    if (compared && qsizetype(end - start) / 2 <= units / 2) {
        // Equal bounds mean that no top-level node changed, and the result stays empty instead of
        // holding a zero-length range. Bytes 200 to 600 become units 100 to 300.
        if (end > start)
            changed.push_back(Platform::TextRange::fromBounds(start / 2, end / 2));
        return changed;
    }
    // Also reached when the lists could not be compared, for instance because one is null or the
    // grammars differ.
    uint32_t count = 0;
    TSRange* ranges = ts_tree_get_changed_ranges(old, next, &count);
    for (uint32_t i = 0; i < count; ++i)
        changed.push_back(Platform::TextRange::fromBounds(ranges[i].start_byte / 2, ranges[i].end_byte / 2));
    // Tree-sitter allocates the array and leaves freeing it to the caller.
    std::free(ranges);
    return changed;
}

namespace {

const QHash<QString, QString>& table(QueryKind kind)
{
    switch (kind) {
    case QueryKind::Highlights: return TreeSitterQueries::highlights();
    case QueryKind::Folds: return TreeSitterQueries::folds();
    case QueryKind::Locals: return TreeSitterQueries::locals();
    case QueryKind::Tags: return TreeSitterQueries::tags();
    }
    // Reached only by a value outside the enumerators.
    return TreeSitterQueries::highlights();
}

} // namespace

bool hasQuery(QueryKind kind, const QString& languageID) { return table(kind).contains(languageID); }

std::expected<std::shared_ptr<const TreeSitterQuery>, QString> query(QueryKind kind, const QString& languageID,
                                                                      const TSLanguage* language)
{
    const auto& texts = table(kind);
    const auto text = texts.constFind(languageID);
    if (text == texts.constEnd())
        return std::unexpected(QStringLiteral("no query"));
    // Compiling a large highlights query costs milliseconds; the texts never
    // change, so each (table, language, grammar) is compiled once.
    using Key = std::tuple<int, QString, const TSLanguage*>;
    static std::mutex mutex;
    static std::map<Key, std::expected<std::shared_ptr<const TreeSitterQuery>, QString>> cache;
    // A compiled query is bound to its grammar, so the same text under another language pointer
    // needs its own entry.
    const Key key{static_cast<int>(kind), languageID, language};
    {
        std::lock_guard lock(mutex);
        if (const auto it = cache.find(key); it != cache.end())
            return it->second;
    }
    // Compiled outside the lock, so a slow query does not hold up callers after other ones. Two
    // threads may compile the same key; emplace keeps the first result and both get that one. A
    // failed compile is cached as well, and its error comes back without another try.
    auto compiled = TreeSitterQuery::compile(language, *text);
    std::lock_guard lock(mutex);
    return cache.emplace(key, std::move(compiled)).first->second;
}

} // namespace TreeSitterSupport
