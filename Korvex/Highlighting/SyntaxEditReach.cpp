#include "SyntaxEditReach.h"

#include "SyntaxHighlighter.h"

#include <algorithm>

namespace {

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c == u'_';
}

// What an edit may hold: no line break, quote, bracket or other punctuation.
bool isPlainCharacter(QChar c)
{
    return isWordCharacter(c) || c == u' ' || c == u'\t';
}

// The start of a text and a line break count as neither.
bool isPunctuation(QChar c)
{
    return !c.isNull() && !isWordCharacter(c) && !c.isSpace();
}

} // namespace

bool SyntaxEditReach::staysNearby(const QString& before, const QString& after, qsizetype offset,
                                  qsizetype removedLength, qsizetype insertedLength, const QString& language)
{
    if (offset < 0 || removedLength < 0 || insertedLength < 0 || offset + removedLength > before.size()
        || offset + insertedLength > after.size())
        return false;
    const QStringView removed = QStringView(before).sliced(offset, removedLength);
    const QStringView inserted = QStringView(after).sliced(offset, insertedLength);
    if (!std::all_of(removed.begin(), removed.end(), isPlainCharacter)
        || !std::all_of(inserted.begin(), inserted.end(), isPlainCharacter))
        return false;
    // "/" and "*" brought together, or pulled apart, open or close a comment.
    const QChar left = offset > 0 ? after[offset - 1] : QChar();
    const QChar right = offset + insertedLength < after.size() ? after[offset + insertedLength] : QChar();
    if (isPunctuation(left) && isPunctuation(right))
        return false;
    return SyntaxHighlighter::semanticSymbols(before, language) == SyntaxHighlighter::semanticSymbols(after, language);
}
