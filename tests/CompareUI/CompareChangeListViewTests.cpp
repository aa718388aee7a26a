/*
 * Checks how the list of a comparison's changes labels, previews, selects, scrolls to and paints
 * its rows. The fixture loads two texts into documents, diffs their lines and gives the result and
 * both documents to the list; the tests then read the list back through its accessors, its view's
 * model or its pixels. Selection runs both ways: a click must reach onSelectHunk, while
 * setCurrentHunk and new results must change the selection without calling it. The two range tests
 * call static functions and need no widget.
 */
#include "ComparePaneFixture.h"

#include <CompareCore/CompareDocument.h>
#include <CompareUI/CompareChangeCell.h>
#include <CompareUI/CompareChangeListView.h>
#include <CompareUI/DefaultCompareLocalization.h>

#include <QLabel>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Two documents and their diff, as the owner hands them to the list.
struct ChangeListFixture : ::testing::Test {
    // Loads the documents first, because the diff works on views of their lines. Calling it again
    // replaces what the list shows, which lets a test check what survives an update.
    DiffResult compare(const QString& leftText, const QString& rightText)
    {
        left.load(compareFile(leftText));
        right.load(compareFile(rightText));
        const DiffResult diff = TextDiffEngine().diff(left.sourceLines().views(), right.sourceLines().views(), DiffOptions::defaults());
        list.update(diff, left, right);
        return diff;
    }

    // Clicks row `row` the way a user does.
    void click(int row)
    {
        // visualRect is in viewport coordinates, so the click goes to the viewport and not to the
        // view. The row must be laid out and in view for its centre to hit it.
        QListView* view = list.tableView();
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    }

    CompareDocument left;
    CompareDocument right;
    CompareChangeListView list;
    std::vector<qsizetype> reported;
};

const QString lines12 = QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n");

} // namespace

TEST(CompareChangeListRanges, LabelsPerSide)
{
    struct Case {
        IndexRange left, right;
        QString label;
    };
    // Ranges count from 0 and exclude their end, while labels count from 1 and include it: {2, 5}
    // becomes 3–5 and {6, 7} becomes 7–7. An empty range such as {9, 9} gives a dash for its side.
    const std::vector<Case> cases{
        {{2, 5}, {2, 4}, QStringLiteral("L3–5  ·  R3–4")},
        {{9, 9}, {9, 12}, QStringLiteral("—  ·  R10–12")},
        {{6, 7}, {7, 7}, QStringLiteral("L7–7  ·  —")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareChangeListView::rangeLabel(DiffHunk{0, DiffKind::replace, {}, c.left, c.right}), c.label);
}

TEST(CompareChangeListRanges, PreviewTrimsHorizontalSpaceOnly)
{
    EXPECT_EQ(CompareChangeListView::trimmedPreview(QStringLiteral(" \t\u00A0\u3000 x = 1 \t")), QStringLiteral("x = 1"));
    EXPECT_EQ(CompareChangeListView::trimmedPreview(QStringLiteral("   ")), QString());
    // U+2028 separates lines, so it has to stay, although QString::trimmed would remove it.
    EXPECT_EQ(CompareChangeListView::trimmedPreview(QStringLiteral("\u2028a\u2028")), QStringLiteral("\u2028a\u2028"));
}

TEST_F(ChangeListFixture, RowsDescribeEachHunk)
{
    // Left lines 3–5 deleted, right lines 10–12 inserted, one line changed.
    const QString leftText = QStringLiteral("a\nb\n  gone one\ngone two\ngone three\nc\nd\ne\nf\ng\nold\n");
    const QString rightText = QStringLiteral("a\nb\nc\nd\ne\nf\ng\nnew 1\n\tnew 2\nnew 3\n    \nnew\n");
    const DiffResult diff = compare(leftText, rightText);
    ASSERT_EQ(list.hunks().size(), diff.hunks.size());
    ASSERT_EQ(list.hunks().size(), 2u);
    const auto& english = DefaultCompareLocalization::shared();

    EXPECT_EQ(list.badgeText(0), QStringLiteral("#1  ") + english->compareString(QStringLiteral("移除項目")));
    EXPECT_EQ(list.rangeLabels()[0], QStringLiteral("L3–5  ·  —"));
    EXPECT_EQ(list.shownPreview(0), QStringLiteral("gone one"));
    // Replace of one line by four: the preview is the right side's first line.
    EXPECT_EQ(list.badgeText(1), QStringLiteral("#2  ") + english->compareString(QStringLiteral("修改項目")));
    EXPECT_EQ(list.rangeLabels()[1], QStringLiteral("L11–11  ·  R8–12"));
    EXPECT_EQ(list.shownPreview(1), QStringLiteral("new 1"));
    EXPECT_EQ(list.countLabel()->text(), QStringLiteral("2"));

    const QModelIndex first = list.tableView()->model()->index(0, 0);
    EXPECT_EQ(first.data(CompareChangeCell::RangesRole).toString(), QStringLiteral("L3–5  ·  —"));
    EXPECT_EQ(list.tableView()->visualRect(first).height(), CompareChangeCell::rowHeight);
}

TEST_F(ChangeListFixture, InsertAndBlankPreviews)
{
    compare(lines12.left(lines12.indexOf(QStringLiteral("10\n"))), lines12 + QStringLiteral("   \n"));
    ASSERT_EQ(list.hunks().size(), 1u);
    EXPECT_EQ(list.rangeLabels()[0], QStringLiteral("—  ·  R10–13"));
    EXPECT_EQ(list.shownPreview(0), QStringLiteral("10"));
    EXPECT_EQ(list.kindLabels()[0], DefaultCompareLocalization::shared()->compareString(QStringLiteral("新增項目")));

    compare(QStringLiteral("a\n"), QStringLiteral("a\n   \n"));
    EXPECT_EQ(list.previews()[0], QString());
    // Trimming a blank line leaves an empty preview, and a single space is shown in its place.
    EXPECT_EQ(list.shownPreview(0), QStringLiteral(" "));

    // The previews stay those of the last update when the documents change.
    DiffResult diff = TextDiffEngine().diff(left.sourceLines().views(), right.sourceLines().views(), DiffOptions::defaults());
    // Only the document changes and list.update is not called, so a list that read the document
    // again would now show "changed".
    right.load(compareFile(QStringLiteral("a\nchanged\n")));
    EXPECT_EQ(list.shownPreview(0), QStringLiteral(" "));
}

TEST_F(ChangeListFixture, UserSelectionIsReportedOwnSelectionIsNot)
{
    list.resize(260, 400);
    list.show();
    list.onSelectHunk = [this](qsizetype row) { reported.push_back(row); };
    compare(QStringLiteral("a\nb\nc\nd\ne\nf\ng\nh\n"), QStringLiteral("A\nb\nC\nd\nE\nf\nG\nh\n"));
    ASSERT_EQ(list.hunks().size(), 4u);

    click(3);
    EXPECT_EQ(reported, std::vector<qsizetype>{3});

    list.setCurrentHunk(2);
    EXPECT_EQ(list.selectedRow(), 2);
    // Both no index and 4, one past the last of the four rows, clear the selection.
    for (std::optional<qsizetype> none : {std::optional<qsizetype>(), std::optional<qsizetype>(4)}) {
        list.setCurrentHunk(none);
        EXPECT_EQ(list.selectedRow(), std::nullopt);
    }
    list.setCurrentHunk(1);
    // A new result keeps a selection still in range, silently.
    compare(QStringLiteral("a\nb\nc\nd\ne\nf\ng\nh\n"), QStringLiteral("A\nb\nC\nd\ne\nf\ng\nh\n"));
    EXPECT_EQ(list.selectedRow(), 1);
    // An empty result shows nothing and counts 0.
    compare(QStringLiteral("same\n"), QStringLiteral("same\n"));
    EXPECT_EQ(list.selectedRow(), std::nullopt);
    EXPECT_EQ(list.tableView()->model()->rowCount(), 0);
    EXPECT_EQ(list.countLabel()->text(), QStringLiteral("0"));
    // Still only the click on row 3: neither the setCurrentHunk calls nor the two later updates
    // were reported.
    EXPECT_EQ(reported, std::vector<qsizetype>{3});
}

TEST_F(ChangeListFixture, SetCurrentHunkScrollsTheRowIntoView)
{
    list.resize(260, 28 + 46 * 3);
    list.show();
    QStringList leftLines, rightLines;
    for (int i = 0; i < 40; ++i) {
        // The "same" lines keep neighbouring changes apart, so each pass of the loop adds one hunk
        // and the list gets 40 rows, too many for its height.
        leftLines << QStringLiteral("same %1").arg(i) << QStringLiteral("left %1").arg(i);
        rightLines << QStringLiteral("same %1").arg(i) << QStringLiteral("right %1").arg(i);
    }
    compare(leftLines.join(u'\n'), rightLines.join(u'\n'));
    ASSERT_EQ(list.hunks().size(), 40u);
    list.setCurrentHunk(30);
    QListView* view = list.tableView();
    const QRect row = view->visualRect(view->model()->index(30, 0));
    EXPECT_GE(row.top(), 0);
    EXPECT_LE(row.bottom(), view->viewport()->rect().bottom());
}

TEST_F(ChangeListFixture, TitleFollowsTheLocalizerAndColoursTheTheme)
{
    // Puts each key in angle brackets, so a text that came through this localizer can be told from
    // a default one.
    struct Upper final : CompareLocalizing {
        QString compareString(const QString& key) const override { return QStringLiteral("<") + key + u'>'; }
    };
    list.setLocalizer(std::make_shared<Upper>());
    EXPECT_EQ(list.titleLabel()->text(), QStringLiteral("<變更清單>"));
    compare(QStringLiteral("a\n"), QStringLiteral("b\n"));
    EXPECT_EQ(list.badgeText(0), QStringLiteral("#1  <修改項目>"));

    const CompareTheme dark = CompareTheme::dark();
    list.setTheme(dark);
    list.resize(200, 200);
    const QImage image = list.grab().toImage();
    // Column 0 is the list's left edge; the next point lies in the empty area below the single
    // row.
    EXPECT_EQ(image.pixelColor(0, 150), dark.separator);
    EXPECT_EQ(image.pixelColor(100, 150), dark.headerBackground);
    EXPECT_EQ(list.titleLabel()->palette().color(QPalette::WindowText), dark.textSecondary);
}
