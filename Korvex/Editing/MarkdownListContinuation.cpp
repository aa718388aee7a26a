/*
 * Decides what Return does from the caret's line alone: the line is cut out of the text, matched
 * as a list item, and then continued or emptied depending on what follows its marker.
 */
#include "MarkdownListContinuation.h"

#include <QRegularExpression>

#include <algorithm>

namespace MarkdownListContinuation {

Result forCaret(QStringView text, qsizetype caret)
{
    const qsizetype location = qBound<qsizetype>(0, caret, text.size());
    // The search starts before the caret, so a caret standing on an LF still belongs to the line
    // which that LF ends.
    const qsizetype lineStart = location > 0 ? text.lastIndexOf(u'\n', location - 1) + 1 : 0;
    const qsizetype lf = text.indexOf(u'\n', location);
    const qsizetype contentEnd = lf < 0 ? text.size() : lf;
    QStringView line = text.mid(lineStart, contentEnd - lineStart);
    if (line.endsWith(u'\r'))
        line.chop(1);

    // \s and \d follow Unicode, as the list markers of other editors do.
    static const QRegularExpression item(QStringLiteral(R"(^(\s*)([-*+]|\d+\.)\s+(\[[ xX]\]\s+)?)"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    if (!item.isValid())
        return {};
    const QRegularExpressionMatch match = item.match(line);
    // White space must follow the marker, so a lone "-" or a line starting with "**bold**" is no
    // item.
    if (!match.hasMatch())
        return {};

    Result result;
    result.indent = match.captured(1);
    const QStringView rest = line.mid(match.capturedEnd(0));
    const bool restIsBlank = std::all_of(rest.begin(), rest.end(),
                                         [](QChar c) { return c == u' ' || c == u'\t'; });
    if (!restIsBlank) {
        result.action = Action::Continue;
        // The marker is repeated as it stands, followed by one space however many the item had: "
        // 3.  abc" gives a line break and "  3. ".
        result.insertion = QLatin1Char('\n') + result.indent + match.captured(2) + QLatin1Char(' ');
        if (match.capturedLength(3) > 0)
            result.insertion += QStringLiteral("[ ] ");
        return result;
    }
    result.action = Action::EndList;
    result.lineContent = Platform::TextRange::fromBounds(lineStart, contentEnd);
    return result;
}

} // namespace MarkdownListContinuation
