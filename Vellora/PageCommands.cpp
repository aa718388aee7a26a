/*
 * Turns an editing command into JavaScript for the page. commandScript first tries the two forms
 * that carry a parameter, then looks the whole string up in a fixed table. A recognised command
 * gets the input event suffix appended; an unknown one gives no script.
 */
#include "PageCommands.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace Vellora {

namespace {

// The leading semicolon ends the execCommand statement it is appended to.
const QString inputEventSuffix = QStringLiteral(";document.body.dispatchEvent(new Event('input',{bubbles:true}));");

const QHash<QString, QString>& fixedCommands()
{
    static const QHash<QString, QString> commands = {
        {QStringLiteral("bold"), QStringLiteral("document.execCommand('bold')")},
        {QStringLiteral("italic"), QStringLiteral("document.execCommand('italic')")},
        {QStringLiteral("list"), QStringLiteral("document.execCommand('insertUnorderedList')")},
        {QStringLiteral("task"),
         QStringLiteral("document.execCommand('insertHTML', false, '<ul><li><input type=\"checkbox\"> </li></ul>')")},
        {QStringLiteral("heading"), QStringLiteral("document.execCommand('formatBlock', false, 'h1')")},
        {QStringLiteral("quote"), QStringLiteral("document.execCommand('formatBlock', false, 'blockquote')")},
        {QStringLiteral("code"), QStringLiteral("document.execCommand('insertHTML', false, '<code>code</code>')")},
        {QStringLiteral("codeblock"),
         QStringLiteral("document.execCommand('insertHTML', false, '<pre><code>code</code></pre>')")},
        {QStringLiteral("link"), QStringLiteral("document.execCommand('createLink',false,'https://')")},
        {QStringLiteral("table"),
         QStringLiteral("document.execCommand('insertHTML', false, '<table><tr><th>Column 1</th><th>Column "
                        "2</th></tr><tr><td>Value</td><td>Value</td></tr></table>')")},
    };
    return commands;
}

QString singleQuotedEscaped(QString text)
{
    // Backslashes go first: done second, this step would double the backslash just put before a
    // quote, and that quote would then end the literal. In this order it's becomes it\'s.
    text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u'\'', QStringLiteral("\\'"));
    return text;
}

QString sizedTableScript(const QString& command)
{
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    QList<int> numbers;
    // The word "table" fails the integer pattern and drops out, so "table|3|4" leaves 3 and 4, and
    // "table|3" leaves 3 rows with the default 2 columns.
    for (const QString& piece : command.split(u'|', Qt::SkipEmptyParts)) {
        if (!integer.match(piece).hasMatch())
            continue;
        bool ok = false;
        const int value = piece.toInt(&ok);
        // Digits beyond int range read as the largest table the page should get.
        numbers.append(ok ? value : (piece.startsWith(u'-') ? 0 : 1000));
    }
    const int rows = numbers.size() > 0 ? numbers[0] : 2;
    const int columns = numbers.size() > 1 ? numbers[1] : 2;
    QString table = tableHTML(rows, columns);
    table.replace(u'\'', QStringLiteral("\\'"));
    return QStringLiteral("document.execCommand('insertHTML',false,'") + table + QStringLiteral("')");
}

} // namespace

QString tableHTML(int rows, int columns)
{
    // Zero rows leave just the header, as repeated(0) is empty. Columns start at 1 because the
    // header text below always opens and closes one cell around the joined names.
    rows = std::clamp(rows, 0, 1000);
    columns = std::clamp(columns, 1, 1000);
    QStringList header;
    for (int c = 1; c <= columns; ++c)
        header.append(QStringLiteral("Column ") + QString::number(c));
    QString row = QStringLiteral("<tr>");
    for (int c = 0; c < columns; ++c)
        row += QStringLiteral("<td>Value</td>");
    row += QStringLiteral("</tr>");
    return QStringLiteral("<table><tr><th>") + header.join(QStringLiteral("</th><th>")) + QStringLiteral("</th></tr>")
        + row.repeated(rows) + QStringLiteral("</table>");
}

std::optional<QString> commandScript(const QString& command)
{
    // The bar is part of the prefix, so a bare "table" or "link" passes both tests and finds its
    // fixed script below.
    if (command.startsWith(QLatin1String("table|")))
        return sizedTableScript(command) + inputEventSuffix;
    if (command.startsWith(QLatin1String("link|")))
        return QStringLiteral("document.execCommand('createLink',false,'") + singleQuotedEscaped(command.mid(5))
            + QStringLiteral("')") + inputEventSuffix;
    // Both calls return the same static hash, so the iterator can be compared with its end.
    const auto fixed = fixedCommands().constFind(command);
    if (fixed == fixedCommands().constEnd())
        return std::nullopt;
    return *fixed + inputEventSuffix;
}

} // namespace Vellora
