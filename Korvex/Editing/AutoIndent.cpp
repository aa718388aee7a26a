#include "AutoIndent.h"

namespace AutoIndent {

namespace {

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

} // namespace

QString indentUnit(int tabWidth, bool useSoftTabs)
{
    return useSoftTabs ? QString(qMax(tabWidth, 1), u' ') : QStringLiteral("\t");
}

Insertion newlineInsertion(QStringView text, qsizetype caret, int tabWidth, bool useSoftTabs)
{
    const qsizetype location = qBound<qsizetype>(0, caret, text.size());
    const qsizetype lineStart = location > 0 ? text.lastIndexOf(u'\n', location - 1) + 1 : 0;
    const QStringView prefix = text.mid(lineStart, location - lineStart);

    // Only the blanks before the caret count as the indent.
    qsizetype indentLength = 0;
    while (indentLength < prefix.size() && isBlank(prefix.at(indentLength)))
        ++indentLength;
    const QString indent = prefix.left(indentLength).toString();

    qsizetype trimmedEnd = prefix.size();
    while (trimmedEnd > indentLength && isBlank(prefix.at(trimmedEnd - 1)))
        --trimmedEnd;
    const QChar last = trimmedEnd > indentLength ? prefix.at(trimmedEnd - 1) : QChar();
    const QString unit = (last == u'{' || last == u'(' || last == u'[') ? indentUnit(tabWidth, useSoftTabs)
                                                                        : QString();

    Insertion insertion;
    insertion.text = QLatin1Char('\n') + indent + unit;
    insertion.caretOffset = insertion.text.size();
    const QChar next = location < text.size() ? text.at(location) : QChar();
    if (next == u')' || next == u']' || next == u'}')
        insertion.text += QLatin1Char('\n') + indent;
    return insertion;
}

} // namespace AutoIndent
