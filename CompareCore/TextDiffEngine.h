#pragma once

#include "DiffOptions.h"
#include "DiffResult.h"

#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <span>

// The entry of the compare engine: two sides' lines in, aligned rows, hunks,
// changed spans and statistics out. An empty value without state; several calls
// may run at once on different threads.
struct TextDiffEngine {
    // Changed spans are computed for at most this many UTF-16 units (left plus
    // right line) per call; the first replace row that does not fit ends them.
    static constexpr qint64 intralineBudget = 5 * 1'048'576;
    // diffLatin1 keys the right side on a thread of its own from this many
    // lines (both sides) on; below it a thread costs more than it saves.
    static constexpr std::size_t latin1ParallelFrom = 100'000;

    // Lines are matched by their comparison keys (DiffNormalizer::comparisonKey).
    // A run of removed and added lines between two matches is paired from the
    // top into replace rows, then the surplus becomes delete or insert rows.
    DiffResult diff(const QStringList& leftLines, const QStringList& rightLines, const DiffOptions& options) const;
    DiffResult diff(std::span<const QStringView> leftLines, std::span<const QStringView> rightLines,
                    const DiffOptions& options) const;

    // Splits both texts as DiffNormalizer::splitLines does, without copying their lines.
    DiffResult diffTexts(const QString& left, const QString& right, const DiffOptions& options) const;
    // The same as diffTexts of the texts the Latin-1 bytes decode to, without
    // decoding them: only lines whose text is needed are widened. The bytes
    // must outlive the call.
    DiffResult diffLatin1(QLatin1StringView left, QLatin1StringView right, const DiffOptions& options) const;
};
