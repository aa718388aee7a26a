#pragma once

#include <Platform/Text/Storage/TextRange.h>

#include <QString>

#include <optional>
#include <vector>

// What one search of one text found. The engine sets at most one of error,
// truncated and cancelled, because a search ends at the first of these events;
// a caller may still mark an outcome cancelled afterwards.
struct FindOutcome {
    // Ascending, never overlapping, each at least one unit long.
    std::vector<Platform::TextRange> ranges;
    // When the regular expression does not compile or runs away; ranges is then empty.
    std::optional<QString> error;
    // More matches than the limit: ranges holds exactly the first limit ones.
    bool truncated = false;
    // Stopped by the cancellation test: ranges holds what was found before.
    bool cancelled = false;
};
