#include "EditorWindowFixture.h"

#include <Korvex/Editor/ChromeBackgroundView.h>
#include <Korvex/Editor/EditorLayoutMetrics.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/EditorScroller.h>
#include <Korvex/Editor/StatusBarTextView.h>

#include <QFontMetricsF>

namespace {

QString numberedLines(int count)
{
    QString text;
    for (int i = 1; i <= count; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    return text;
}

TEST(EditorLayoutMetricsTest, EstimateWrapsTheAverageLineAtTheColumnCount)
{
    using EditorLayoutMetrics::estimatedDocumentHeight;
    // 1,999,999 characters on one line at 100 columns: 20,000 rows of 13.5 points.
    EXPECT_DOUBLE_EQ(estimatedDocumentHeight(1, 1999999, 10, 1, 100), 20000 * 13.5 + 20);
    // Rows are never shorter than 10 points, and there are at least 20 columns.
    EXPECT_DOUBLE_EQ(estimatedDocumentHeight(2, 80, 2, 10, 50), 2 * 2 * 10 + 20);
}

TEST(EditorLayoutMetricsTest, KnobAndSplitStayWithinTheirRanges)
{
    const struct {
        qreal visible, document, knob;
    } knobs[] = {{0, 0, 1}, {500, 1000, 0.5}, {500, 100000, 0.04}, {0.5, 4, 0.25}, {600, 300, 1}};
    for (const auto& c : knobs)
        EXPECT_DOUBLE_EQ(EditorLayoutMetrics::knobProportion(c.visible, c.document), c.knob) << c.visible << " " << c.document;

    EXPECT_DOUBLE_EQ(EditorLayoutMetrics::splitPrimaryWidth(1008, 0.05), 200);
    EXPECT_DOUBLE_EQ(EditorLayoutMetrics::splitPrimaryWidth(1008, 0.95), 800);
    EXPECT_DOUBLE_EQ(EditorLayoutMetrics::splitPrimaryWidth(108, 0.2), 80);
}

TEST_F(EditorWindowTest, AnEmptyDocumentFillsTheTrackAndDisablesTheScroller)
{
    showText(QString());
    editor->layoutBareEditor(false);
    EditorScroller& scroller = *editor->editorScroller;
    EXPECT_DOUBLE_EQ(scroller.knobProportion(), 1);
    EXPECT_FALSE(scroller.isEnabled());
    EXPECT_DOUBLE_EQ(scroller.doubleValue(), 0);
}

TEST_F(EditorWindowTest, TheScrollerMovesTheTextAndLayoutClampsTheOffset)
{
    showText(numberedLines(2000));
    editor->layoutBareEditor(false);
    EditorScroller& scroller = *editor->editorScroller;
    ASSERT_TRUE(scroller.isEnabled());
    ASSERT_LT(scroller.knobProportion(), 1);

    scroller.setDoubleValue(0.5);
    scroller.sendAction();
    const double largest = editor->documentHeight() - view().height();
    EXPECT_NEAR(editor->textScrollOffset(), largest / 2, 1);
    EXPECT_DOUBLE_EQ(view().contentOffset(), editor->textScrollOffset());

    // Past the end (as a wheel would push it) comes back to the largest offset.
    editor->setTextScrollOffset(largest * 10);
    editor->layoutBareEditor(false);
    EXPECT_NEAR(editor->textScrollOffset(), largest, 1);
    EXPECT_NEAR(scroller.doubleValue(), 1, 1e-6);
}

TEST_F(EditorWindowTest, TheControllerAndTheTextViewAgreeOnOneScrollOffset)
{
    showText(numberedLines(2000));
    editor->layoutBareEditor(false);
    const double largest = editor->documentHeight() - view().height();
    ASSERT_GT(largest, 400);

    // From the controller: the view shows it at once and after a layout.
    editor->setTextScrollOffset(300);
    EXPECT_DOUBLE_EQ(view().contentOffset(), 300);
    editor->layoutBareEditor(false);
    EXPECT_DOUBLE_EQ(view().contentOffset(), 300);
    EXPECT_DOUBLE_EQ(editor->textScrollOffset(), 300);

    // From the view (a wheel, a scroll to the caret): the controller reads the same
    // offset, and a layout keeps it instead of putting back an older copy.
    view().setContentOffset(120);
    EXPECT_DOUBLE_EQ(editor->textScrollOffset(), 120);
    editor->layoutBareEditor(false);
    EXPECT_DOUBLE_EQ(view().contentOffset(), 120);
    EXPECT_NEAR(editor->editorScroller->doubleValue(), 120 / largest, 1e-6);

    // Bounds hold for either side: past the end comes back to the largest offset.
    view().setContentOffset(largest * 3);
    editor->layoutBareEditor(false);
    EXPECT_NEAR(view().contentOffset(), largest, 1);
    EXPECT_DOUBLE_EQ(editor->textScrollOffset(), view().contentOffset());
}

TEST_F(EditorWindowTest, FramesLeaveRoomForChromeScrollerAndStatusBar)
{
    showText(QStringLiteral("x"));
    EditorRootView& root = *editor->view();
    root.resize(800, 600);
    editor->layoutBareEditor(false);
    // Toolbar and tab strip above (66), status bar below (22), scroller at the right (14).
    EXPECT_EQ(view().geometry(), QRect(0, 66, 786, 600 - 66 - 22));
    EXPECT_EQ(editor->editorScroller->geometry(), QRect(786, 66, 14, 600 - 66 - 22));
    EXPECT_EQ(editor->statusBarTextView->geometry(), QRect(0, 578, 800, 22));
    // The right part of the status line ends 20 points short of the bar, at any width.
    for (const int width : {800, 1200}) {
        root.resize(width, 600);
        editor->layoutBareEditor(false);
        const QFontMetricsF metrics(editor->statusBarTextView->textFont);
        const QString right = editor->statusBarTextView->string().section(u'\t', 1);
        EXPECT_NEAR(editor->statusBarTextView->tabStop() + StatusBarTextView::horizontalInset + metrics.horizontalAdvance(right),
                    width - 20, 1) << width;
    }

    // A window shorter than its chrome still keeps 100 points below it, less the status bar.
    root.resize(300, 120);
    editor->layoutBareEditor(false);
    EXPECT_EQ(view().height(), 100 - 22);
}

TEST_F(EditorWindowTest, TheMovingEndOfASelectionStaysInView)
{
    showText(numberedLines(400));
    editor->layoutBareEditor(false);
    view().setSelectedRange({0, 0});
    const auto headIsVisible = [this] {
        const QRectF caret = view().layoutManager().caretRect(view().selectionHead());
        return caret.top() >= editor->textScrollOffset() - 0.5
            && caret.bottom() <= editor->textScrollOffset() + view().height() + 0.5;
    };
    // Extending downwards past the bottom, line by line and a page at a time.
    for (int i = 0; i < 60; ++i)
        view().moveDownAndModifySelection();
    EXPECT_TRUE(headIsVisible());
    const double afterLines = editor->textScrollOffset();
    EXPECT_GT(afterLines, 0);
    view().pageDownAndModifySelection();
    EXPECT_TRUE(headIsVisible());
    EXPECT_GT(editor->textScrollOffset(), afterLines);
    // The anchor at the top of the text never pulls the view back up.
    view().moveDownAndModifySelection();
    EXPECT_TRUE(headIsVisible());
    EXPECT_GT(editor->textScrollOffset(), afterLines);
}

TEST_F(EditorWindowTest, ACaretBelowTheViewScrollsItsLineTwelvePointsAboveTheBottom)
{
    showText(numberedLines(400));
    editor->layoutBareEditor(false);
    const qsizetype line200 = view().textStorage()->lineStart(199);
    view().setSelectedRange({line200, 0});
    const QRectF caret = view().layoutManager().caretRect(line200);
    EXPECT_NEAR(editor->textScrollOffset() + view().height() - caret.bottom(), 12, 0.5);
}

TEST_F(EditorWindowTest, UnwrappedLinesScrollSidewaysTenPointsPastTheWidestLine)
{
    Platform::UserDefaults::standard().setBool(QStringLiteral("WordWrap"), false);
    editor->applyPreferences();
    showText(QString(3000, u'w') + QStringLiteral("\nshort\n"));
    editor->setHorizontalOffset(1e9);
    editor->layoutBareEditor(false);
    const double widest = view().layoutManager().contentWidth();
    EXPECT_NEAR(editor->horizontalOffset(), widest - view().width() + 10, 0.5);
    EXPECT_DOUBLE_EQ(view().horizontalOffset(), editor->horizontalOffset());

    Platform::UserDefaults::standard().setBool(QStringLiteral("WordWrap"), true);
    editor->applyPreferences();
    EXPECT_DOUBLE_EQ(editor->horizontalOffset(), 0);
}

TEST_F(EditorWindowTest, OnlyATextLongerThanAMillionUnitsGetsAnEstimatedHeight)
{
    const QString line = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz0123456789abcdefghijklmnopqrstuvwxyz012345678\n");
    QString text;
    while (text.size() + line.size() <= 1000000)
        text += line;
    text += QString(1000000 - text.size(), u'x');
    ASSERT_EQ(text.size(), 1000000);
    for (const bool longer : {false, true}) {
        showText(longer ? text + u'y' : text);
        editor->layoutBareEditor(false);
        const Platform::TextStorage& storage = *view().textStorage();
        const QFontMetricsF metrics(view().font());
        const double estimate = EditorLayoutMetrics::estimatedDocumentHeight(
            storage.lineCount(), storage.length(), metrics.height(), metrics.maxWidth(), std::max(view().width() - 8.0, 80.0));
        if (longer)
            EXPECT_DOUBLE_EQ(editor->documentHeight(), estimate);
        else
            EXPECT_DOUBLE_EQ(editor->documentHeight(), view().layoutManager().documentHeight() + 20);
    }
}

TEST_F(EditorWindowTest, TheVisibleRangeIsWidenedWithinTheText)
{
    EXPECT_EQ(editor->editorVisibleCharacterRange(10), Platform::TextRange{});
    showText(numberedLines(400));
    editor->layoutBareEditor(false);
    const Platform::TextRange visible = editor->editorVisibleCharacterRange(0);
    EXPECT_EQ(visible.location, 0);
    EXPECT_GT(visible.length, 0);
    EXPECT_LT(visible.end(), view().string().size());
    const Platform::TextRange widened = editor->editorVisibleCharacterRange(50);
    EXPECT_EQ(widened, (Platform::TextRange{0, visible.length + 50}));
}

TEST(ChromeBackgroundViewTest, FillsWithItsColour)
{
    ChromeBackgroundView view;
    view.resize(20, 10);
    view.fillColor = QColor(10, 200, 30);
    const QImage image = view.grab().toImage();
    EXPECT_EQ(image.pixelColor(5, 5), QColor(10, 200, 30));
    EXPECT_TRUE(view.testAttribute(Qt::WA_OpaquePaintEvent));
}

} // namespace
