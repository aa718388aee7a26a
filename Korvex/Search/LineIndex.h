#pragma once

#include <QStringView>

#include <vector>

// The line starts of one text, to turn match offsets into lines and columns. Only
// "\n" ends a line (a "\r" belongs to its line); a text ending with "\n" has a last,
// empty line starting at its length. Valid only for the text it was built from.
struct LineIndex {
    std::vector<qsizetype> lineStarts{0};
    qsizetype length = 0;

    LineIndex() = default;
    explicit LineIndex(QStringView text);

    // The 0-based line holding an offset, clamped to 0 ... length first.
    qsizetype line(qsizetype containing) const;
    // Where a line's text ends, its "\n" included (the next start, or length).
    qsizetype lineEnd(qsizetype line) const;
};
