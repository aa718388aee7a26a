/*
 * Two independent searches, both working on views of the texts without changing them: one compares
 * old and new text from both ends, the other looks up a clicked line in the source.
 */
#include "MarkdownSourceSync.h"

#include <algorithm>

namespace MarkdownSourceSync {

Replacement minimalEdit(QStringView oldText, QStringView newText)
{
    const qsizetype a = oldText.size();
    const qsizetype b = newText.size();
    const qsizetype m = std::min(a, b);
    qsizetype prefix = 0;
    while (prefix < m && oldText[prefix] == newText[prefix])
        ++prefix;
    qsizetype suffix = 0;
    // The bound keeps the suffix out of the prefix. From "aa" to "aaa" the prefix takes 2 and
    // leaves 0 for the suffix, so "a" is inserted at 2; unbounded, the suffix would also be 2 and
    // the replaced length negative.
    while (suffix < m - prefix && oldText[a - 1 - suffix] == newText[b - 1 - suffix])
        ++suffix;
    return Replacement{{prefix, a - prefix - suffix}, newText.mid(prefix, b - prefix - suffix).toString()};
}

namespace {

QStringView trimmedLine(QStringView line)
{
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && (line[start] == u' ' || line[start] == u'\t'))
        ++start;
    while (end > start && (line[end - 1] == u' ' || line[end - 1] == u'\t'))
        --end;
    return line.mid(start, end - start);
}

std::optional<Platform::TextRange> find(QStringView source, QStringView needle)
{
    const qsizetype at = source.indexOf(needle, 0, Qt::CaseInsensitive);
    if (at < 0)
        return std::nullopt;
    return Platform::TextRange{at, needle.size()};
}

} // namespace

std::optional<Platform::TextRange> sourceRangeForClick(QStringView source, QStringView clicked)
{
    QStringView needle = clicked;
    qsizetype start = 0;
    // A start equal to the size is still allowed and sees one empty line, which ends the loop. The
    // empty line between CR and LF is skipped like any other.
    while (start <= clicked.size()) {
        qsizetype end = start;
        while (end < clicked.size() && clicked[end] != u'\n' && clicked[end] != u'\r')
            ++end;
        const QStringView line = trimmedLine(clicked.mid(start, end - start));
        if (!line.isEmpty()) {
            needle = line;
            break;
        }
        start = end + 1;
    }
    // An empty needle would be found at offset 0 of every source.
    if (needle.isEmpty())
        return std::nullopt;
    if (const auto found = find(source, needle))
        return found;
    QString spaceless = needle.toString();
    spaceless.remove(u' ');
    // The range found has the length of the shortened text: "foo bar" can select the 6 units of
    // "foobar", while "a b" shrinks to 2 and is not looked up.
    if (spaceless.size() >= 3)
        return find(source, spaceless);
    return std::nullopt;
}

} // namespace MarkdownSourceSync
