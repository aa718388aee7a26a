#pragma once

#include <Platform/Text/Storage/TextRange.h>

#include <vector>

// The selections of an editor as plain values: the primary selection plus
// extra carets and extra selections, and the rules for editing them together.
// The view keeps the live ones as storage-owned moving positions and hands a
// MultiSelection to these rules.
class MultiSelection {
public:
    Platform::TextRange primary;
    std::vector<qsizetype> extraCursors;
    std::vector<Platform::TextRange> extraSelections;

    bool hasExtras() const { return !extraCursors.empty() || !extraSelections.empty(); }

    // The ranges one edit at every caret changes, highest first. Two ranges over
    // the same text would edit it twice: the primary selection wins, then the
    // higher range; a caret equal to another range is dropped.
    std::vector<Platform::TextRange> editRanges() const;

    // Extra carets in their one form: sorted, each once.
    static std::vector<qsizetype> mergedCursors(std::vector<qsizetype> cursors);
};
