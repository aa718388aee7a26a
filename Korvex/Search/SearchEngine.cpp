/*
 * Finds literal or regular-expression matches in a string or a document snapshot, and turns them
 * into replacements or result rows. A find first limits the scope to the text, then steps a
 * literal matcher or a compiled expression through it; a long snapshot is read in windows,
 * searched in parallel parts and merged in order. Replacing collects the complete list before it
 * builds any text, so an error, a stop or too many matches never gives a partly changed result.
 * Ranges are offsets into the searched text, so rows must be made from that same text.
 */
#include "SearchEngine.h"

#include "CompiledRegex.h"
#include "LineIndex.h"
#include "LiteralMatcher.h"
#include "ReplacementTemplate.h"

#include <Korvex/Appearance/Localization.h>
#include <Platform/Foundation/Dispatch.h>

#include <QTextBoundaryFinder>

#include <algorithm>

using Platform::TextRange;

namespace {

// Judges a single UTF-16 unit. Marks count, so a combining accent belongs to its word; surrogate
// halves do not, so a letter beyond U+FFFF acts as a word boundary.
bool isWordUnit(char16_t unit)
{
    if (unit == u'_')
        return true;
    if (QChar::isSurrogate(unit))
        return false;
    return QChar::isLetterOrNumber(unit) || QChar::isMark(unit);
}

// The part of the text a search covers, or none when nothing can match.
std::optional<TextRange> searchRange(QStringView text, QStringView query, const FindOptions& options)
{
    if (query.isEmpty() || text.isEmpty())
        return std::nullopt;
    TextRange range{0, text.size()};
    if (options.scope) {
        const TextRange scope = *options.scope;
        // In a text of 10 units a scope from 8 to 15 becomes 8 to 10, and one that starts at 12
        // becomes empty and gives none. The end is clamped from `start` up, so the length cannot
        // be negative.
        const qsizetype start = std::clamp<qsizetype>(scope.location, 0, text.size());
        const qsizetype end = std::clamp<qsizetype>(scope.end(), start, text.size());
        range = TextRange{start, end - start};
    }
    if (range.length == 0)
        return std::nullopt;
    return range;
}

FindOutcome findLiteral(QStringView text, QStringView query, const FindOptions& options, TextRange range,
                        qsizetype limit, const std::function<bool()>& isCancelled)
{
    FindOutcome outcome;
    const LiteralMatcher matcher(query, options.caseSensitive);
    qsizetype position = range.location;
    while (position < range.end()) {
        if (isCancelled && isCancelled()) {
            outcome.cancelled = true;
            break;
        }
        const auto match = matcher.next(text, position, range);
        if (!match || match->length == 0)
            break;
        // Goes on behind the match, so matches never overlap: "aa" in "aaaa" is found at 0 and 2,
        // not at 1.
        position = match->end();
        // Searching "a-a" in "xa-a-a", the match at 1 is dropped because of the "x". Trying again
        // from 2 finds the one at 3, which stands alone; going on from the dropped match's end at
        // 4 would miss it.
        if (options.wholeWord && !SearchEngine::isWholeWord(*match, text)) {
            // A candidate overlapping the dropped one may still stand alone.
            position = match->location + 1;
            continue;
        }
        // Tested before the match is stored, so `truncated` means that at least one match beyond
        // the limit exists. Exactly `limit` matches are a complete result.
        if (qsizetype(outcome.ranges.size()) >= limit) {
            outcome.truncated = true;
            break;
        }
        outcome.ranges.push_back(*match);
    }
    return outcome;
}

// The non-empty matches that `keep` accepts, up to `limit`.
template<typename Keep>
FindOutcome collectRegexMatches(RegexMatches& matches, qsizetype limit, const std::function<bool()>& isCancelled,
                                Keep&& keep)
{
    FindOutcome outcome;
    while (matches.next()) {
        if (isCancelled && isCancelled()) {
            outcome.cancelled = true;
            return outcome;
        }
        const TextRange match = matches.range();
        // Empty matches, such as those of "x*" between other letters, are passed over and do not
        // count towards the limit.
        if (match.length == 0 || !keep(match))
            continue;
        if (qsizetype(outcome.ranges.size()) >= limit) {
            outcome.truncated = true;
            return outcome;
        }
        outcome.ranges.push_back(match);
    }
    // next() also returns false when the matcher itself gave up, so the reason is asked for here.
    // A stop keeps the matches found so far, while the time limit drops them and leaves only the
    // error.
    outcome.cancelled = matches.stoppedByCancellation();
    if (matches.stoppedByTimeLimit()) {
        outcome.ranges.clear();
        outcome.error = RegexMatches::runawayMessage();
    }
    return outcome;
}

// The rule of SearchEngine::isWholeWord() for a snapshot, reading just the two neighbouring units.
// The two have to stay alike, or the overloads of find() would disagree about the same text.
bool isWholeWordIn(const Platform::TextSnapshot& text, TextRange range)
{
    if (range.location > 0 && range.location <= text.length() && isWordUnit(text.characterAt(range.location - 1).unicode()))
        return false;
    if (range.end() >= 0 && range.end() < text.length() && isWordUnit(text.characterAt(range.end()).unicode()))
        return false;
    return true;
}

// A literal match may start anywhere in a window's body; the lead-in before it
// and the margin after it give the matcher the neighbouring units, so that a
// window edge never passes for a segment boundary inside a match.
constexpr qsizetype kWindowBody = qsizetype(1) << 20;
// Used at both ends of a window: as the units read before the position, and as the distance from a
// cut within which the end of a match is not relied on.
constexpr qsizetype kWindowLeadIn = 64;

// The matches that start in [from, to) of a text searched over `range`, taken
// as a search of the whole range from `from` on would take them; windows reach
// past `to` (up to the range's end) for matches that start before it.
FindOutcome scanLiteral(const Platform::TextSnapshot& text, const LiteralMatcher& matcher, qsizetype querySize,
                        const FindOptions& options, TextRange range, qsizetype from, qsizetype to, qsizetype limit,
                        const std::function<bool()>& isCancelled)
{
    FindOutcome outcome;
    // Full case folding can grow a letter to three units and shrink three to one.
    const qsizetype margin = std::max<qsizetype>(4096, querySize * 8);
    qsizetype position = from;
    while (position < to) {
        // Never reaches before the searched range, so the matcher sees nothing outside it.
        const qsizetype windowStart = std::max(range.location, position - kWindowLeadIn);
        const qsizetype bodyEnd = std::min(to, position + kWindowBody);
        // For a short query and a long range from 0, the first body ends at 1,048,576 and its
        // window at 1,052,672. The second window then begins 64 units before the position, at
        // 1,048,512. Queries longer than 512 units get a wider margin than 4096.
        const qsizetype windowEnd = std::min(range.end(), bodyEnd + margin);
        const QString window = text.substring(TextRange::fromBounds(windowStart, windowEnd));
        const TextRange bounds{0, window.size()};
        const bool reachesEnd = windowEnd == range.end();
        // Skips the lead-in: it is context for the matcher, and matches that start there were
        // dealt with before.
        qsizetype next = position - windowStart;
        // Where the next window takes over: the body's end, unless a match below moves it.
        qsizetype resume = bodyEnd;
        while (true) {
            if (isCancelled && isCancelled()) {
                outcome.cancelled = true;
                return outcome;
            }
            const auto found = matcher.next(window, next, bounds);
            // A match that starts in the margin is left to the next window or the next part, so
            // that no match is reported twice.
            if (!found || found->length == 0 || windowStart + found->location >= bodyEnd)
                break;
            const TextRange match{windowStart + found->location, found->length};
            if (!reachesEnd && found->end() > window.size() - kWindowLeadIn) {
                // Too close to the cut to be sure: the next window starts here.
                resume = match.location;
                break;
            }
            next = found->end();
            // Checks the neighbours in the whole text, not in the window, so neither a window edge
            // nor the edge of the scope passes for a word boundary.
            if (options.wholeWord && !isWholeWordIn(text, match)) {
                next = found->location + 1;
                continue;
            }
            if (qsizetype(outcome.ranges.size()) >= limit) {
                outcome.truncated = true;
                return outcome;
            }
            outcome.ranges.push_back(match);
            // A match that crosses the body's end pushes the next window behind itself, which
            // keeps the matches from overlapping.
            resume = std::max(resume, match.end());
        }
        // Moves at least one unit on, so the loop ends even when the window resumes at the
        // position it started from.
        position = std::max(resume, position + 1);
    }
    return outcome;
}

FindOutcome findLiteralInSnapshot(const Platform::TextSnapshot& text, QStringView query, const FindOptions& options,
                                  TextRange range, qsizetype limit, const std::function<bool()>& isCancelled)
{
    const LiteralMatcher matcher(query, options.caseSensitive);
    // A long text is searched in parts on every free core. Each part takes the
    // matches that start in it; where a match of one part runs into the next,
    // that part is searched again from the match's end, so the matches are the
    // ones a search from the start finds.
    constexpr qsizetype kPartFrom = qsizetype(1) << 22;
    // Below 8,388,608 units there is one part and no parallel work; 20,000,000 units give 4 parts,
    // and from 67,108,864 on there are 16.
    const auto parts = std::size_t(std::clamp<qsizetype>(range.length / kPartFrom, 1, 16));
    if (parts == 1)
        return scanLiteral(text, matcher, query.size(), options, range, range.location, range.end(), limit, isCancelled);
    const qsizetype partLength = range.length / qsizetype(parts);
    // The last part ends at the range's end and so takes the remainder that the division left
    // over.
    const auto partStart = [&](std::size_t part) {
        return part == parts ? range.end() : range.location + qsizetype(part) * partLength;
    };
    // Sized before the parallel work starts: each part writes only its own element, so no lock is
    // needed.
    std::vector<FindOutcome> found(parts);
    // The matcher and `isCancelled` are used by several parts at the same time, so the callback
    // must allow calls from more than one thread.
    Platform::Dispatch::concurrentPerform(parts, [&](std::size_t part) {
        // Each part gets the full limit, because it cannot know how many matches the parts before
        // it will give.
        found[part] = scanLiteral(text, matcher, query.size(), options, range, partStart(part), partStart(part + 1),
                                  limit, isCancelled);
    });
    FindOutcome outcome;
    qsizetype end = range.location;
    for (std::size_t part = 0; part < parts; ++part) {
        FindOutcome& own = found[part];
        // One stopped part ends the merge, since joining later parts would leave a gap in the
        // middle. Matches merged before it are kept.
        if (own.cancelled || (isCancelled && isCancelled())) {
            outcome.cancelled = true;
            return outcome;
        }
        // Take "aaa" in 8,388,608 letters "a": part 0 ends with a match from 4,194,303 to
        // 4,194,306, but part 1 began at 4,194,304. Its first match lies before `end`, so the part
        // is searched again from 4,194,306 and the matches stay three apart.
        if (!own.ranges.empty() && own.ranges.front().location < end)
            own = scanLiteral(text, matcher, query.size(), options, range, end, partStart(part + 1), limit, isCancelled);
        for (const TextRange match : own.ranges) {
            if (qsizetype(outcome.ranges.size()) >= limit) {
                outcome.truncated = true;
                return outcome;
            }
            outcome.ranges.push_back(match);
            end = match.end();
        }
        // The part stopped at its own limit with a further match waiting. The loop above has added
        // its matches without going over the limit, so this says that there are more.
        if (own.truncated) {
            outcome.truncated = true;
            return outcome;
        }
    }
    return outcome;
}

// `finder` must have been made over the same `text`. Without a further boundary the rest of the
// text is returned.
QString graphemeAt(const QString& text, qsizetype start, QTextBoundaryFinder& finder)
{
    finder.setPosition(start);
    const qsizetype end = finder.toNextBoundary();
    return text.mid(start, end < 0 ? text.size() - start : end - start);
}

} // namespace

QString SearchEngine::overLimitMessage(qsizetype limit)
{
    // The number is put in after the lookup, so a translation has to keep the "%d".
    return Localization::string(QStringLiteral("符合項目超過上限（%d），未執行取代。"))
        .replace(QStringLiteral("%d"), QString::number(limit));
}

// Looks only at the units just outside the range, never at the match itself: "cat" is whole in
// "cat-1" but not in "cat_1", as the underscore belongs to a word. The start and the end of the
// text count as boundaries.
bool SearchEngine::isWholeWord(TextRange range, QStringView text)
{
    if (range.location > 0 && range.location <= text.size() && isWordUnit(text[range.location - 1].unicode()))
        return false;
    if (range.end() >= 0 && range.end() < text.size() && isWordUnit(text[range.end()].unicode()))
        return false;
    return true;
}

FindOutcome SearchEngine::find(QStringView text, QStringView query, const FindOptions& options, qsizetype limit,
                               const std::function<bool()>& isCancelled)
{
    const auto range = searchRange(text, query, options);
    // An empty query, text or scope is an ordinary result without matches, not an error.
    if (!range)
        return {};
    if (!options.regex)
        return findLiteral(text, query, options, *range, limit, isCancelled);

    FindOutcome outcome;
    const auto regex = CompiledRegex::compileCached(query, options.caseSensitive, options.multiLine);
    if (!regex) {
        outcome.error = regex.error();
        return outcome;
    }
    // Nothing can match where the expression's fixed beginning never occurs.
    if (options.caseSensitive) {
        const QString prefix = CompiledRegex::requiredPrefix(query);
        // contains() compares case exactly, which is why this shortcut is tied to case-sensitive
        // searches. It looks only within the scope.
        if (prefix.size() >= 2 && !text.mid(range->location, range->length).contains(prefix))
            return outcome;
    }
    // Gets the whole text along with the range, so that the offsets it returns are those of the
    // text and not of the scope.
    RegexMatches matches(*regex, text, *range, isCancelled);
    return collectRegexMatches(matches, limit, isCancelled,
                               [&](TextRange match) { return !options.wholeWord || isWholeWord(match, text); });
}

FindOutcome SearchEngine::find(const Platform::TextSnapshot& text, QStringView query, const FindOptions& options,
                               qsizetype limit, const std::function<bool()>& isCancelled)
{
    if (query.isEmpty() || text.isEmpty())
        return {};
    TextRange range{0, text.length()};
    if (options.scope)
        range = options.scope->clampedTo(text.length());
    if (range.length == 0)
        return {};
    // The literal search reads the snapshot window by window and never asks for it as one string.
    if (!options.regex)
        return findLiteralInSnapshot(text, query, options, range, limit, isCancelled);

    FindOutcome outcome;
    const auto regex = CompiledRegex::compileCached(query, options.caseSensitive, options.multiLine);
    if (!regex) {
        outcome.error = regex.error();
        return outcome;
    }
    RegexMatches matches(*regex, text, range, isCancelled);
    return collectRegexMatches(matches, limit, isCancelled,
                               [&](TextRange match) { return !options.wholeWord || isWholeWordIn(text, match); });
}

// All or nothing: after an error, a stop or an exceeded limit the list is empty, so a caller
// cannot apply only some of the replacements.
SearchEngine::ReplacementList SearchEngine::replacements(QStringView text, QStringView query,
                                                        const FindOptions& options, QStringView replacementTemplate,
                                                        bool preserveCase, qsizetype limit,
                                                        const std::function<bool()>& isCancelled)
{
    ReplacementList result;
    const auto range = searchRange(text, query, options);
    if (!range)
        return result;
    auto& items = result.items;
    bool overLimit = false;
    if (options.regex) {
        const auto regex = CompiledRegex::compileCached(query, options.caseSensitive, options.multiLine);
        if (!regex) {
            result.error = regex.error();
            return result;
        }
        const int groupCount = regex->groupCount();
        RegexMatches matches(*regex, text, *range, isCancelled);
        while (matches.next()) {
            const TextRange match = matches.range();
            if (match.length == 0)
                continue;
            if (options.wholeWord && !isWholeWord(match, text))
                continue;
            // Reached only by a match beyond the limit; a list of exactly `limit` items is still
            // valid.
            if (qsizetype(items.size()) >= limit) {
                overLimit = true;
                break;
            }
            // A group that took no part in the match has a negative location and inserts nothing.
            // The others are views into `text`, copied as the template is expanded.
            QString replacement = expandReplacementTemplate(replacementTemplate, groupCount, [&](int number) {
                const TextRange group = matches.group(number);
                return group.location < 0 ? QStringView() : text.mid(group.location, group.length);
            });
            // Applied to the expanded text, so the case of inserted groups changes as well.
            if (preserveCase)
                replacement = applyingCase(replacement, text.mid(match.location, match.length));
            items.push_back(Replacement{match, std::move(replacement)});
        }
        // Ending early looks like running out of matches in the loop above, so it is asked about
        // here, before the incomplete list could be returned.
        if (matches.stoppedByCancellation() || matches.stoppedByTimeLimit()) {
            items.clear();
            result.cancelled = matches.stoppedByCancellation();
            if (matches.stoppedByTimeLimit())
                result.error = RegexMatches::runawayMessage();
            return result;
        }
    } else {
        // In a literal search the template is inserted as written: "$1" and a backslash have no
        // special meaning.
        const FindOutcome found = find(text, query, options, limit, isCancelled);
        if (found.cancelled) {
            result.cancelled = true;
            return result;
        }
        overLimit = found.truncated;
        if (!overLimit) {
            const QString asWritten = replacementTemplate.toString();
            items.reserve(found.ranges.size());
            for (const TextRange match : found.ranges) {
                items.push_back(Replacement{match, preserveCase
                                                       ? applyingCase(asWritten, text.mid(match.location, match.length))
                                                       : asWritten});
            }
        }
    }
    if (overLimit) {
        items.clear();
        result.error = overLimitMessage(limit);
        return result;
    }
    // replaceAll() copies the text between neighbouring items and needs them in ascending order.
    std::stable_sort(items.begin(), items.end(),
                     [](const Replacement& a, const Replacement& b) { return a.range.location < b.range.location; });
    return result;
}

SearchEngine::ReplaceAllResult SearchEngine::replaceAll(QStringView text, QStringView query, const FindOptions& options,
                                                        QStringView replacementTemplate, bool preserveCase,
                                                        qsizetype limit, const std::function<bool()>& isCancelled)
{
    if (query.isEmpty())
        return {};
    ReplacementList list = replacements(text, query, options, replacementTemplate, preserveCase, limit, isCancelled);
    // Error and stop give no text at all, while a search without matches below gives the unchanged
    // text and a count of 0. A caller can tell them apart by that.
    if (list.error)
        return ReplaceAllResult{std::nullopt, 0, list.error};
    if (list.cancelled)
        return ReplaceAllResult{std::nullopt, 0, std::nullopt, true};
    if (list.items.empty())
        return ReplaceAllResult{text.toString(), 0, std::nullopt};

    // Built front to back from the untouched source: the same result as replacing
    // from the last match to the first, without moving the tail once per match.
    QString out;
    // The change in length over all items: three matches of 2 units replaced by 5 units each add
    // 9. It is negative when the text shrinks, and then the source's size is reserved.
    qsizetype grow = 0;
    for (const Replacement& item : list.items)
        grow += item.text.size() - item.range.length;
    out.reserve(text.size() + std::max<qsizetype>(grow, 0));
    // How far the source has been used up. Replacing "-" by "--" in "a-b" adds "a", then "--",
    // moves this to 2, and the tail adds "b".
    qsizetype copied = 0;
    for (const Replacement& item : list.items) {
        out += text.mid(copied, item.range.location - copied);
        out += item.text;
        copied = item.range.end();
    }
    out += text.mid(copied);
    return ReplaceAllResult{std::move(out), qsizetype(list.items.size()), std::nullopt};
}

// Carries the case pattern of the match over to the replacement. With "bar" as the replacement,
// "FOO" gives "BAR", "foo" gives "bar" and "Foo" gives "Bar"; a mixed pattern such as "fOo" leaves
// it as written. Only letters are compared, so "FOO-1" counts as upper case.
QString SearchEngine::applyingCase(const QString& replacement, QStringView matched)
{
    const QString matchedText = matched.toString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, matchedText);
    QString letters;
    QString firstLetter;
    for (qsizetype start = 0; start < matchedText.size();) {
        const QString grapheme = graphemeAt(matchedText, start, finder);
        // An empty piece would not advance `start`, and the loop would never end.
        if (grapheme.isEmpty())
            break;
        // The first code point decides for the whole grapheme. A surrogate pair is joined first,
        // because half of one is not a letter.
        if (QChar::isLetter(grapheme.at(0).isHighSurrogate() && grapheme.size() > 1
                                ? QChar::surrogateToUcs4(grapheme.at(0), grapheme.at(1))
                                : grapheme.at(0).unicode())) {
            if (letters.isEmpty())
                firstLetter = grapheme;
            letters += grapheme;
        }
        start += grapheme.size();
    }
    if (letters.isEmpty())
        return replacement;
    // Tested before the capitalized pattern, so a match of the single letter "A" turns "bar" into
    // "BAR", not "Bar".
    if (letters == letters.toUpper())
        return replacement.toUpper();
    if (letters == letters.toLower())
        return replacement.toLower();
    const QString rest = letters.mid(firstLetter.size());
    // The second comparison leaves out letters without case, which equal their own upper-case
    // form.
    const bool firstIsUpper = firstLetter == firstLetter.toUpper() && firstLetter != firstLetter.toLower();
    if (firstIsUpper && rest == rest.toLower()) {
        if (replacement.isEmpty())
            return replacement;
        // Cuts off a whole grapheme, so a base letter and its combining marks stay together. What
        // follows keeps its case: "barBaz" becomes "BarBaz".
        QTextBoundaryFinder replacementFinder(QTextBoundaryFinder::Grapheme, replacement);
        const QString head = graphemeAt(replacement, 0, replacementFinder);
        return head.toUpper() + replacement.mid(head.size());
    }
    return replacement;
}

std::vector<SearchResultRow> SearchEngine::rows(const FindOutcome& outcome, QStringView text, qsizetype limit)
{
    std::vector<SearchResultRow> result;
    if (limit <= 0)
        return result;
    const LineIndex index(text);
    const qsizetype count = std::min<qsizetype>(limit, qsizetype(outcome.ranges.size()));
    result.reserve(std::size_t(count));
    for (qsizetype i = 0; i < count; ++i) {
        const TextRange range = outcome.ranges[std::size_t(i)];
        // A range that does not fit the text is skipped, as indexing with it would read outside.
        // The result can therefore be shorter than `count`.
        if (range.location < 0 || range.length < 0 || range.end() > text.size())
            continue;
        const qsizetype line = index.line(range.location);
        const qsizetype start = index.lineStarts[std::size_t(line)];
        qsizetype end = index.lineEnd(line);
        // Takes the line break off the shown text. For "ab", CR, LF from 0 to 4 the end moves to 3
        // and then to 2; the check after this block handles a line that ends in a CR alone.
        if (end > start && text[end - 1] == u'\n') {
            --end;
            if (end > start && text[end - 1] == u'\r')
                --end;
        }
        if (end > start && text[end - 1] == u'\r')
            --end;
        const qsizetype offset = range.location - start;
        const qsizetype lineLength = end - start;
        // Keeps the highlight on the shown line: a match of 20 units at offset 7 of a 10-unit line
        // is marked for 3. One that starts on the line break itself would come out negative and
        // gets 0.
        const qsizetype inLine = std::max<qsizetype>(0, std::min(range.length, lineLength - offset));
        // The line and column are counted from 1 for display, the column in UTF-16 units, while
        // the highlight range is counted from 0 within the line's text.
        result.push_back(SearchResultRow{range, line + 1, offset + 1, text.mid(start, lineLength).toString(),
                                         TextRange{offset, inLine}});
    }
    return result;
}

std::vector<SearchResultRow> SearchEngine::rows(const FindOutcome& outcome, const Platform::TextSnapshot& text,
                                                qsizetype limit)
{
    std::vector<SearchResultRow> result;
    if (limit <= 0)
        return result;
    const qsizetype count = std::min<qsizetype>(limit, qsizetype(outcome.ranges.size()));
    result.reserve(std::size_t(count));
    qsizetype cachedLine = -1;
    QString lineText;
    TextRange content;
    for (qsizetype i = 0; i < count; ++i) {
        const TextRange range = outcome.ranges[std::size_t(i)];
        if (range.location < 0 || range.length < 0 || range.end() > text.length())
            continue;
        const qsizetype line = text.lineForOffset(range.location);
        // Several matches on one line share one copy of its text. Only the last line is
        // remembered, which is enough because find() returns matches in ascending order.
        if (line != cachedLine) {
            cachedLine = line;
            content = text.lineContentRange(line);
            lineText = text.substring(content);
            // Text inside a document has LF line ends; a stray CR still ends the line's text.
            if (lineText.endsWith(u'\r'))
                lineText.chop(1);
        }
        const qsizetype offset = range.location - content.location;
        // Measured against `lineText`, which may have lost a CR; `content` keeps its full length
        // and is used only for its start.
        const qsizetype inLine = std::max<qsizetype>(0, std::min(range.length, lineText.size() - offset));
        result.push_back(SearchResultRow{range, line + 1, offset + 1, lineText, TextRange{offset, inLine}});
    }
    return result;
}
