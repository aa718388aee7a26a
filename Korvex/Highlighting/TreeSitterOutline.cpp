// Fold ranges, outline symbols and the parse diagnostics of the tree-sitter layer.
#include "TreeSitterHighlighter.h"

#include "TreeSitterSupport.h"

#include <algorithm>
#include <set>

using namespace TreeSitterSupport;

namespace {

// A fresh parse of `text` for the extension's grammar; each step may fail.
struct FreshParse {
    const TSLanguage* grammar = nullptr;
    Parser parser;
    Tree tree;
    QString languageID;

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
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](Platform::TextRange a, Platform::TextRange b) { return a.location < b.location; });
    return ranges;
}

std::vector<TreeSitterHighlighter::Symbol> TreeSitterHighlighter::symbols(const QString& text, const QString& extension,
                                                                           const std::optional<QString>& sessionID) const
{
    std::vector<Symbol> symbols;
    TSTree* shared = nullptr;
    const auto id = languageID(extension);
    if (sessionID && id && hasQuery(QueryKind::Tags, *id))
        shared = sessionTree(*sessionID, *id, language(extension), text);
    const auto tags = parseForQuery(QueryKind::Tags, text, extension, shared);
    if (!tags)
        return symbols;
    tags->query->forEachMatch(tags->parsed.root(), text, [&](const std::vector<TreeSitterQuery::Capture>& captures) {
        const TreeSitterQuery::Capture* name = nullptr;
        const TreeSitterQuery::Capture* definition = nullptr;
        for (const auto& capture : captures) {
            if (*capture.name == QLatin1String("name") || capture.name->endsWith(QLatin1String(".name")))
                name = &capture;
            if (capture.name->contains(QLatin1String("definition")))
                definition = &capture;
        }
        if (!name || name->range.end() > text.size() || name->range.isEmpty())
            return true;
        const auto* kindSource = definition ? definition : name;
        QString kind;
        for (auto it = kindSource->parts->crbegin(); it != kindSource->parts->crend(); ++it) {
            if (*it != QLatin1String("definition")) {
                kind = *it;
                break;
            }
        }
        if (kind.isEmpty())
            kind = name->parts->isEmpty() ? QStringLiteral("symbol") : name->parts->last();
        symbols.push_back({text.mid(name->range.location, name->range.length),
                           definition ? definition->range : name->range, kind, name->range, definition != nullptr});
        return symbols.size() < static_cast<size_t>(symbolLimit);
    });
    return symbols;
}

int TreeSitterHighlighter::queryTokenCount(const QString& text, const QString& extension) const
{
    const auto highlights = parseForQuery(QueryKind::Highlights, text, extension);
    if (!highlights)
        return -1;
    constexpr int cap = 200'000;
    int count = 0;
    highlights->query->forEachCapture(highlights->parsed.root(), text, [&](const TreeSitterQuery::Capture& capture) {
        return !(!capture.range.isEmpty() && tokenName(*capture.name) && ++count >= cap);
    });
    return count;
}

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
    return static_cast<int>(localTokens(text, parsed.grammar, parsed.tree.get(), parsed.languageID, 10'000).size());
}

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
    const QString description = QString::fromUtf8(expression);
    std::free(expression);
    return description;
}
