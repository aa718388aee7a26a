#include <CompareUI/CompareLineNumberView.h>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

class LineNumberViewTest : public ::testing::Test {
protected:
    LineNumberViewTest()
    {
        view.resize(CompareLineNumberView::columnWidth, 120);
        // Row 0 numbered with a background, row 1 a filler, row 2 numbered
        // with a background; one bar along all three.
        view.numbers = {1, std::nullopt, 2};
        view.backgrounds = {QColor(Qt::red), QColor(), QColor(Qt::blue)};
        view.hunkBars = {{IndexRange{0, 3}, QColor(Qt::green), false}};
    }

    QImage render() const
    {
        QImage image(view.size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        view.draw(painter, QRectF(QPointF(0, 0), QSizeF(view.size())));
        return image;
    }

    // Pixels of a row's number area that are not the given background.
    static int inkIn(const QImage& image, int row, const QColor& background)
    {
        int ink = 0;
        for (int y = 6 + 20 * row + 1; y < 6 + 20 * row + 19; ++y)
            for (int x = 8; x < CompareLineNumberView::columnWidth - 2; ++x)
                ink += image.pixelColor(x, y) != background;
        return ink;
    }

    CompareLineNumberView view;
    const CompareTheme theme = CompareTheme::light();
};

} // namespace

TEST_F(LineNumberViewTest, BackgroundsCoverTheBarAndFillerRowsShowIt)
{
    const QImage image = render();
    EXPECT_EQ(image.pixelColor(1, 16), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(1, 36), QColor(Qt::green));  // filler: the bar shows
    EXPECT_EQ(image.pixelColor(10, 36), theme.lineNumberBackground);
    EXPECT_EQ(image.pixelColor(1, 56), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(3, 36), theme.lineNumberBackground);  // bar is 3 wide
    EXPECT_EQ(image.pixelColor(45, 100), theme.separator);
    EXPECT_GT(inkIn(image, 0, Qt::red), 0);
    EXPECT_EQ(inkIn(image, 1, theme.lineNumberBackground), 0);  // no number on a filler row
    EXPECT_GT(inkIn(image, 2, Qt::blue), 0);
}

TEST_F(LineNumberViewTest, BarsOnTheRightEdgeAndWiderWhenCurrent)
{
    view.barAtLeft = false;
    QImage image = render();
    EXPECT_EQ(image.pixelColor(43, 36), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(42, 36), theme.lineNumberBackground);
    EXPECT_EQ(image.pixelColor(1, 36), theme.lineNumberBackground);

    view.hunkBars.front().current = true;
    image = render();
    EXPECT_EQ(image.pixelColor(42, 36), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(41, 36), theme.lineNumberBackground);
}

TEST_F(LineNumberViewTest, OnlyRowsWithNumbersAreDrawn)
{
    view.numbers = {1};
    view.hunkBars.clear();
    QImage image = render();
    EXPECT_EQ(image.pixelColor(10, 16), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(10, 56), theme.lineNumberBackground);  // a background without a row

    view.numbers.clear();
    image = render();
    EXPECT_EQ(image.pixelColor(10, 16), theme.lineNumberBackground);
}

TEST_F(LineNumberViewTest, ScrollingMovesEverythingUp)
{
    const QImage before = render();
    view.scrollOffset = 10;
    const QImage after = render();
    EXPECT_EQ(before.copy(0, 20, 46, 60), after.copy(0, 10, 46, 60));
    EXPECT_NE(before.copy(0, 10, 46, 60), after.copy(0, 10, 46, 60));
}
