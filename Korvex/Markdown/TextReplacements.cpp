/*
 * Builds the replaced text in one pass, alternating untouched stretches of the source with
 * replacement texts; the cursor marks how much of the source is consumed.
 */
#include "TextReplacements.h"

QString applyTextReplacements(const QString& text, const QList<TextReplacement>& replacements)
{
    if (replacements.isEmpty())
        return text;
    QString result;
    qsizetype added = 0;
    for (const TextReplacement& r : replacements)
        added += r.text.size() - r.range.length;
    // Only net growth is added; when the replacements shrink the text, its original length is
    // enough.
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
