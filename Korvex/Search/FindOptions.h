#pragma once

#include <Platform/Text/Storage/TextRange.h>

#include <optional>

// What one search of one text looks for. The four flags are independent; a search
// that is not a regular expression ignores multiLine.
struct FindOptions {
    bool caseSensitive = false;
    bool regex = false;
    // Keep only matches not glued to a word unit on either side (SearchEngine::isWholeWord).
    bool wholeWord = false;
    // Regular expressions only: "." matches line breaks, "^" and "$" match at every line.
    bool multiLine = false;
    // When present only matches inside this range count; it also bounds anchors.
    std::optional<Platform::TextRange> scope;
};
