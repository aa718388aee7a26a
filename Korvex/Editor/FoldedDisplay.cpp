#include "FoldedDisplay.h"

#include <Korvex/Appearance/Localization.h>

#include <algorithm>
#include <vector>

using Platform::TextRange;

namespace {

void sortByLocation(QList<TextRange>& ranges)
{
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const TextRange& a, const TextRange& b) { return a.location < b.location; });
}

qsizetype lineStart(QStringView text, qsizetype offset)
{
    const qsizetype feed = offset > 0 ? text.left(offset).lastIndexOf(u'\n') : -1;
    return feed + 1;
}

// The end of the line holding `offset`, after its line feed.
qsizetype lineEndIncludingFeed(QStringView text, qsizetype offset)
{
    const qsizetype feed = text.indexOf(u'\n', offset);
    return feed < 0 ? text.size() : feed + 1;
}

// The file's line number for every display line, from the offset its first
// unit stands for (the end of the file for an empty last line).
QList<qsizetype> fileLineNumbers(QStringView original, const FoldedDisplay& display)
{
    std::vector<qsizetype> originalLineStarts{0};
    for (qsizetype at = original.indexOf(u'\n'); at >= 0; at = original.indexOf(u'\n', at + 1))
        originalLineStarts.push_back(at + 1);
    const auto numberAt = [&](qsizetype offset) {
        return qsizetype(std::upper_bound(originalLineStarts.begin(), originalLineStarts.end(), offset)
                         - originalLineStarts.begin());
    };
    QList<qsizetype> numbers;
    for (qsizetype start = 0;;) {
        numbers.append(numberAt(start < display.displayToOriginal.size() ? display.displayToOriginal[start]
                                                                         : original.size()));
        const qsizetype feed = display.text.indexOf(u'\n', start);
        if (feed < 0)
            break;
        start = feed + 1;
    }
    return numbers;
}

} // namespace

qsizetype FoldedDisplay::hiddenLineCount(QStringView hidden)
{
    qsizetype lines = hidden.count(u'\n') + 1;
    if (hidden.endsWith(u'\n'))
        --lines;
    return std::max<qsizetype>(lines, 1);
}

QString FoldedDisplay::placeholderText(QStringView hidden)
{
    return Localization::format(QStringLiteral("\u2026  [已折疊 %d 行]"), {QVariant::fromValue(hiddenLineCount(hidden))});
}

FoldedDisplay FoldedDisplay::build(const QString& original, QList<TextRange> ranges, qsizetype caretOriginal)
{
    sortByLocation(ranges);
    FoldedDisplay display;
    display.text.reserve(original.size());
    display.displayToOriginal.reserve(original.size());
    const auto appendOriginal = [&](qsizetype from, qsizetype to) {
        display.text += QStringView(original).mid(from, to - from);
        for (qsizetype offset = from; offset < to; ++offset)
            display.displayToOriginal.append(offset);
    };
    std::vector<qsizetype> afterPlaceholders; // per applied fold
    qsizetype cursor = 0;
    for (const TextRange& range : ranges) {
        if (range.length <= 0 || range.location < cursor || range.end() > original.size())
            continue;
        appendOriginal(cursor, range.location);
        const QStringView hidden = QStringView(original).mid(range.location, range.length);
        // A fold that ends at the end of a line (a block up to its closing brace)
        // leaves that line's own feed to end the placeholder; another would show
        // a blank line that the file does not have.
        const bool lineEndFollows = !hidden.endsWith(u'\n')
            && (range.end() == original.size() || original.at(range.end()) == u'\n');
        const QString line = placeholderText(hidden) + (lineEndFollows ? QString() : QStringLiteral("\n"));
        display.text += line;
        // The placeholder's first unit stands for the fold's start, the rest for
        // the end of its last hidden line: a key typed after moving along the
        // placeholder lands where the block ends, as the caret showed it.
        const qsizetype hiddenEnd = hidden.endsWith(u'\n') ? range.end() - 1 : range.end();
        display.displayToOriginal.append(range.location);
        display.displayToOriginal.insert(display.displayToOriginal.size(), line.size() - 1, hiddenEnd);
        display.applied.append(range);
        afterPlaceholders.push_back(display.text.size());
        cursor = range.end();
    }
    appendOriginal(cursor, original.size());
    const qsizetype caret = std::clamp<qsizetype>(caretOriginal, 0, original.size());
    const auto found = std::lower_bound(display.displayToOriginal.cbegin(), display.displayToOriginal.cend(), caret);
    display.caret = found - display.displayToOriginal.cbegin();
    // A caret inside a hidden range lands right after its placeholder.
    for (qsizetype fold = 0; fold < display.applied.size(); ++fold)
        if (display.applied[fold].location < caret && caret < display.applied[fold].end())
            display.caret = afterPlaceholders[fold];
    display.lineNumbers = fileLineNumbers(original, display);
    return display;
}

qsizetype FoldedDisplay::originalOffset(qsizetype displayOffset, qsizetype originalLength) const
{
    if (displayToOriginal.isEmpty())
        return std::min(originalLength, std::max<qsizetype>(displayOffset, 0));
    return displayToOriginal[std::clamp<qsizetype>(displayOffset, 0, displayToOriginal.size() - 1)];
}

std::optional<TextRange> FoldBlockChoice::choose() const
{
    std::optional<TextRange> block;
    if (!foldsActive && !selection.isEmpty()) {
        // The whole lines the selection touches, with the last one's line feed.
        const qsizetype start = lineStart(source, std::min(selection.location, source.size()));
        const qsizetype lastUnit = std::clamp<qsizetype>(selection.end() - 1, 0, source.size());
        block = TextRange::fromBounds(start, lineEndIncludingFeed(source, lastUnit));
    } else {
        std::optional<TextRange> best;
        for (const TextRange& candidate : candidates)
            if (candidate.location <= caret && caret < candidate.end() && bodyOf(candidate)
                && (!best || candidate.length < best->length))
                best = candidate;
        block = best ? bodyOf(*best) : braceBlock();
    }
    if (!block || block->length <= 0)
        return std::nullopt;
    for (const TextRange& fold : folded)
        if (std::max(fold.location, block->location) < std::min(fold.end(), block->end()))
            return std::nullopt;
    return block;
}

std::optional<TextRange> FoldBlockChoice::bodyOf(TextRange candidate) const
{
    const qsizetype feed = source.mid(candidate.location, candidate.length).indexOf(u'\n');
    if (feed < 0)
        return std::nullopt;
    const qsizetype start = candidate.location + feed + 1;
    if (start >= candidate.end())
        return std::nullopt;
    return TextRange::fromBounds(start, candidate.end());
}

std::optional<TextRange> FoldBlockChoice::braceBlock() const
{
    const qsizetype start = lineStart(source, caret);
    const qsizetype end = lineEndIncludingFeed(source, caret);
    const qsizetype brace = source.mid(start, end - start).indexOf(u'{');
    if (brace < 0)
        return std::nullopt;
    int depth = 1;
    for (qsizetype offset = start + brace + 1; offset < source.size(); ++offset) {
        const QChar c = source[offset];
        if (c == u'{')
            ++depth;
        else if (c == u'}' && --depth == 0) {
            const qsizetype blockEnd = lineStart(source, offset);
            if (blockEnd <= end)
                return std::nullopt;
            return TextRange::fromBounds(end, blockEnd);
        }
    }
    return std::nullopt;
}
