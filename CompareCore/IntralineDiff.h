#pragma once

#include "DiffResult.h"

#include <QStringView>

#include <vector>

// The changed stretches inside one replaced line pair. Both lines are cut into
// word, whitespace and single-character tokens, the token sequences are diffed,
// and each side's unmatched tokens become merged spans. Stateless.
namespace IntralineDiff {

// A line with more tokens than this gets no spans, which keeps the token diff
// within the exact table's cell limit.
inline constexpr qsizetype maxTokens = 2000;

// The spans of row `rowIndex`: none when the lines are canonically equal, when
// either is longer than `maxLength` UTF-16 units, when either has more than
// `maxTokens` tokens, or when neither has any. Left spans first, then right
// spans, each in line order. Changed tokens closer than two units apart merge
// into one span, so two changed words around one space are one span.
std::vector<IntralineSpan> spans(QStringView left, QStringView right, qsizetype rowIndex, qint64 maxLength);

} // namespace IntralineDiff
