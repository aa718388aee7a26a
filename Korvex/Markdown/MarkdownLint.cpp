/*
 * Scans the text once, carrying the last heading level and the fence state from line to line. The
 * fence state serves only the error at the end: heading and link checks run on lines inside a
 * fence too.
 */
#include "MarkdownLint.h"

#include "MarkdownLines.h"

#include <QRegularExpression>

#include <algorithm>

QList<LSPDiagnostic> MarkdownLint::diagnostics(const QString& text)
{
    static const QRegularExpression heading(QStringLiteral("^(#{1,6})\\s+"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression emptyLink(QStringLiteral("\\[[^\\]]*\\]\\(\\s*\\)"),
                                              QRegularExpression::UseUnicodePropertiesOption);
    QList<LSPDiagnostic> result;
    int previousLevel = 0;
    bool insideFence = false;
    qsizetype fenceLineStart = 0;
    const QList<qsizetype> starts = markdownLineStarts(text);
    for (qsizetype index = 0; index < starts.size(); ++index) {
        const qsizetype start = starts.at(index);
        const qsizetype end = index + 1 < starts.size() ? starts.at(index + 1) : text.size();
        const QString fullLine = text.mid(start, end - start);
        const QString line = trimmedLineBreaks(fullLine);

        // Indentation and an info string make no difference, and four backticks count as well:
        // such a line flips the state.
        if (line.trimmed().startsWith(QLatin1String("```"))) {
            insideFence = !insideFence;
            if (insideFence)
                fenceLineStart = start;
        }
        if (heading.isValid()) {
            if (const auto match = heading.match(line); match.hasMatch()) {
                const int level = int(match.capturedLength(1));
                // The first heading may have any level, as previousLevel is still 0. After an H1
                // an H3 warns, while going back from H3 to H1 does not.
                if (previousLevel >= 1 && level > previousLevel + 1) {
                    result.append({{start, std::clamp<qsizetype>(fullLine.size(), 1, 80)},
                                   2,
                                   QStringLiteral("Heading level jumps from H%1 to H%2").arg(previousLevel).arg(level)});
                }
                // Updated after a jump too, so H1, H3, H4 gives one warning, at the H3.
                previousLevel = level;
            }
        }
        if (emptyLink.isValid()) {
            if (const auto match = emptyLink.match(line); match.hasMatch()) {
                result.append({{start + match.capturedStart(), qMax<qsizetype>(1, match.capturedLength())},
                               2,
                               QStringLiteral("Empty link destination")});
            }
        }
    }
    // An odd number of fence lines leaves the last one open, and the error starts where that line
    // does.
    if (insideFence)
        result.append({{fenceLineStart, 3}, 1, QStringLiteral("Unclosed fenced code block")});
    return result;
}
