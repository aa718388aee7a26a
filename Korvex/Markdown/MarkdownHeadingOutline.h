#pragma once

#include <Platform/Text/Storage/TextRange.h>

#include <QList>
#include <QString>

#include <optional>

// One entry of a Markdown document's outline, in the shape of the language
// services' document symbol: kind 5, no detail, and both ranges covering the
// heading text only (not its number signs).
struct MarkdownHeadingSymbol {
    QString name;
    std::optional<QString> detail;
    std::optional<int> kind;
    Platform::TextRange range;
    Platform::TextRange selectionRange;
    QList<MarkdownHeadingSymbol> children;
    friend bool operator==(const MarkdownHeadingSymbol&, const MarkdownHeadingSymbol&) = default;
};

// The headings of a Markdown text as a tree, from two line rules: ATX lines
// (one to six "#", white space, a title) and setext lines (a line underlined by
// "==" or "--", at least two characters). A heading nests under the nearest
// earlier heading of a lower level. The rules know nothing of code blocks, so
// "# " lines inside a fence are listed too. Stateless; any thread.
QList<MarkdownHeadingSymbol> markdownHeadingSymbols(const QString& text);
