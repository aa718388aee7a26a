#pragma once

// Internal to the highlighting module: owning handles and the compiled-query
// cache shared by the tree-sitter highlighter's files.

#include "TreeSitterQuery.h"

#include <QString>

#include <tree_sitter/api.h>

#include <expected>
#include <memory>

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

enum class QueryKind { Highlights, Folds, Locals, Tags };
// The table's text for the language compiled against `language`; compiled once
// per grammar and kept. No text gives an error "no query".
std::expected<std::shared_ptr<const TreeSitterQuery>, QString> query(QueryKind kind, const QString& languageID,
                                                                      const TSLanguage* language);
bool hasQuery(QueryKind kind, const QString& languageID);

} // namespace TreeSitterSupport
