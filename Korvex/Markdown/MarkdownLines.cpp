#include "MarkdownLines.h"

namespace {

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0x0b) || c == QChar(0x0c) || c == QChar(0x85)
        || c == QChar(0x2028) || c == QChar(0x2029);
}

} // namespace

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
    while (start < end && isLineBreak(line.at(start)))
        ++start;
    while (end > start && isLineBreak(line.at(end - 1)))
        --end;
    return line.mid(start, end - start);
}
