#include "WorkspaceEditApplier.h"

#include "LineStarts.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace WorkspaceEditApplier {

namespace {

std::optional<qsizetype> offsetIn(const LSPPosition& position, const QList<qsizetype>& starts, qsizetype length)
{
    if (position.line < 0 || position.line >= starts.size() || position.character < 0)
        return std::nullopt;
    qint64 sum = 0;
    if (__builtin_add_overflow(static_cast<qint64>(starts[static_cast<qsizetype>(position.line)]), position.character, &sum)
        || sum > length)
        return std::nullopt;
    return static_cast<qsizetype>(sum);
}

// Whether an offset lies between two characters as a person sees them (not
// inside a surrogate pair or a base letter with its combining marks).
bool isCharacterBoundary(const QString& text, qsizetype offset)
{
    if (offset <= 0 || offset >= text.size())
        return true;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(offset);
    return finder.isAtBoundary();
}

bool isWordUnit(QChar c)
{
    if (c.isSurrogate())
        return false;
    if (c == QLatin1Char('_'))
        return true;
    switch (c.category()) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
        return true;
    default:
        return false;
    }
}

} // namespace

std::optional<qsizetype> offset(const LSPPosition& position, QStringView text)
{
    return offsetIn(position, lineStarts(text), text.size());
}

std::optional<QString> apply(const QList<LSPTextEdit>& edits, const QString& text)
{
    struct Resolved {
        qsizetype start;
        qsizetype end;
        qsizetype order;
        const QString* newText;
    };
    const QList<qsizetype> starts = lineStarts(text);
    QList<Resolved> resolved;
    resolved.reserve(edits.size());
    for (qsizetype i = 0; i < edits.size(); ++i) {
        const auto start = offsetIn(edits[i].start, starts, text.size());
        const auto end = offsetIn(edits[i].end, starts, text.size());
        if (!start || !end || *end < *start)
            return std::nullopt;
        resolved.append({*start, *end, i, &edits[i].newText});
    }
    // Last in the text first, so the offsets still to come stay valid. At one
    // location a replacement goes first and then the insertions, the later-listed
    // first, which leaves the inserted texts in list order before the replacement.
    std::sort(resolved.begin(), resolved.end(), [](const Resolved& a, const Resolved& b) {
        if (a.start != b.start)
            return a.start > b.start;
        const bool aReplaces = a.end > a.start;
        const bool bReplaces = b.end > b.start;
        if (aReplaces != bReplaces)
            return aReplaces;
        return a.order > b.order;
    });
    // Overlapping edits have no meaning of their own: each edit must end at or
    // before every edit that starts after it, and at most one edit starting at a
    // location may replace something.
    std::optional<qsizetype> nextStart;  // the smallest start after the current location
    for (qsizetype i = 0; i < resolved.size();) {
        const qsizetype location = resolved[i].start;
        qsizetype replacing = 0;
        qsizetype j = i;
        for (; j < resolved.size() && resolved[j].start == location; ++j) {
            if (resolved[j].end > resolved[j].start)
                ++replacing;
            if (nextStart && resolved[j].end > *nextStart)
                return std::nullopt;
        }
        if (replacing > 1)
            return std::nullopt;
        nextStart = location;
        i = j;
    }
    for (const Resolved& edit : resolved) {
        if (!isCharacterBoundary(text, edit.start) || !isCharacterBoundary(text, edit.end))
            return std::nullopt;
    }
    QString result = text;
    for (const Resolved& edit : resolved)
        result.replace(edit.start, edit.end - edit.start, *edit.newText);
    return result;
}

Platform::TextRange wordRange(qint64 offset, QStringView text)
{
    if (text.isEmpty())
        return {0, 0};
    qsizetype anchor = offset < 0 ? 0 : (offset >= text.size() ? text.size() - 1 : static_cast<qsizetype>(offset));
    if (anchor > 0 && !isWordUnit(text[anchor]) && isWordUnit(text[anchor - 1]))
        --anchor;
    qsizetype start = anchor;
    while (start > 0 && isWordUnit(text[start - 1]))
        --start;
    qsizetype end = anchor;
    while (end < text.size() && isWordUnit(text[end]))
        ++end;
    return Platform::TextRange::fromBounds(start, end);
}

} // namespace WorkspaceEditApplier
