#pragma once

#include <Platform/Text/Storage/TextRange.h>

#include <QList>
#include <QString>

#include <functional>

// One coloured run of a code block: a range in UTF-16 units of the code and the
// highlighter's token name ("keyword", "comment", …).
struct MarkdownCodeToken {
    Platform::TextRange range;
    QString token;
};

// How code blocks get their colours: (code, file extension choosing the
// grammar, token limit) -> tokens in any order, empty when the extension has no
// grammar. The application passes the tree-sitter highlighter (called without
// a session, from the render job's thread); an empty function leaves every
// code block plain.
using MarkdownCodeHighlighter =
    std::function<QList<MarkdownCodeToken>(const QString& code, const QString& extension, qsizetype limit)>;
