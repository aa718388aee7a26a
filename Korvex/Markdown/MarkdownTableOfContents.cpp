/*
 * Gives each matched heading of the rendered HTML a numbered id and puts a linked contents list
 * before the page, both built in one pass over the headings.
 */
#include "MarkdownHTMLRenderer.h"

#include "TextReplacements.h"

#include <QRegularExpression>

QString MarkdownHTMLRenderer::injectTOC(const QString& html)
{
    // The back reference makes the closing tag match the opening level, and only headings without
    // attributes match.
    static const QRegularExpression heading(QStringLiteral("<h([1-6])>(.*?)</h\\1>"),
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
    QList<TextReplacement> anchored;
    QString entries;
    for (auto it = heading.globalMatch(html); it.hasNext();) {
        const auto match = it.next();
        const QString level = match.captured(1);
        const QString id = QStringLiteral("md-heading-%1").arg(anchored.size() + 1);
        QString title = match.captured(2);
        title.remove(tag);
        // Positions refer to the html passed in, so the replacements are collected here and
        // applied together after the loop.
        anchored.append({{match.capturedStart(), match.capturedLength()},
                         QStringLiteral("<h") + level + QStringLiteral(" id=\"") + id + QStringLiteral("\">")
                             + match.captured(2) + QStringLiteral("</h") + level + u'>'});
        // Indent is 16px per level below the first: an h3 gets (3 - 1) * 16 = 32px.
        entries += QStringLiteral("<div style=\"padding-left:%1px\"><a href=\"#%2\">")
                       .arg(QString::number((level.toInt() - 1) * 16), id)
            + title + QStringLiteral("</a></div>");
    }
    // With fewer than two headings the page goes back unchanged, without ids too.
    if (anchored.size() < 2)
        return html;
    return QStringLiteral("<nav class=\"toc\"><strong>Contents</strong>") + entries + QStringLiteral("</nav>")
        + applyTextReplacements(html, anchored);
}
