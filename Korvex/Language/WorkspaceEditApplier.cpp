#include "WorkspaceEditApplier.h"

#include "LSPDecodingText.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace WorkspaceEditApplier {

namespace {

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
    return LSPDecodingText(text).offset(position);
}

std::optional<QList<ResolvedEdit>> resolve(const QList<LSPTextEdit>& edits, const QString& text)
{
    struct Resolved {
        qsizetype start;
        qsizetype end;
        qsizetype order;
    };
    const LSPDecodingText decoding(text);
    QList<Resolved> resolved;
    resolved.reserve(edits.size());
    for (qsizetype i = 0; i < edits.size(); ++i) {
        const auto start = decoding.offset(edits[i].start);
        const auto end = decoding.offset(edits[i].end);
        if (!start || !end || *end < *start)
            return std::nullopt;
        resolved.append({*start, *end, i});
    }
    // At one location the insertions come first, in list order, and then the
    // one replacement, which leaves the inserted texts before the replaced one.
    std::sort(resolved.begin(), resolved.end(), [](const Resolved& a, const Resolved& b) {
        if (a.start != b.start)
            return a.start < b.start;
        const bool aReplaces = a.end > a.start;
        const bool bReplaces = b.end > b.start;
        if (aReplaces != bReplaces)
            return bReplaces;
        return a.order < b.order;
    });
    // Overlapping edits have no meaning of their own: each edit must end at or
    // before the next one starts, and at most one edit starting at a location
    // may replace something (it sorts last there).
    for (qsizetype i = 0; i + 1 < resolved.size(); ++i) {
        if (resolved[i].end > resolved[i + 1].start)
            return std::nullopt;
    }
    for (const Resolved& edit : resolved) {
        if (!isCharacterBoundary(text, edit.start) || !isCharacterBoundary(text, edit.end))
            return std::nullopt;
    }
    QList<ResolvedEdit> result;
    result.reserve(resolved.size());
    for (const Resolved& edit : resolved)
        result.append({Platform::TextRange::fromBounds(edit.start, edit.end), edits[edit.order].newText});
    return result;
}

std::optional<QString> apply(const QList<LSPTextEdit>& edits, const QString& text)
{
    const auto resolved = resolve(edits, text);
    if (!resolved)
        return std::nullopt;
    QString result = text;
    // Last in the text first, so the offsets still to come stay valid.
    for (auto it = resolved->crbegin(); it != resolved->crend(); ++it)
        result.replace(it->range.location, it->range.length, it->newText);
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
