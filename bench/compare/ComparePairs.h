#pragma once

#include <QString>

#include <vector>

// Pairs of source-like texts for timing the compare engine: functions with the
// usual repeated lines (braces, blank lines, returns), the right text the left
// one with edits scattered through it (changed, removed and added lines about
// every hundred lines). The same random start gives the same pair.
struct ComparePair {
    QString name;
    QString left;
    QString right;
};

ComparePair makeComparePair(const QString& name, int lineCount, quint32 randomStart);

// The three pairs the comparison with other tools uses: 2,000, 20,000 and
// 200,000 lines.
std::vector<ComparePair> standardComparePairs();
