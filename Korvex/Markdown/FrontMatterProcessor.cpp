#include "FrontMatterProcessor.h"

#include "MarkdownEscape.h"
#include "MarkdownLines.h"

#include <QStringList>

namespace {

// Blanks, tabs and other spaces, but not line breaks: a closing "---" followed
// by a stray carriage return is not a closing line.
QString trimmedSpaces(const QString& line)
{
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && line.at(start).isSpace() && !isMarkdownLineBreak(line.at(start)))
        ++start;
    while (end > start && line.at(end - 1).isSpace() && !isMarkdownLineBreak(line.at(end - 1)))
        --end;
    return line.mid(start, end - start);
}

QString row(const QString& line)
{
    // Split at the first colon that follows some text; leading colons are empty
    // pieces and do not count, and an empty value leaves a single piece.
    qsizetype keyStart = 0;
    while (keyStart < line.size() && line.at(keyStart) == u':')
        ++keyStart;
    const qsizetype colon = line.indexOf(u':', keyStart);
    if (colon > keyStart && colon < line.size() - 1) {
        const QString key = trimmedSpaces(line.mid(keyStart, colon - keyStart));
        const QString value = trimmedSpaces(line.mid(colon + 1));
        return QStringLiteral("<tr><th>") + markdownEscapeHTML(key) + QStringLiteral("</th><td>")
            + markdownEscapeHTML(value) + QStringLiteral("</td></tr>");
    }
    if (trimmedSpaces(line).isEmpty())
        return {};
    return QStringLiteral("<tr><td colspan=\"2\">") + markdownEscapeHTML(line) + QStringLiteral("</td></tr>");
}

} // namespace

FrontMatterProcessor::Extraction FrontMatterProcessor::extract(const QString& text)
{
    // Most documents have none: no copy of the whole text for them.
    if (!text.startsWith(QLatin1String("---\n")) && !text.startsWith(QLatin1String("---\r\n")))
        return {text, {}};
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (!normalized.startsWith(QStringLiteral("---\n")))
        return {text, {}};
    const QStringList lines = normalized.split(u'\n');
    if (lines.size() < 3)
        return {text, {}};
    qsizetype closing = -1;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (trimmedSpaces(lines.at(i)) == QStringLiteral("---")) {
            closing = i;
            break;
        }
    }
    if (closing < 0)
        return {text, {}};

    QString rows;
    for (qsizetype i = 1; i < closing; ++i)
        rows += row(lines.at(i));
    const QString source = lines.mid(0, closing + 1).join(u'\n');
    QString box = QStringLiteral("<details class=\"frontmatter\" data-source=\"") + markdownEscapeHTML(source)
        + QStringLiteral("\"><summary>Front Matter</summary><table>") + rows + QStringLiteral("</table></details>");
    return {lines.mid(closing + 1).join(u'\n'), box};
}
