#pragma once

#include <QList>
#include <QString>

// Line starts as the line-based Markdown tools count them: 0 and the position
// after every line feed, in UTF-16 units. A text ending in a line feed has a
// last, empty line; an empty text has one empty line.
QList<qsizetype> markdownLineStarts(const QString& text);

// U+000A to U+000D, U+0085, U+2028 and U+2029.
bool isMarkdownLineBreak(QChar c);

// The line without the line-break characters at either end (spaces stay).
QString trimmedLineBreaks(const QString& line);
