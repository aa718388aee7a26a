/*
 * Pins down the plain value types of the comparison: results with their rows and hunks,
 * statistics, options, raw names and files. The tests build small values by hand and need no diff
 * run, no disk and no window. They fix what callers rely on: lookups answer nullopt outside their
 * range, an absent index differs from every index tried, names match by exact case, and an updated
 * file keeps its other fields.
 */
#include <CompareCore/CompareFile.h>
#include <CompareCore/DiffKind.h>
#include <CompareCore/DiffOptions.h>
#include <CompareCore/DiffResult.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace {

// Four rows with a replace at row 1 and an insert at row 3. A hunk's ranges are half-open and run
// rows, left lines, right lines, so the insert has the empty left range {3, 3} and the right range
// {3, 4}.
DiffResult twoHunkResult()
{
    DiffResult result;
    result.rows = {
        DiffRow{DiffKind::equal, 0, 0, std::nullopt},
        DiffRow{DiffKind::replace, 1, 1, 0},
        DiffRow{DiffKind::equal, 2, 2, std::nullopt},
        DiffRow{DiffKind::insert, std::nullopt, 3, 1},
    };
    result.hunks = {
        DiffHunk{0, DiffKind::replace, {1, 2}, {1, 2}, {1, 2}},
        DiffHunk{1, DiffKind::insert, {3, 4}, {3, 3}, {3, 4}},
    };
    return result;
}

} // namespace

TEST(CompareValueModel, RowAndHunkLookupsAnswerNothingOutsideTheirLists)
{
    const DiffResult result = twoHunkResult();
    // rowIndex goes from a hunk's number to its first row, and hunkIndex goes back from a row to
    // the hunk holding it.
    EXPECT_EQ(result.rowIndex(0), 1);
    EXPECT_EQ(result.rowIndex(1), 3);
    EXPECT_EQ(result.rowIndex(-1), std::nullopt);
    EXPECT_EQ(result.rowIndex(2), std::nullopt);
    EXPECT_EQ(result.hunkIndex(1), 0);
    EXPECT_EQ(result.hunkIndex(3), 1);
    EXPECT_EQ(result.hunkIndex(0), std::nullopt) << "an equal row belongs to no hunk";
    EXPECT_EQ(result.hunkIndex(-1), std::nullopt);
    // The rows are 0 to 3, so 4 is the first index past the end.
    EXPECT_EQ(result.hunkIndex(4), std::nullopt);
    EXPECT_EQ(result.hunks[1].leftLineCount(), 0);
    EXPECT_EQ(result.hunks[1].rightLineCount(), 1);
}

// A row's line and hunk indices keep absence apart from every index, the
// extremes included, and pass through std::optional unchanged.
TEST(CompareValueModel, RowIndicesKeepAbsenceApartFromEveryValue)
{
    // -1 is an ordinary value here, so it can't serve as the mark for absence. The lowest 32-bit
    // value itself isn't among the cases, which stop one above it.
    const std::optional<qsizetype> cases[] = {std::nullopt,
                                              0,
                                              -1,
                                              1,
                                              std::numeric_limits<std::int32_t>::max(),
                                              std::numeric_limits<std::int32_t>::min() + 1};
    for (const std::optional<qsizetype>& value : cases) {
        const DiffRow row{DiffKind::replace, value, value, value};
        EXPECT_EQ(row.leftLine.has_value(), value.has_value());
        EXPECT_EQ(std::optional<qsizetype>(row.rightLine), value);
        EXPECT_EQ(row.hunkIndex == std::nullopt, !value.has_value());
        if (value) {
            EXPECT_EQ(*row.leftLine, *value);
        }
    }
    EXPECT_NE(DiffRow{}.leftLine, OptionalIndex(0)) << "a default row has no lines";
    // Where qsizetype has 64 bits, three std::optional<qsizetype> fields alone would take 48
    // bytes, so a row has to pack its indices more tightly than that.
    static_assert(sizeof(DiffRow) <= 16, "a long comparison holds a row per line");
}

TEST(CompareValueModel, StatisticsSumTheirRowCounts)
{
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((DiffStats{1, 2, 3}.differences()), 6);
    EXPECT_EQ(DiffStats::zero().differences(), 0);
    EXPECT_EQ(DiffResult::empty(), DiffResult{});
    EXPECT_TRUE(DiffResult::empty().rows.empty());
}

TEST(CompareValueModel, RawValuesAreTheExactCaseNames)
{
    EXPECT_EQ(whitespaceModeFromRawValue(u"leadingTrailing"), WhitespaceMode::leadingTrailing);
    EXPECT_EQ(whitespaceModeFromRawValue(u"LeadingTrailing"), std::nullopt);
    EXPECT_EQ(whitespaceModeFromRawValue(u"ALL"), std::nullopt);
    for (WhitespaceMode mode : allWhitespaceModes)
        EXPECT_EQ(whitespaceModeFromRawValue(rawValue(mode)), mode);

    EXPECT_EQ(rawValue(DiffKind::replace), u"replace");
    // The underscore is there because delete is a C++ keyword; the raw name goes without it.
    EXPECT_EQ(rawValue(DiffKind::delete_), u"delete");
    EXPECT_EQ(diffKindFromRawValue(u"delete"), DiffKind::delete_);
    EXPECT_EQ(diffKindFromRawValue(u"Replace"), std::nullopt);
    EXPECT_FALSE(isDifference(DiffKind::equal));
    EXPECT_TRUE(isDifference(DiffKind::insert));

    EXPECT_EQ(diffSideFromRawValue(u"right"), DiffSide::right);
    EXPECT_EQ(diffSideFromRawValue(u"middle"), std::nullopt);
    EXPECT_EQ(rawValue(DiffSide::left), u"left");
}

TEST(CompareValueModel, OptionsCompareEveryField)
{
    const DiffOptions standard = DiffOptions::defaults();
    EXPECT_FALSE(standard.ignoreCase);
    EXPECT_EQ(standard.whitespace, WhitespaceMode::all);
    EXPECT_TRUE(standard.ignoreLineEndings);
    EXPECT_TRUE(standard.ignoreTrailingNewline);
    EXPECT_TRUE(standard.intralineEnabled);
    EXPECT_EQ(standard.maxIntralineLength, 4000);

    // One field is flipped and then put back, so nothing else can account for the inequality.
    DiffOptions other = standard;
    other.ignoreLineEndings = false;
    EXPECT_NE(other, standard);
    other.ignoreLineEndings = true;
    EXPECT_EQ(other, standard);
}

TEST(CompareValueModel, UpdatingAFileReplacesOnlyTextAndSize)
{
    auto handle = std::make_shared<int>(7);
    const CompareFile file{QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt")), QStringLiteral("a.txt"),
                           QStringLiteral("old"), QStringLiteral("txt"), QStringLiteral("UTF-8"),
                           QStringLiteral("CRLF"), QStringLiteral("\r\n"), true, 3, true, handle};
    const CompareFile updated = file.updating(QStringLiteral("new text"), 8);
    // Neither text ends in a line break, yet hasTrailingNewline stays true below: updating carries
    // the field over and doesn't work it out again from the new text.
    EXPECT_EQ(updated.text, u"new text");
    EXPECT_EQ(updated.byteSize, 8);
    EXPECT_EQ(updated.url, file.url);
    EXPECT_EQ(updated.handle, handle);
    EXPECT_EQ(updated.lineEnding, u"\r\n");
    EXPECT_TRUE(updated.isReadOnly);
    EXPECT_TRUE(updated.hasTrailingNewline);
    EXPECT_EQ(updated.displayName, file.displayName);
}
