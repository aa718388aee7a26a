#pragma once

#include <Korvex/Language/LSPTypes.h>

#include <QList>
#include <QString>

// The headings of a Markdown text as a tree of document symbols (kind 5, no
// detail, both ranges covering the heading text only, not its number signs),
// from two line rules: ATX lines (one to six "#", white space, a title) and
// setext lines (a line underlined by "==" or "--", at least two characters). A heading nests under the nearest
// earlier heading of a lower level. The rules know nothing of code blocks, so
// "# " lines inside a fence are listed too. Stateless; any thread.
QList<LSPDocumentSymbol> markdownHeadingSymbols(const QString& text);
