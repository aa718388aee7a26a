#include "LineMoves.h"

#include <Platform/Text/Storage/TextStorage.h>

using Platform::TextRange;

namespace {

bool endsWithLineFeed(const QString& text)
{
    return text.endsWith(u'\n');
}

// `first` then `second`, where `first` comes from just above `second` and the
// text may end right after `second`: a missing LF between them is added and
// the one that ended the pair is dropped, so the pair keeps its final form.
QString joinedPair(QString first, const QString& second)
{
    if (endsWithLineFeed(first))
        return first + second;
    // `first` was the text's last line: it gives up its place to `second`'s LF.
    QString pair = first + u'\n' + second;
    if (endsWithLineFeed(pair))
        pair.chop(1);
    return pair;
}

// The selection moved along with its lines; their text keeps its offsets
// inside the block, whichever LF the move adds or drops at its end.
TextRange shifted(TextRange selection, qsizetype by)
{
    return TextRange{selection.location + by, selection.length};
}

} // namespace

std::optional<LineMoves::Edit> LineMoves::deleteLines(const Platform::TextStorage& storage, TextRange selection)
{
    TextRange range = storage.lineRangeForRange(selection);
    if (range.isEmpty())
        return std::nullopt;
    // Only a last line without a final LF takes the LF before it: a text that
    // ends with an LF keeps ending with one.
    if (range.location > 0 && range.end() == storage.length() && storage.characterAt(range.end() - 1) != u'\n'
        && storage.characterAt(range.location - 1) == u'\n')
        range = TextRange::fromBounds(range.location - 1, range.end());
    const qsizetype caret = std::min(range.location, storage.length() - range.length);
    return Edit{range, QString(), TextRange{caret, 0}};
}

std::optional<LineMoves::Edit> LineMoves::moveLines(const Platform::TextStorage& storage, TextRange selection, bool up)
{
    const TextRange block = storage.lineRangeForRange(selection);
    const QString blockText = storage.substring(block);
    if (up) {
        if (block.location == 0)
            return std::nullopt;
        const TextRange previous = storage.lineRange(storage.lineForOffset(block.location - 1));
        const QString previousText = storage.substring(previous);
        // The block, with the LF it needs before the line it passes.
        const QString moved = endsWithLineFeed(blockText) ? blockText : blockText + u'\n';
        QString replacement = moved + previousText;
        if (!endsWithLineFeed(blockText) && endsWithLineFeed(replacement))
            replacement.chop(1);
        const TextRange range = TextRange::fromBounds(previous.location, block.end());
        return Edit{range, replacement, shifted(selection, previous.location - block.location)};
    }
    if (block.end() >= storage.length())
        return std::nullopt;
    const TextRange next = storage.lineRange(storage.lineForOffset(block.end()));
    const QString nextText = storage.substring(next);
    const QString replacement = joinedPair(nextText, blockText);
    const qsizetype passed = endsWithLineFeed(nextText) ? nextText.size() : nextText.size() + 1;
    const TextRange range = TextRange::fromBounds(block.location, next.end());
    return Edit{range, replacement, shifted(selection, passed)};
}
