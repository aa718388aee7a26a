#pragma once

#include <Platform/Text/Storage/TextRange.h>

#include <QString>

#include <optional>

namespace Platform {
class TextStorage;
}

// Deleting and moving the lines under a selection, as one replacement and the
// caret to put afterwards. Pure: reads the storage, changes nothing.
namespace LineMoves {

struct Edit {
    Platform::TextRange range;
    QString replacement;
    Platform::TextRange selection; // in the text after the edit
};

// Removes the selection's lines. The last line of a text without a final LF
// takes the LF before it along, so that the line above becomes the last one,
// also without one.
// None on the empty last line of a text.
std::optional<Edit> deleteLines(const Platform::TextStorage& storage, Platform::TextRange selection);

// Swaps the selection's lines with the line above (`up`) or below. None at the
// first line going up and at the last line going down. When the last line of a
// text without a final LF takes part, an LF goes between the two and the text
// still ends without one. The selection travels with the moved lines, so that
// a second move or a key typed acts on the same text.
std::optional<Edit> moveLines(const Platform::TextStorage& storage, Platform::TextRange selection, bool up);

} // namespace LineMoves
