#include "TextReplacements.h"

#include <QRegularExpression>

QString applyTextReplacements(const QString& text, const QList<TextReplacement>& replacements)
{
    if (replacements.isEmpty())
        return text;
    QString result;
    qsizetype added = 0;
    for (const TextReplacement& r : replacements)
        added += r.text.size() - r.range.length;
    result.reserve(text.size() + qMax<qsizetype>(added, 0));
    qsizetype cursor = 0;
    for (const TextReplacement& r : replacements) {
        Q_ASSERT(r.range.location >= cursor && r.range.end() <= text.size());
        result += QStringView(text).mid(cursor, r.range.location - cursor);
        result += r.text;
        cursor = r.range.end();
    }
    result += QStringView(text).mid(cursor);
    return result;
}

QString replaceNumberedPlaceholders(const QString& text, const QString& prefix, const QString& suffix,
                                    const std::function<std::optional<QString>(qsizetype number)>& replacement)
{
    const QRegularExpression placeholder(QRegularExpression::escape(prefix) + QStringLiteral("(0|[1-9][0-9]{0,17})")
                                         + QRegularExpression::escape(suffix));
    QList<TextReplacement> replacements;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        if (std::optional<QString> value = replacement(match.captured(1).toLongLong()))
            replacements.append({{match.capturedStart(), match.capturedLength()}, std::move(*value)});
    }
    return applyTextReplacements(text, replacements);
}
