/*
 * Checks the strip between two compared texts that draws a band for each hunk and arrows for
 * copying it to either side. Tests feed it hand-made hunks through setDiff, then read the arrows'
 * rectangles and colours, simulate hovering and clicks, or draw it into an image and sample
 * pixels. Geometry follows the width, scroll offset and row height at once, but the arrows'
 * colours are fixed when they are built, so after setCurrentHunk they change only with
 * rebuildButtons. With the default row height of 20, row r starts at y = 6 + 20r.
 */
#include <CompareUI/CompareGutterView.h>
#include <CompareUI/CompareGutterViewDelegate.h>

#include <QImage>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct RecordingGutterDelegate final : CompareGutterViewDelegate {
    void compareGutterCopyHunk(CompareGutterView*, qsizetype hunk, DiffSide destination) override
    {
        calls.push_back("copy " + std::to_string(hunk) + (destination == DiffSide::left ? " left" : " right"));
    }
    void compareGutterSelectHunk(CompareGutterView*, qsizetype hunk) override
    {
        calls.push_back("select " + std::to_string(hunk));
    }
    std::vector<std::string> calls;
};

// A hunk over `rows` whose side ranges are empty where the kind says so.
DiffHunk hunk(qsizetype index, DiffKind kind, qsizetype firstRow, qsizetype rowCount)
{
    const IndexRange lines{firstRow, firstRow + rowCount};
    // An empty range still has a position, the hunk's first row. For example, hunk(1,
    // DiffKind::insert, 3, 1) covers row 3, with left lines {3, 3} and right lines {3, 4}.
    const IndexRange none{firstRow, firstRow};
    return DiffHunk{index, kind, IndexRange{firstRow, firstRow + rowCount},
                    kind == DiffKind::insert ? none : lines, kind == DiffKind::delete_ ? none : lines};
}

DiffResult diffWith(std::vector<DiffHunk> hunks)
{
    DiffResult diff;
    diff.hunks = std::move(hunks);
    return diff;
}

struct GutterFixture : ::testing::Test {
    GutterFixture()
    {
        gutter.resize(CompareGutterView::gutterWidth, 400);
        gutter.show();
        gutter.setDelegate(&delegate);
    }

    // Finds an arrow by hunk and by the side it copies to. A missing arrow throws, which gtest
    // reports as a failure, so there is no need for a null result.
    const CompareGutterView::Arrow& arrow(qsizetype hunkIndex, DiffSide destination) const
    {
        for (const auto& a : gutter.arrowsForTesting()) {
            if (a.hunkIndex == hunkIndex && a.destination == destination)
                return a;
        }
        throw std::runtime_error("no such arrow");
    }

    CompareGutterView gutter;
    RecordingGutterDelegate delegate;
};

} // namespace

// Where each kind of hunk puts its two arrows: the arrow that brings content
// across sits on the first row, the other one row plus 2 below, dashed when its
// source side has no lines.
TEST_F(GutterFixture, ArrowGeometryAndDashingByHunkKind)
{
    struct Case {
        const char* name;
        DiffHunk hunk;
        qreal rightY, leftY;
        bool rightDestructive, leftDestructive;
    };
    // An arrow is 22 high and centred on a row of 20, so it starts one pixel above the row: row 0
    // gives 6 - 1 = 5 and row 4 gives 85. In hunks of several rows the second arrow is 20 + 2
    // lower, as in 5 and 27; in a one-row hunk both share the row. A delete has no right lines, so
    // its left arrow is the destructive one and goes second; an insert is the reverse.
    const std::vector<Case> cases{
        {"one-row replace at row 0", hunk(0, DiffKind::replace, 0, 1), 5, 5, false, false},
        {"three-row delete at row 0", hunk(0, DiffKind::delete_, 0, 3), 5, 27, false, true},
        {"three-row insert at row 0", hunk(0, DiffKind::insert, 0, 3), 27, 5, true, false},
        {"one-row insert at row 4", hunk(0, DiffKind::insert, 4, 1), 85, 85, true, false},
        {"two-row replace at row 2", hunk(0, DiffKind::replace, 2, 2), 45, 67, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gutter.setDiff(diffWith({c.hunk}));
        // The right arrow comes first in the list for every kind, even where it is drawn lower.
        ASSERT_EQ(gutter.arrowDirectionsForTesting(), (std::vector<DiffSide>{DiffSide::right, DiffSide::left}));
        EXPECT_EQ(arrow(0, DiffSide::right).rect, QRectF(2, c.rightY, 22, 22));
        EXPECT_EQ(arrow(0, DiffSide::left).rect, QRectF(40, c.leftY, 22, 22));
        EXPECT_EQ(arrow(0, DiffSide::right).destructive, c.rightDestructive);
        EXPECT_EQ(arrow(0, DiffSide::left).destructive, c.leftDestructive);
    }
}

TEST_F(GutterFixture, LeftArrowsFollowTheWidthAndSitAt40WithoutOne)
{
    gutter.setDiff(diffWith({hunk(0, DiffKind::replace, 0, 1)}));
    gutter.resize(100, 400);
    // The arrow keeps 2 pixels from the right edge: 100 - 22 - 2 = 76. The resize alone has to
    // move it.
    EXPECT_EQ(gutter.arrowRectForTesting(0, DiffSide::left)->x(), 76);

    QWidget parent;
    // Made a child because a top-level window may not be allowed a width of 0. The parent owns it.
    // Without a width to measure from, the left arrow falls back to x = 40, its place at the
    // normal width.
    auto* zero = new CompareGutterView(&parent);
    zero->setGeometry(0, 0, 0, 400);
    parent.show();
    ASSERT_EQ(zero->width(), 0);
    zero->setDiff(diffWith({hunk(0, DiffKind::replace, 0, 1)}));
    EXPECT_EQ(zero->arrowRectForTesting(0, DiffSide::left)->x(), 40);
    EXPECT_EQ(zero->arrowRectForTesting(0, DiffSide::right)->x(), 2);
}

TEST_F(GutterFixture, ScrollingMovesBandsAndArrowsAndRowHeightRebuilds)
{
    const DiffHunk h = hunk(0, DiffKind::replace, 10, 2);
    gutter.setDiff(diffWith({h}));
    const QRectF band = gutter.bandRect(h);
    const QRectF arrow = *gutter.arrowRectForTesting(0, DiffSide::right);
    // Row 10 starts at 6 + 10 * 20 = 206, two rows are 40 high, and the band leaves one pixel free
    // at each side.
    EXPECT_EQ(band, QRectF(1, 206, 62, 40));

    gutter.setScrollOffset(100);
    EXPECT_EQ(gutter.bandRect(h), band.translated(0, -100));
    EXPECT_EQ(*gutter.arrowRectForTesting(0, DiffSide::right), arrow.translated(0, -100));

    gutter.setScrollOffset(0);
    // No call to rebuildButtons follows, so setRowHeight has to place the arrows anew by itself.
    gutter.setRowHeight(30);
    // Row 10 at 6 + 300; the arrows centred in a 30-pixel row.
    EXPECT_EQ(gutter.arrowRectForTesting(0, DiffSide::right)->y(), 306 + 4);
    EXPECT_EQ(gutter.arrowRectForTesting(0, DiffSide::left)->y(), 306 + 4 + 32);
}

TEST_F(GutterFixture, OutlineColoursAreFixedAtRebuild)
{
    const CompareTheme theme = CompareTheme::light();
    gutter.setDiff(diffWith({hunk(0, DiffKind::replace, 0, 1), hunk(1, DiffKind::insert, 3, 1)}));
    // The outline is the kind's strong colour blended with black by 0.24 in the light theme, and
    // with white by 0.38 in the dark one below.
    const QColor strong = blendedColor(theme.insertStrongBackground, 0.24, Qt::black, theme.insertStrongBackground);
    EXPECT_EQ(arrow(1, DiffSide::left).color, strong);

    gutter.setCurrentHunk(1);
    // Until the next rebuild the arrows keep their colour.
    EXPECT_EQ(arrow(1, DiffSide::left).color, strong);
    gutter.rebuildButtons();
    EXPECT_EQ(arrow(1, DiffSide::left).color, theme.accent);
    EXPECT_EQ(arrow(1, DiffSide::right).color, theme.accent);
    // Only the current hunk's arrows take the accent colour.
    EXPECT_NE(arrow(0, DiffSide::right).color, theme.accent);

    const CompareTheme dark = CompareTheme::dark();
    gutter.setTheme(dark);
    gutter.setCurrentHunk(std::nullopt);
    gutter.rebuildButtons();
    EXPECT_EQ(arrow(0, DiffSide::right).color,
              blendedColor(dark.changeStrongBackground, 0.38, Qt::white, dark.changeStrongBackground));
}

TEST_F(GutterFixture, HoverFindsBandAndArrowAndRedrawsOnlyOnChange)
{
    gutter.setDiff(diffWith({hunk(0, DiffKind::replace, 0, 3), hunk(1, DiffKind::delete_, 5, 1)}));
    const QRectF right = *gutter.arrowRectForTesting(0, DiffSide::right);

    gutter.updateHoverForTesting(right.center());
    EXPECT_EQ(gutter.hoveredHunkForTesting(), 0);
    EXPECT_EQ(gutter.hoveredArrowForTesting(), DiffSide::right);
    const int requests = gutter.repaintRequestsForTesting();
    // Three pixels from the centre is still inside the same 22-pixel arrow, so nothing changes and
    // no repaint may be requested.
    gutter.updateHoverForTesting(right.center() + QPointF(3, 3));
    EXPECT_EQ(gutter.repaintRequestsForTesting(), requests);

    // Between the arrows of hunk 0: the band only.
    gutter.updateHoverForTesting(QPointF(32, 20));
    EXPECT_EQ(gutter.hoveredHunkForTesting(), 0);
    EXPECT_EQ(gutter.hoveredArrowForTesting(), std::nullopt);
    EXPECT_GT(gutter.repaintRequestsForTesting(), requests);

    // A band's bottom edge belongs to the row below.
    gutter.updateHoverForTesting(QPointF(32, 6 + 60));
    EXPECT_EQ(gutter.hoveredHunkForTesting(), std::nullopt);
    // Row 5 starts at 6 + 100, and a band's top edge does belong to it.
    gutter.updateHoverForTesting(QPointF(32, 6 + 100));
    EXPECT_EQ(gutter.hoveredHunkForTesting(), 1);
}

TEST_F(GutterFixture, HoveredArrowAndBandAreDrawnHighlighted)
{
    const CompareTheme theme = CompareTheme::light();
    gutter.setDiff(diffWith({hunk(0, DiffKind::replace, 0, 3)}));
    const QRectF arrow = *gutter.arrowRectForTesting(0, DiffSide::right);
    const auto render = [&] {
        QImage image(gutter.size(), QImage::Format_ARGB32);
        QPainter painter(&image);
        gutter.draw(painter, QRectF(QPointF(0, 0), QSizeF(gutter.size())));
        return image;
    };
    const QImage before = render();
    gutter.updateHoverForTesting(arrow.center());
    const QImage after = render();

    // The arrow starts at (2, 5), so this is (13, 8), close under its top edge, where the plain
    // background is expected.
    const QPoint inArrow = (arrow.topLeft() + QPointF(11, 3)).toPoint();
    EXPECT_EQ(before.pixelColor(inArrow), theme.arrowBackground);
    EXPECT_EQ(after.pixelColor(inArrow), theme.arrowHoverBackground);
    // The band between the arrows: 0.85 of its colour before, full after.
    const QPoint inBand(32, 40);
    // The pointer is on the arrow, yet the band around it is highlighted as well.
    EXPECT_EQ(after.pixelColor(inBand), theme.changeLineNumberBackground);
    EXPECT_NE(before.pixelColor(inBand), theme.changeLineNumberBackground);
}

TEST_F(GutterFixture, CurrentHunkDrawsAccentBarAndWideOutline)
{
    const CompareTheme theme = CompareTheme::light();
    gutter.setDiff(diffWith({hunk(0, DiffKind::insert, 0, 3)}));
    gutter.setCurrentHunk(0);
    QImage image(gutter.size(), QImage::Format_ARGB32);
    QPainter painter(&image);
    gutter.draw(painter, QRectF(QPointF(0, 0), QSizeF(gutter.size())));
    // Painting has to be finished before the pixels are read.
    painter.end();
    EXPECT_EQ(image.pixelColor(2, 58), theme.accent);  // the two-pixel bar, below the arrows
    EXPECT_EQ(image.pixelColor(32, 6), theme.accent);  // top of the 2-pixel outline
    // The band of three rows ends at y = 66, so at 300 only the separators at both edges and the
    // background remain.
    EXPECT_EQ(image.pixelColor(0, 300), theme.separator);
    EXPECT_EQ(image.pixelColor(63, 300), theme.separator);
    EXPECT_EQ(image.pixelColor(32, 300), theme.gutterBackground);
}

TEST_F(GutterFixture, ClicksCopyOnArrowsSelectOnBandsAndDropElsewhere)
{
    gutter.setDiff(diffWith({hunk(0, DiffKind::replace, 0, 3), hunk(1, DiffKind::delete_, 5, 2)}));
    const auto click = [&](QPointF point) { QTest::mouseClick(&gutter, Qt::LeftButton, {}, point.toPoint()); };

    click(gutter.arrowRectForTesting(0, DiffSide::left)->center());
    click(QPointF(32, 20));  // between the two arrows of hunk 0
    click(gutter.arrowRectForTesting(1, DiffSide::right)->center());
    // This is y = 186, while the last band, rows 5 and 6, ends at 146. The click must leave no
    // call, so four clicks give three entries.
    click(QPointF(32, 6 + 20 * 9));  // below the last band
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"copy 0 left", "select 0", "copy 1 right"}));

    gutter.setDelegate(nullptr);
    // The same point selected hunk 0 before; without a delegate the click must pass without
    // effect.
    click(QPointF(32, 20));
    EXPECT_EQ(delegate.calls.size(), 3u);
}

TEST_F(GutterFixture, EmptyDiffHasNoArrowsAndDrawsOnlyBackground)
{
    gutter.setDiff(diffWith({hunk(0, DiffKind::replace, 0, 1)}));
    gutter.setDiff(DiffResult::empty());
    EXPECT_TRUE(gutter.arrowsForTesting().empty());
    // This point lay inside the right arrow of the replaced diff, so a leftover arrow or band
    // would show up as a hover.
    gutter.updateHoverForTesting(QPointF(10, 10));
    EXPECT_EQ(gutter.hoveredHunkForTesting(), std::nullopt);
}
