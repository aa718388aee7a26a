#pragma once

// Internal to the highlighting module: owning handles and the compiled-query
// cache shared by the tree-sitter highlighter's files.

#include "TreeSitterQuery.h"

#include <Platform/Text/Storage/TextRange.h>

#include <QString>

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

// Where the syntax of `next` differs from `old`, the tree it was parsed from
// after ts_tree_edit (UTF-16 units of the new text): tree-sitter's changed
// ranges, or the top-level nodes that are not the old tree's own, which cover
// them and take a few comparisons instead of a walk over every top-level node.
// `units` is the new text's length.
std::vector<Platform::TextRange> changedRanges(const TSTree* old, const TSTree* next, qsizetype units);

enum class QueryKind { Highlights, Folds, Locals, Tags };
// The table's text for the language compiled against `language`; compiled once
// per grammar and kept. No text gives an error "no query".
std::expected<std::shared_ptr<const TreeSitterQuery>, QString> query(QueryKind kind, const QString& languageID,
                                                                      const TSLanguage* language);
bool hasQuery(QueryKind kind, const QString& languageID);

} // namespace TreeSitterSupport
