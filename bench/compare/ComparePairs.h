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

// With `nonASCII` the comments and string literals hold Latin, Greek, CJK and
// emoji text as well.
ComparePair makeComparePair(const QString& name, int lineCount, quint32 randomStart, bool nonASCII = false);

// The three pairs the comparison with other tools uses: 2,000, 20,000 and
// 200,000 lines.
std::vector<ComparePair> standardComparePairs();

// The 200,000-line pair with non-ASCII text in every function
// ("utf8-lines-200000"), for the compare window's own path.
ComparePair utf8ComparePair();
