#pragma once

#include <Platform/Text/Storage/TextRange.h>

#include <QStringView>

#include <vector>

// Maximal runs of tab, space and no-break space: what the invisibles colour.
namespace WhitespaceRuns {

struct Run {
    Platform::TextRange range;
    bool containsTab = false;
    friend bool operator==(const Run&, const Run&) = default;
};

// Runs inside `scan` (clamped to the text).
std::vector<Run> inRange(QStringView text, Platform::TextRange scan);

} // namespace WhitespaceRuns
