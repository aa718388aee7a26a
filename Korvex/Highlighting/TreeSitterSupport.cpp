#include "TreeSitterSupport.h"

#include "TreeSitterQueries.h"

#include <map>
#include <mutex>
#include <tuple>

namespace TreeSitterSupport {

Parser makeParser(const TSLanguage* language)
{
    if (!language)
        return nullptr;
    Parser parser(ts_parser_new());
    if (!ts_parser_set_language(parser.get(), language))
        return nullptr;
    return parser;
}

Tree parse(TSParser* parser, QStringView text, const TSTree* oldTree)
{
    return Tree(ts_parser_parse_string_encoding(parser, oldTree, reinterpret_cast<const char*>(text.utf16()),
                                                static_cast<uint32_t>(text.size() * 2), TSInputEncodingUTF16LE));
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
    const Key key{static_cast<int>(kind), languageID, language};
    {
        std::lock_guard lock(mutex);
        if (const auto it = cache.find(key); it != cache.end())
            return it->second;
    }
    auto compiled = TreeSitterQuery::compile(language, *text);
    std::lock_guard lock(mutex);
    return cache.emplace(key, std::move(compiled)).first->second;
}

} // namespace TreeSitterSupport
