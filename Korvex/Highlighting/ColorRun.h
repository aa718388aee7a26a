#pragma once

#include <Platform/Text/Storage/TextRange.h>

#include <QColor>

#include <vector>

// One foreground colour over a span of UTF-16 units. Highlighters return runs
// in paint order: a later run over the same characters wins.
struct ColorRun {
    Platform::TextRange range;
    QColor color;

    friend bool operator==(const ColorRun&, const ColorRun&) = default;
};

using ColorRuns = std::vector<ColorRun>;
