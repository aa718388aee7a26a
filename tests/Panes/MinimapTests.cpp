#include "PanesFixture.h"

#include <Korvex/Editor/Minimap/EditorMinimapFeature.h>
#include <Korvex/Editor/Minimap/MinimapImageView.h>
#include <Korvex/Editor/Minimap/MinimapRenderer.h>

#include <QMouseEvent>

using MinimapRenderer::LineKind;

namespace {

const MinimapRenderer::Palette palette{qRgb(0, 0, 0),     qRgb(1, 1, 1),   qRgb(2, 2, 2), qRgb(3, 3, 3),
                                       qRgb(4, 4, 4), qRgb(5, 5, 5), qRgb(6, 6, 6)};

// The rows of the picture holding any stroke.
QList<int> drawnRows(const QImage& image)
{
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(0, 0, 0)) {
                rows.append(y);
                break;
            }
    return rows;
}

} // namespace

TEST(MinimapRenderer, ShortDocumentsTakeThreeRowsALine)
{
    QStringList lines;
    for (int i = 0; i < 10; ++i)
        lines.append(QStringLiteral("line"));
    const auto image = MinimapRenderer::render(lines.join(u'\n'), palette, QSizeF(92, 600));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(92, 600));
    EXPECT_EQ(drawnRows(*image), (QList<int>{0, 3, 6, 9, 12, 15, 18, 21, 24, 27}));
    EXPECT_FALSE(MinimapRenderer::render(QString(), palette, QSizeF(92, 600)));
}

TEST(MinimapRenderer, LongDocumentsShareRowsAndBlankLinesDrawNothing)
{
    QStringList lines;
    for (int i = 0; i < 1200; ++i)
        lines.append(i % 2 == 0 ? QStringLiteral("   ") : QStringLiteral("x"));
    const auto image = MinimapRenderer::render(lines.join(u'\n'), palette, QSizeF(92, 600));
    ASSERT_TRUE(image);
    // Step 0.5: the odd lines 1, 3, 5 ... land on rows 0, 1, 2 ...; the blank ones draw nothing.
    EXPECT_EQ(drawnRows(*image).size(), 600);
}

TEST(MinimapRenderer, ManyLinesToARowDrawOneStrokeNotASolidBlock)
{
    // Short lines and full-width lines alternating, a hundred to each row: each
    // row shows one line's stroke, not the union of them all.
    QStringList lines;
    for (int i = 0; i < 60'000; ++i)
        lines.append(i % 2 == 0 ? QStringLiteral("ab") : QString(100, u'x'));
    for (const bool bytes : {false, true}) {
        const QString text = lines.join(u'\n');
        const auto image = bytes ? MinimapRenderer::renderBytes(text.toUtf8(), palette, QSizeF(92, 600))
                                 : MinimapRenderer::renderLines(text, palette, QSizeF(92, 600));
        ASSERT_TRUE(image);
        int wideRows = 0;
        for (int y = 0; y < image->height(); ++y)
            wideRows += image->pixel(image->width() / 2, y) != qRgb(0, 0, 0);
        EXPECT_EQ(wideRows, 0) << (bytes ? "bytes" : "lines");
        EXPECT_EQ(drawnRows(*image).size(), 600) << (bytes ? "bytes" : "lines");
    }
}

TEST(MinimapRenderer, LinesThatAllReachTheEdgeKeepTheGapsBetweenTheirWords)
{
    // A log: every line longer than the picture is wide, hundreds to a row,
    // with a space after the date and the time in the same columns.
    QStringList lines;
    for (int i = 0; i < 60'000; ++i)
        lines.append(QStringLiteral("2026-12-01 00:00:%1.123 INFO  [worker-%2] request done id=%3 ms=%4 size=%5 port=%6 status=ok user=admin")
                         .arg(i % 60, 2, 10, QLatin1Char('0'))
                         .arg(i % 16)
                         .arg(i * 7919 % 100000)
                         .arg(i % 977)
                         .arg(i * 31 % 65536)
                         .arg(i % 9000 + 1000));
    const QString text = lines.join(u'\n');
    ASSERT_GT(lines.first().size(), 90);
    for (const bool bytes : {false, true}) {
        const auto image = bytes ? MinimapRenderer::renderBytes(text.toUtf8(), palette, QSizeF(92, 600))
                                 : MinimapRenderer::renderLines(text, palette, QSizeF(92, 600));
        ASSERT_TRUE(image);
        EXPECT_EQ(drawnRows(*image).size(), 600) << bytes;
        for (int y = 0; y < image->height(); ++y) {
            // "2026-12-01" fills columns 0 to 9, the space after it column 10.
            ASSERT_EQ(image->pixel(5, y), palette.number) << bytes << " row " << y;
            ASSERT_EQ(image->pixel(10, y), qRgb(0, 0, 0)) << bytes << " row " << y;
            ASSERT_EQ(image->pixel(11, y), palette.number) << bytes << " row " << y;
        }
    }
}

TEST(MinimapRenderer, StrokesFollowIndentAndWidthInBothRenderers)
{
    const QString line = QString(60, u' ') + QStringLiteral("abc");
    for (const bool bytes : {false, true}) {
        const auto image = bytes ? MinimapRenderer::renderBytes(line.toUtf8(), palette, QSizeF(92, 100))
                                 : MinimapRenderer::renderLines(line, palette, QSizeF(92, 100));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixel(45, 0), qRgb(0, 0, 0)) << bytes;
        EXPECT_EQ(image->pixel(46, 0), palette.plain) << bytes;  // 60 x 92 / 120
        EXPECT_EQ(image->pixel(48, 0), palette.plain) << bytes;  // 3 x 92 / 90 = 3 pixels
        EXPECT_EQ(image->pixel(49, 0), qRgb(0, 0, 0)) << bytes;
    }
}

TEST(MinimapRenderer, LinesAreColouredByAQuickGuess)
{
    const struct {
        const char* line;
        LineKind lines, bytes;
    } cases[] = {
        {"// note", LineKind::comment, LineKind::comment},
        {"/* block", LineKind::comment, LineKind::plain},
        {"# heading", LineKind::comment, LineKind::comment},
        {"<!-- x -->", LineKind::comment, LineKind::comment},
        {"s = \"text\"", LineKind::string, LineKind::string},
        {"return value", LineKind::keyword, LineKind::keyword},
        {"Return value", LineKind::keyword, LineKind::type},
        {"Widget w", LineKind::type, LineKind::type},
        {"x = 42", LineKind::number, LineKind::number},
        {"static int", LineKind::plain, LineKind::keyword},
        {"plain words", LineKind::plain, LineKind::plain},
    };
    for (const auto& c : cases) {
        const QByteArray bytes(c.line);
        EXPECT_EQ(MinimapRenderer::lineKind(QString::fromLatin1(c.line)), c.lines) << c.line;
        EXPECT_EQ(MinimapRenderer::byteLineKind(bytes.constData(), bytes.size()), c.bytes) << c.line;
    }
}

TEST(MinimapRenderer, TheByteRendererTakesOverAboveAMillionUnits)
{
    // "/* x" is a comment only for the line renderer: the colour tells which one drew.
    const QString exact = QStringLiteral("/* x\n") + QString(MinimapRenderer::lineRendererLimit - 5, u' ');
    ASSERT_EQ(exact.size(), MinimapRenderer::lineRendererLimit);
    EXPECT_EQ(MinimapRenderer::render(exact, palette, QSizeF(92, 100))->pixel(0, 0), palette.comment);
    EXPECT_EQ(MinimapRenderer::render(exact + u' ', palette, QSizeF(92, 100))->pixel(0, 0), palette.plain);
}

TEST(MinimapImageView, ClicksMapTopToStartAndBottomToEnd)
{
    EXPECT_DOUBLE_EQ(MinimapImageView::jumpRatio(0, 400), 0);
    EXPECT_DOUBLE_EQ(MinimapImageView::jumpRatio(100, 400), 0.25);
    EXPECT_DOUBLE_EQ(MinimapImageView::jumpRatio(500, 400), 1);
    EXPECT_DOUBLE_EQ(MinimapImageView::jumpRatio(-3, 0), 0);
}

class MinimapTest : public PanesTest {
protected:
    void SetUp() override
    {
        Platform::UserDefaults::standard().set(QStringLiteral("ShowMinimap"), true);
        PanesTest::SetUp();
        editor->setMinimapVisible(true);
        editor->layoutBareEditor(false);
    }
};

TEST_F(MinimapTest, AClickScrollsTheEditorThereAndTheIndicatorFollows)
{
    QStringList lines;
    for (int i = 0; i < 2000; ++i)
        lines.append(QStringLiteral("line %1").arg(i));
    openTabs({lines.join(u'\n')});
    editor->minimap().refresh();
    MinimapImageView& minimap = *editor->minimap().view();
    ASSERT_TRUE(minimap.isVisible());
    EXPECT_EQ(minimap.width(), 92);
    EXPECT_FALSE(minimap.image().isNull());
    EXPECT_EQ(minimap.image().size(), minimap.size());

    const double largest = editor->documentHeight() - view().height();
    ASSERT_GT(largest, 0);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(40, minimap.height() / 2.0), minimap.mapToGlobal(QPointF(40, minimap.height() / 2.0)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&minimap, &press);
    EXPECT_NEAR(editor->textScrollOffset(), largest / 2, 1);
    EXPECT_NEAR(minimap.viewportProgress, 0.5, 0.01);
    EXPECT_TRUE(minimap.viewportIndicator()->isVisible());

    QMouseEvent bottom(QEvent::MouseButtonPress, QPointF(40, minimap.height() - 1), minimap.mapToGlobal(QPointF(40, minimap.height() - 1)),
                       Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&minimap, &bottom);
    // Scrolled to the end: the indicator touches the bottom edge.
    EXPECT_NEAR(minimap.viewportIndicator()->geometry().bottom() + 1, minimap.height(), 1);
}

TEST_F(MinimapTest, AnEmptyDocumentHidesTheMinimapAndGivesItsWidthBack)
{
    openTabs({QString()});
    editor->minimap().refresh();
    EXPECT_FALSE(editor->minimap().canDisplay());
    EXPECT_FALSE(editor->minimap().view()->isVisible());
    const int wide = view().width();
    type(QStringLiteral("x"));
    editor->minimap().refresh();
    EXPECT_TRUE(editor->minimap().view()->isVisible());
    EXPECT_EQ(view().width(), wide - 92);
    // The whole document fits: no indicator.
    EXPECT_FALSE(editor->minimap().view()->viewportIndicator()->isVisible());
}

TEST_F(MinimapTest, ALongTextIsDrawnOffTheInterfaceThreadAndThenShown)
{
    QStringList lines;
    for (int i = 0; i < 20000; ++i)
        lines.append(QStringLiteral("    int value%1 = %1;").arg(i));
    openTabs({lines.join(u'\n')});
    editor->minimap().release();
    editor->minimap().refresh();
    MinimapImageView& minimap = *editor->minimap().view();
    waitFor([&] { return !minimap.image().isNull(); });
    ASSERT_FALSE(minimap.image().isNull());
    EXPECT_EQ(minimap.image().size(), minimap.size());
    // Drawing it left no second copy of the text behind.
    EXPECT_FALSE(view().textStorage()->holdsFlatCopyForTesting());
    // A newer refresh wins over a picture still being drawn for an older one.
    editor->minimap().release();
    editor->minimap().refresh();
    editor->minimap().release();
    pump(0.5);
    EXPECT_TRUE(minimap.image().isNull());
}

TEST_F(MinimapTest, AnotherDocumentsPictureGoesAtOnce)
{
    const auto docs = openTabs({QStringLiteral("first\ndocument\n"), QStringLiteral("second\n")});
    editor->minimap().refresh();
    MinimapImageView& minimap = *editor->minimap().view();
    ASSERT_FALSE(minimap.image().isNull());
    EXPECT_EQ(minimap.imageDocument(), docs[0]->tabID);

    // Switching shows no picture until the second document's own is drawn.
    editor->switchToDocument(docs[1]);
    EXPECT_TRUE(minimap.image().isNull());
    editor->minimap().refresh();
    EXPECT_EQ(minimap.imageDocument(), docs[1]->tabID);

    minimap.dropImageUnlessOf(docs[1]->tabID);
    EXPECT_FALSE(minimap.image().isNull());
    minimap.dropImageUnlessOf(docs[0]->tabID);
    EXPECT_TRUE(minimap.image().isNull());
}
