#include "TextDiffEngine.h"

#include "DiffNormalizer.h"
#include "IntralineDiff.h"
#include "KeyTable.h"
#include "Latin1Lines.h"
#include "LargeBuffers.h"
#include "SequenceDiff.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <thread>

namespace {

// One side's lines as the engine reads them: views of UTF-16 lines, or Latin-1
// lines, which are widened only where a line's text itself is needed.
struct Utf16Side {
    std::span<const QStringView> lines;

    std::size_t size() const { return lines.size(); }
    QStringView line(std::size_t index) const { return lines[index]; }
    QStringView text(std::size_t index, QString&) const { return lines[index]; }
};

struct Latin1Side {
    const Latin1Lines& lines;

    std::size_t size() const { return lines.size(); }
    QLatin1StringView line(std::size_t index) const { return lines[index]; }
    QStringView text(std::size_t index, QString& scratch) const
    {
        scratch = lines[index];
        return scratch;
    }
};

// The hash of each line's key, in the place its identifier will take.
template <typename Side>
void keyHashes(const Side& lines, const DiffOptions& options, std::span<std::int32_t> hashes)
{
    DiffNormalizer::KeyBuilder builder(options);
    for (std::size_t index = 0; index < lines.size(); ++index)
        hashes[index] = std::int32_t(KeyTable::hash(builder.key(lines.line(index))));
}

// Every distinct key gets an identifier (see KeyTable), so lines are compared
// as integers from here on. `ids` holds the lines' key
// hashes (see keyHashes) and gets their identifiers in their place; the slots
// of the hashes a small batch ahead are fetched first, so that the table's
// cache misses overlap. The side's lines are the table's sources from
// `firstSource` on.
void identify(std::span<std::int32_t> ids, qsizetype firstSource, KeyTable& table)
{
    constexpr std::size_t ahead = 16;
    for (std::size_t j = 0; j < std::min(ahead, ids.size()); ++j)
        table.prefetch(quint32(ids[j]));
    for (std::size_t j = 0; j < ids.size(); ++j) {
        if (j + ahead < ids.size())
            table.prefetch(quint32(ids[j + ahead]));
        ids[j] = std::int32_t(table.intern(quint32(ids[j]), firstSource + qsizetype(j)));
    }
}

// Whether two lines of both sides (left lines first, then right lines) have the
// same key. Two lines with the same text have the same key, which is most
// lines a lookup meets; only lines that differ are keyed, each with a builder
// of its own.
template <typename Side>
class SameLineKey {
public:
    SameLineKey(const Side& left, const Side& right, const DiffOptions& options)
        : m_left(left), m_right(right), m_knownBuilder(options), m_sourceBuilder(options)
    {
    }

    bool operator()(qsizetype known, qsizetype source)
    {
        const auto knownLine = line(known);
        const auto sourceLine = line(source);
        return knownLine == sourceLine || m_knownBuilder.key(knownLine) == m_sourceBuilder.key(sourceLine);
    }

private:
    auto line(qsizetype index) const
    {
        const auto leftCount = qsizetype(m_left.size());
        return index < leftCount ? m_left.line(std::size_t(index)) : m_right.line(std::size_t(index - leftCount));
    }

    const Side& m_left;
    const Side& m_right;
    DiffNormalizer::KeyBuilder m_knownBuilder;
    DiffNormalizer::KeyBuilder m_sourceBuilder;
};

// A table of both sides' line keys. It asks `sameKey` through a reference,
// which the table's function holds without an allocation of its own: a small
// block left between a long comparison's large buffers would keep their
// memory from joining when they are freed.
template <typename Side>
KeyTable lineTable(SameLineKey<Side>& sameKey, qsizetype expectedKeys)
{
    return KeyTable(expectedKeys, [&sameKey](qsizetype known, qsizetype source) { return sameKey(known, source); });
}

// Both sides' identifiers in one numbering: a key's identifier is the first
// line it was met in, left lines numbered before right lines. One table holds
// every key. While the left side is keyed and interned,
// another thread makes and hashes the right side's keys; the right side is
// then interned with those hashes. A second table for the right side
// would have cost as much memory as the first for nothing: with few edits
// almost every right key is already on the left.
// `parallelFrom`: the number of lines (both sides) from which the right side
// is keyed on a thread of its own.
template <typename Side>
void identifyBoth(const Side& left, const Side& right, const DiffOptions& options, std::span<std::int32_t> leftIds,
                  std::span<std::int32_t> rightIds, std::size_t parallelFrom)
{
    const auto rightFirst = qsizetype(left.size());
    const std::size_t lineCount = left.size() + right.size();
    SameLineKey<Side> sameKey(left, right, options);
    if (lineCount < parallelFrom) {
        // Short texts start small; the rest get the room most of their keys need at once.
        KeyTable table = lineTable(sameKey, lineCount < 8192 ? 512 : qsizetype(left.size()));
        keyHashes(left, options, leftIds);
        identify(leftIds, 0, table);
        keyHashes(right, options, rightIds);
        identify(rightIds, rightFirst, table);
        return;
    }
    KeyTable table = lineTable(sameKey, qsizetype(left.size()));
    {
        std::jthread other([&] { keyHashes(right, options, rightIds); });
        keyHashes(left, options, leftIds);
        identify(leftIds, 0, table);
    }
    identify(rightIds, rightFirst, table);
}

// The right line each left line is matched to, -1 for none: all the rows need
// of an edit script, since every line between two matches is removed or added.
// Four bytes per left line instead of a twelve-byte step per line.
class MatchSink final : public SequenceDiff::EditSink {
public:
    explicit MatchSink(std::size_t leftCount) { LargeBuffers::reserveFilled(m_partners, leftCount); }

    void equal(qsizetype, qsizetype right) override { m_partners.push_back(std::int32_t(right)); }
    void deletions(qsizetype from, qsizetype to) override
    {
        m_partners.insert(m_partners.end(), std::size_t(to - from), -1);
    }
    void insertions(qsizetype, qsizetype) override {}

    const std::vector<std::int32_t>& partners() const { return m_partners; }

private:
    std::vector<std::int32_t> m_partners;  // by left line, filled in order
};

// The rows of the matches: a run of removed and added lines between two
// matches is paired from the top into replace rows, then the surplus becomes
// delete or insert rows. Counted first, so that the rows are allocated once,
// at their size.
std::vector<DiffRow> makeRows(const std::vector<std::int32_t>& partners, qsizetype rightCount)
{
    const auto forEachRun = [&](auto&& run, auto&& match) {
        qsizetype left = 0;
        qsizetype right = 0;
        for (qsizetype l = 0; l <= qsizetype(partners.size()); ++l) {
            const bool last = l == qsizetype(partners.size());
            if (!last && partners[std::size_t(l)] < 0)
                continue;
            const qsizetype r = last ? rightCount : partners[std::size_t(l)];
            run(left, l, right, r);
            if (last)
                break;
            match(l, r);
            left = l + 1;
            right = r + 1;
        }
    };
    std::size_t count = 0;
    forEachRun([&](qsizetype leftFrom, qsizetype leftTo, qsizetype rightFrom,
                   qsizetype rightTo) { count += std::size_t(std::max(leftTo - leftFrom, rightTo - rightFrom)); },
               [&](qsizetype, qsizetype) { ++count; });
    std::vector<DiffRow> rows;
    LargeBuffers::reserveFilled(rows, count);
    forEachRun(
        [&](qsizetype leftFrom, qsizetype leftTo, qsizetype rightFrom, qsizetype rightTo) {
            const qsizetype paired = std::min(leftTo - leftFrom, rightTo - rightFrom);
            for (qsizetype t = 0; t < paired; ++t)
                rows.push_back(DiffRow{DiffKind::replace, leftFrom + t, rightFrom + t, std::nullopt});
            for (qsizetype l = leftFrom + paired; l < leftTo; ++l)
                rows.push_back(DiffRow{DiffKind::delete_, l, std::nullopt, std::nullopt});
            for (qsizetype r = rightFrom + paired; r < rightTo; ++r)
                rows.push_back(DiffRow{DiffKind::insert, std::nullopt, r, std::nullopt});
        },
        [&](qsizetype l, qsizetype r) { rows.push_back(DiffRow{DiffKind::equal, l, r, std::nullopt}); });
    return rows;
}

// The lines one side of a run covers. A run without lines on that side gets an
// empty range where its lines would go: at the next row's line on that side, or
// at the side's end when nothing follows.
IndexRange sideRange(const std::vector<DiffRow>& rows, std::size_t from, std::size_t to,
                     OptionalIndex DiffRow::*line, qsizetype sideEnd)
{
    std::optional<qsizetype> low;
    std::optional<qsizetype> high;
    for (std::size_t r = from; r < to; ++r) {
        if (const auto value = rows[r].*line) {
            low = low ? std::min(*low, *value) : *value;
            high = high ? std::max(*high, *value) : *value;
        }
    }
    if (low)
        return IndexRange{*low, *high + 1};
    for (std::size_t r = to; r < rows.size(); ++r) {
        if (const auto value = rows[r].*line)
            return IndexRange{*value, *value};
    }
    return IndexRange{sideEnd, sideEnd};
}

std::vector<DiffHunk> groupHunks(std::vector<DiffRow>& rows)
{
    qsizetype leftEnd = 0;
    qsizetype rightEnd = 0;
    for (const DiffRow& row : rows) {
        if (row.leftLine)
            leftEnd = std::max(leftEnd, *row.leftLine + 1);
        if (row.rightLine)
            rightEnd = std::max(rightEnd, *row.rightLine + 1);
    }
    std::vector<DiffHunk> hunks;
    std::size_t i = 0;
    while (i < rows.size()) {
        if (rows[i].kind == DiffKind::equal) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < rows.size() && rows[j].kind != DiffKind::equal)
            ++j;
        const IndexRange left = sideRange(rows, i, j, &DiffRow::leftLine, leftEnd);
        const IndexRange right = sideRange(rows, i, j, &DiffRow::rightLine, rightEnd);
        const DiffKind kind = !left.isEmpty() && !right.isEmpty() ? DiffKind::replace
                              : !left.isEmpty()                   ? DiffKind::delete_
                                                                  : DiffKind::insert;
        const qsizetype index = qsizetype(hunks.size());
        hunks.push_back(DiffHunk{index, kind, IndexRange{qsizetype(i), qsizetype(j)}, left, right});
        for (std::size_t r = i; r < j; ++r)
            rows[r].hunkIndex = index;
        i = j;
    }
    return hunks;
}

template <typename Side>
std::vector<IntralineSpan> makeIntraline(const std::vector<DiffRow>& rows, Side& leftLines, Side& rightLines,
                                         const DiffOptions& options)
{
    std::vector<IntralineSpan> spans;
    if (!options.intralineEnabled)
        return spans;
    qint64 remaining = TextDiffEngine::intralineBudget;
    QString leftScratch;
    QString rightScratch;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const DiffRow& row = rows[r];
        if (row.kind != DiffKind::replace || !row.leftLine || !row.rightLine)
            continue;
        if (*row.leftLine < 0 || std::size_t(*row.leftLine) >= leftLines.size() || *row.rightLine < 0
            || std::size_t(*row.rightLine) >= rightLines.size())
            continue;
        const QStringView left = leftLines.text(std::size_t(*row.leftLine), leftScratch);
        const QStringView right = rightLines.text(std::size_t(*row.rightLine), rightScratch);
        const qint64 cost = left.size() + right.size();
        if (cost > remaining)
            break;
        const std::vector<IntralineSpan> rowSpans =
            IntralineDiff::spans(left, right, qsizetype(r), options.maxIntralineLength);
        spans.insert(spans.end(), rowSpans.begin(), rowSpans.end());
        remaining -= cost;
    }
    return spans;
}

DiffStats makeStats(const std::vector<DiffRow>& rows)
{
    DiffStats stats;
    for (const DiffRow& row : rows) {
        switch (row.kind) {
        case DiffKind::equal: break;
        case DiffKind::delete_: ++stats.removals; break;
        case DiffKind::insert: ++stats.insertions; break;
        case DiffKind::replace: ++stats.changes; break;
        }
    }
    return stats;
}

// Both sides' identifiers in one allocation (left lines first), which a long
// comparison gets from the system and gives back when freed, before the rows
// are made.
template <typename Side>
std::vector<std::int32_t> identifiers(const Side& left, const Side& right, const DiffOptions& options,
                                      std::size_t parallelFrom)
{
    std::vector<std::int32_t> ids;
    LargeBuffers::reserveFilled(ids, left.size() + right.size());
    ids.resize(left.size() + right.size());
    identifyBoth(left, right, options, std::span(ids).first(left.size()), std::span(ids).subspan(left.size()),
                 parallelFrom);
    return ids;
}

// Takes the identifiers, which the search reorders, and frees them.
void matchIdentifiers(std::vector<std::int32_t> ids, std::size_t leftCount, MatchSink& matches)
{
    SequenceDiff::diff(std::span(ids).first(leftCount), std::span(ids).subspan(leftCount), matches);
}

// The result of the matches of `leftLines` (all of them in `matches`) with
// `rightLines`; the sides give only the texts of changed lines.
template <typename Side>
DiffResult rowsOfMatches(const MatchSink& matches, Side& leftLines, Side& rightLines, const DiffOptions& options)
{
    DiffResult result;
    result.rows = makeRows(matches.partners(), qsizetype(rightLines.size()));
    result.hunks = groupHunks(result.rows);
    result.intraline = makeIntraline(result.rows, leftLines, rightLines, options);
    result.stats = makeStats(result.rows);
    result.leftLineCount = qsizetype(leftLines.size());
    result.rightLineCount = qsizetype(rightLines.size());
    return result;
}

// UTF-16 lines are keyed on two threads sooner than Latin-1 ones: their keys
// cost more to make.
constexpr std::size_t utf16ParallelFrom = 8192;

DiffResult diffUtf16(Utf16Side leftLines, Utf16Side rightLines, const DiffOptions& options)
{
    MatchSink matches(leftLines.size());
    // The identifiers are freed before the rows are made: together they
    // were the peak of a long comparison's memory.
    matchIdentifiers(identifiers(leftLines, rightLines, options, utf16ParallelFrom), leftLines.size(), matches);
    return rowsOfMatches(matches, leftLines, rightLines, options);
}

} // namespace

DiffResult TextDiffEngine::diff(std::span<const QStringView> leftLines, std::span<const QStringView> rightLines,
                                const DiffOptions& options) const
{
    return diffUtf16(Utf16Side{leftLines}, Utf16Side{rightLines}, options);
}

DiffResult TextDiffEngine::diff(const QStringList& leftLines, const QStringList& rightLines,
                                const DiffOptions& options) const
{
    std::vector<QStringView> left;
    std::vector<QStringView> right;
    LargeBuffers::reserveLarge(left, std::size_t(leftLines.size()));
    LargeBuffers::reserveLarge(right, std::size_t(rightLines.size()));
    left.assign(leftLines.cbegin(), leftLines.cend());
    right.assign(rightLines.cbegin(), rightLines.cend());
    return diff(left, right, options);
}

DiffResult TextDiffEngine::diffTexts(const QString& left, const QString& right, const DiffOptions& options) const
{
    // Views into the texts: no line is copied. Texts with carriage returns are
    // folded to line feeds first, into copies that live as long as the views.
    const QString leftText = DiffNormalizer::withLineFeeds(left);
    const QString rightText = DiffNormalizer::withLineFeeds(right);
    return diff(DiffNormalizer::lineViews(leftText), DiffNormalizer::lineViews(rightText), options);
}

DiffResult TextDiffEngine::diffLatin1(QLatin1StringView left, QLatin1StringView right,
                                      const DiffOptions& options) const
{
    // The line starts are kept to the end, so that the changed spans read the
    // lines of replace rows directly: the rows and the matches take less
    // memory than the keying did, which stays the peak.
    Latin1Lines leftLines(left);
    Latin1Lines rightLines(right);
    MatchSink matches(leftLines.size());
    Latin1Side leftSide{leftLines};
    Latin1Side rightSide{rightLines};
    matchIdentifiers(identifiers(leftSide, rightSide, options, latin1ParallelFrom), leftLines.size(), matches);
    return rowsOfMatches(matches, leftSide, rightSide, options);
}
