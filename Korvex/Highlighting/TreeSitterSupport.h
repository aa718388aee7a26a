#pragma once

// Internal to the highlighting module: owning handles and the compiled-query
// cache shared by the tree-sitter highlighter's files.

#include "TreeSitterQuery.h"

#include <Platform/Text/Storage/TextRange.h>

#include <QString>

#include "TreeSitterTreeDiff.h"

#include <tree_sitter/api.h>

#include <expected>
#include <memory>
#include <vector>

namespace TreeSitterSupport {

struct ParserDeleter {
    void operator()(TSParser* parser) const { ts_parser_delete(parser); }
};
struct TreeDeleter {
    void operator()(TSTree* tree) const { ts_tree_delete(tree); }
};
using Parser = std::unique_ptr<TSParser, ParserDeleter>;
using Tree = std::unique_ptr<TSTree, TreeDeleter>;

// A parser set to `language`; null when the runtime refuses the grammar.
Parser makeParser(const TSLanguage* language);
// Parses `text` as UTF-16LE, reusing the edited `oldTree` when given.
Tree parse(TSParser* parser, QStringView text, const TSTree* oldTree = nullptr);

// A tree's top-level nodes as the tree comparison lists them (TreeSitterTreeDiff.h).
struct TopLevelDeleter {
    void operator()(KorvexTopLevel* nodes) const;
};
using TopLevel = std::unique_ptr<KorvexTopLevel, TopLevelDeleter>;

// Where the syntax of `next` differs from `old`, the tree it was parsed from
// after ts_tree_edit (UTF-16 units of the new text): tree-sitter's changed
// ranges, or the top-level nodes that are not the old tree's own, which cover
// them and take a look at each top-level node instead of a walk through them.
// `units` is the new text's length. With `oldNodes`, the old tree's top-level
// nodes brought through the edit; with `newNodes`, the new tree's (each read
// from its tree otherwise).
std::vector<Platform::TextRange> changedRanges(const TSTree* old, const TSTree* next, qsizetype units,
                                               const KorvexTopLevel* oldNodes = nullptr,
                                               const KorvexTopLevel* newNodes = nullptr);

enum class QueryKind { Highlights, Folds, Locals, Tags };
// The table's text for the language compiled against `language`; compiled once
// per grammar and kept. No text gives an error "no query".
std::expected<std::shared_ptr<const TreeSitterQuery>, QString> query(QueryKind kind, const QString& languageID,
                                                                      const TSLanguage* language);
bool hasQuery(QueryKind kind, const QString& languageID);

} // namespace TreeSitterSupport
