/*
 * Finds a bracket's partner by scanning right from an opening bracket or left from a closing one,
 * with a depth that starts at 1 and ends the search at 0. Only brackets of the same kind are
 * counted.
 */
#include "BracketPair.h"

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

std::optional<Pair> pairFrom(const Platform::TextRope& rope, qsizetype at)
{
    // The caller may pass -1, for a caret at the start, or the text's length, for one at the end.
    if (at < 0 || at >= rope.length())
        return std::nullopt;
    Platform::TextRope::CharacterReader text(rope);
    const QChar bracket = text.at(at);
    const QChar other = partner(bracket);
    if (other.isNull())
        return std::nullopt;
    int depth = 1;
    if (isOpening(bracket)) {
        for (qsizetype i = at + 1; i < rope.length(); ++i) {
            const QChar c = text.at(i);
            // In "(a(b))" from index 0, the bracket at 2 raises the depth to 2, the one at 4
            // lowers it to 1 and the one at 5 to 0, giving 0 and 5.
            if (c == bracket)
                ++depth;
            else if (c == other && --depth == 0)
                return Pair{at, i};
        }
    } else if (at > 0) {
        for (qsizetype i = at - 1; i >= 0; --i) {
            const QChar c = text.at(i);
            if (c == bracket)
                ++depth;
            else if (c == other && --depth == 0)
                return Pair{i, at};
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<Pair> atCaret(const Platform::TextRope& text, qsizetype caret)
{
    const qsizetype location = qMin(caret, text.length());
    if (auto pair = pairFrom(text, location - 1))
        return pair;
    return pairFrom(text, location);
}

} // namespace BracketPair
