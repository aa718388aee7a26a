#include "BracketPair.h"

#include <algorithm>

namespace BracketPair {

namespace {

QChar partner(QChar bracket)
{
    switch (bracket.unicode()) {
    case u'(': return u')';
    case u'[': return u']';
    case u'{': return u'}';
    case u')': return u'(';
    case u']': return u'[';
    case u'}': return u'{';
    default: return {};
    }
}

bool isOpening(QChar c) { return c == u'(' || c == u'[' || c == u'{'; }

// A bracket at `at` and its partner within `limit` characters; incomplete
// when the limit stopped the scan.
Search pairFrom(const Platform::TextRope& rope, qsizetype at, qsizetype limit, const std::function<bool()>& cancelled)
{
    // How many characters pass between two questions to `cancelled`.
    constexpr qsizetype cancelCheckInterval = 1 << 16;
    if (at < 0 || at >= rope.length())
        return {};
    Platform::TextRope::CharacterReader text(rope);
    const QChar bracket = text.at(at);
    const QChar other = partner(bracket);
    if (other.isNull())
        return {};
    int depth = 1;
    if (isOpening(bracket)) {
        const qsizetype end = limit < 0 ? rope.length() : std::min(rope.length(), at + 1 + limit);
        for (qsizetype i = at + 1; i < end; ++i) {
            if (cancelled && (i - at) % cancelCheckInterval == 0 && cancelled())
                return {std::nullopt, false};
            const QChar c = text.at(i);
            if (c == bracket)
                ++depth;
            else if (c == other && --depth == 0)
                return {Pair{at, i}, true};
        }
        return {std::nullopt, end == rope.length()};
    }
    const qsizetype stop = limit < 0 ? 0 : std::max<qsizetype>(0, at - limit);
    for (qsizetype i = at - 1; i >= stop; --i) {
        if (cancelled && (at - i) % cancelCheckInterval == 0 && cancelled())
            return {std::nullopt, false};
        const QChar c = text.at(i);
        if (c == bracket)
            ++depth;
        else if (c == other && --depth == 0)
            return {Pair{i, at}, true};
    }
    return {std::nullopt, stop == 0};
}

} // namespace

namespace {

Search search(const Platform::TextRope& text, qsizetype caret, qsizetype limit, const std::function<bool()>& cancelled)
{
    const qsizetype location = qMin(caret, text.length());
    const Search before = pairFrom(text, location - 1, limit, cancelled);
    if (before.pair || !before.complete)
        return before;
    return pairFrom(text, location, limit, cancelled);
}

} // namespace

Search atCaretWithin(const Platform::TextRope& text, qsizetype caret, qsizetype limit)
{
    return search(text, caret, limit, {});
}

std::optional<Pair> atCaret(const Platform::TextRope& text, qsizetype caret, const std::function<bool()>& cancelled)
{
    return search(text, caret, -1, cancelled).pair;
}

} // namespace BracketPair
