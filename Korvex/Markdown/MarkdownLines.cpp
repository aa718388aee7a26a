/*
 * Splits text at line feeds alone but trims a wider set of break characters, so the carriage
 * return of a CRLF pair stays in its line until trimmedLineBreaks() takes it off.
 */
#include "MarkdownLines.h"

bool isMarkdownLineBreak(QChar c)
{
    return (c >= u'\n' && c <= u'\r') || c == QChar(0x85) || c == QChar(0x2028) || c == QChar(0x2029);
}

QList<qsizetype> markdownLineStarts(const QString& text)
{
    QList<qsizetype> starts{0};
    for (qsizetype i = text.indexOf(u'\n'); i >= 0; i = text.indexOf(u'\n', i + 1))
        starts.append(i + 1);
    return starts;
}

QString trimmedLineBreaks(const QString& line)
{
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && isMarkdownLineBreak(line.at(start)))
        ++start;
    while (end > start && isMarkdownLineBreak(line.at(end - 1)))
        --end;
    return line.mid(start, end - start);
}
