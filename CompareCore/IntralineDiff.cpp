/*
 * Finds the changed stretches of a line pair by turning tokens into integer identifiers and
 * diffing those instead of text. Each line is tokenized, one table shared by both sides gives
 * equivalent tokens the same identifier, and the edit script marks the tokens that have a partner.
 * Tokens left unmarked become ranges, which are merged per side into spans. Lines that are equal
 * or exceed a limit leave early with no spans.
 */
#include "IntralineDiff.h"

#include "KeyTable.h"
#include "SequenceDiff.h"
#include "UnicodeText.h"


#include <algorithm>
#include <memory>

namespace IntralineDiff {

namespace {

struct Token {
    qsizetype location;
    qsizetype length;
};

enum class TokenClass { whitespace, word, single };

// Sees one UTF-16 unit, so a surrogate cannot be classified by its code point: a letter outside
// the basic plane becomes a token of its own and ends a word.
TokenClass classOf(QChar unit)
{
    if (unit.isSurrogate())
        return TokenClass::single;
    if (UnicodeText::isSpaceOrTab(unit.unicode()))
        return TokenClass::whitespace;
    if (unit == u'_' || UnicodeText::isAlphanumeric(unit.unicode()))
        return TokenClass::word;
    return TokenClass::single;
}

// Words (letters, marks, numbers and "_"), runs of tabs and space separators,
// and every other composed character on its own. Stops early, returning more
// than `maxTokens` tokens, once the line is known to have too many.
std::vector<Token> tokenize(QStringView line)
{
    std::vector<Token> tokens;
    if (line.size() >= 2)
        tokens.reserve(std::size_t(line.size() / 2));
    const std::vector<qsizetype> ends = UnicodeText::composedSequenceEnds(line);
    std::size_t sequence = 0;  // index into `ends` of the sequence that starts at `position`
    qsizetype position = 0;
    // May return one token more than `maxTokens`, which is how the caller tells a line over the
    // limit from one exactly at it.
    while (position < line.size() && qsizetype(tokens.size()) <= maxTokens) {
        const TokenClass kind = classOf(line[position]);
        qsizetype end = ends[sequence++];
        if (kind != TokenClass::single) {
            // `end` is always the start of the next composed sequence, so only first units are
            // classified and a combining mark stays with its base. "foo_1 = x" gives "foo_1", " ",
            // "=", " " and "x".
            while (end < line.size() && classOf(line[end]) == kind)
                end = ends[sequence++];
        }
        tokens.push_back(Token{position, end - position});
        position = end;
    }
    return tokens;
}

std::vector<UnitRange> merge(std::vector<UnitRange> ranges)
{
    std::vector<UnitRange> merged;
    if (ranges.empty())
        return merged;
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const UnitRange& x, const UnitRange& y) { return x.location < y.location; });
    for (const UnitRange& range : ranges) {
        // The extra unit bridges a gap of one. Ranges at 0 and 4, both of length 3, give 3 + 1 >=
        // 4 and become one range of length 7; a second range at 5 would stay separate.
        if (!merged.empty() && merged.back().end() + 1 >= range.location) {
            UnitRange& last = merged.back();
            last.length = std::max(last.end(), range.end()) - last.location;
        } else {
            merged.push_back(range);
        }
    }
    return merged;
}

void appendSide(const std::vector<Token>& tokens, const std::vector<bool>& matched, DiffSide side,
                qsizetype rowIndex, std::vector<IntralineSpan>& out)
{
    std::vector<UnitRange> changed;
    for (std::size_t t = 0; t < tokens.size(); ++t) {
        if (!matched[t])
            changed.push_back(UnitRange{tokens[t].location, tokens[t].length});
    }
    for (const UnitRange& range : merge(std::move(changed)))
        out.push_back(IntralineSpan{side, rowIndex, range.location, range.length});
}

} // namespace

std::vector<IntralineSpan> spans(QStringView left, QStringView right, qsizetype rowIndex, qint64 maxLength)
{
    std::vector<IntralineSpan> result;
    if (UnicodeText::canonicallyEqual(left, right))
        return result;
    // Tested before tokenizing, so the work per line is bounded; a line of exactly `maxLength`
    // units still passes.
    if (left.size() > maxLength || right.size() > maxLength)
        return result;
    const std::vector<Token> leftTokens = tokenize(left);
    const std::vector<Token> rightTokens = tokenize(right);
    if (qsizetype(leftTokens.size()) > maxTokens || qsizetype(rightTokens.size()) > maxTokens)
        return result;
    if (leftTokens.empty() && rightTokens.empty())
        return result;

    // Token texts become identifiers; texts that are canonically equivalent
    // share one. Sources are the left tokens, then the right ones; the table keeps their own texts and composes them
    // only where hashes agree and the texts differ.
    const auto tokenText = [&](qsizetype source) {
        const auto leftCount = qsizetype(leftTokens.size());
        const bool onLeft = source < leftCount;
        const Token& token = onLeft ? leftTokens[std::size_t(source)] : rightTokens[std::size_t(source - leftCount)];
        return (onLeft ? left : right).sliced(token.location, token.length);
    };
    // The callback gets two source numbers and reads their texts back through `tokenText`, so the
    // tokens and both lines must outlive the table.
    KeyTable identifiers(qsizetype(leftTokens.size() + rightTokens.size()), [tokenText](qsizetype known, qsizetype source) {
        return UnicodeText::canonicallyEqual(tokenText(known), tokenText(source));
    });
    const auto identify = [&identifiers](QStringView line, const std::vector<Token>& tokens, qsizetype firstSource) {
        const bool ascii = UnicodeText::isAscii(line);
        std::vector<qint64> ids;
        ids.reserve(tokens.size());
        for (std::size_t t = 0; t < tokens.size(); ++t) {
            // Equivalent tokens must hash alike or the table would never compare them, hence the
            // canonical key for lines that are not ASCII. Composition leaves ASCII unchanged, so
            // both branches agree on a plain token even when only one line is ASCII.
            const QStringView text = line.sliced(tokens[t].location, tokens[t].length);
            const quint32 hash = ascii ? KeyTable::hash(text)
                                       : KeyTable::hash(UnicodeText::canonicalKey(text.toString()));
            // The identifier is the source number of the first equivalent token. For "a b" against
            // "b a" the left side gets 0, 1, 2 and the right side 2, 1, 0.
            ids.push_back(identifiers.intern(hash, firstSource + qsizetype(t)));
        }
        return ids;
    };
    const std::vector<qint64> leftIds = identify(left, leftTokens, 0);
    // Right sources start after the left tokens, the same split `tokenText` uses to choose a line.
    const std::vector<qint64> rightIds = identify(right, rightTokens, qsizetype(leftTokens.size()));

    std::vector<bool> leftMatched(leftTokens.size(), false);
    std::vector<bool> rightMatched(rightTokens.size(), false);
    // Deletions and insertions need no handling, since their tokens keep the initial false and
    // count as changed.
    for (const EditOp& op : SequenceDiff::diff(leftIds, rightIds)) {
        if (op.kind == EditOp::Kind::equal) {
            leftMatched[std::size_t(op.left)] = true;
            rightMatched[std::size_t(op.right)] = true;
        }
    }
    appendSide(leftTokens, leftMatched, DiffSide::left, rowIndex, result);
    appendSide(rightTokens, rightMatched, DiffSide::right, rowIndex, result);
    return result;
}

} // namespace IntralineDiff
