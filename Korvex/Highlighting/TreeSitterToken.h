#pragma once

#include <Platform/Text/Storage/TextRange.h>

#include <QString>

// One coloured span of the tree-sitter layer: a range of the highlighted text
// (UTF-16 units, at least one long) and one of the token names "comment",
// "string", "escape", "regex", "number", "keyword", "operator", "punctuation",
// "type", "function", "property", "parameter", "variable", "constant",
// "decorator", "module", "tag", "preprocessor".
struct TreeSitterToken {
    Platform::TextRange range;
    QString token;

    friend bool operator==(const TreeSitterToken&, const TreeSitterToken&) = default;
};
