#include "EditorWindowFixture.h"

#include <Korvex/Editor/ChromeBackgroundView.h>
#include <Korvex/Editor/EditorLayoutMetrics.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/EditorScroller.h>
#include <Korvex/Editor/StatusBarTextView.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/Editor/EditorStatusBar.h>

#include <QFontMetricsF>
#include <QPixmap>
#include <QTest>

namespace {

QString numberedLines(int count)
{
    QString text;
    for (int i = 1; i <= count; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    return text;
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
    editor->relayout();
    EditorScroller& scroller = *editor->editorScroller();
    EXPECT_DOUBLE_EQ(scroller.knobProportion(), 1);
    EXPECT_FALSE(scroller.isEnabled());
    EXPECT_DOUBLE_EQ(scroller.doubleValue(), 0);
}

TEST_F(EditorWindowTest, TheScrollerMovesTheTextAndLayoutClampsTheOffset)
{
    showText(numberedLines(2000));
    editor->relayout();
    EditorScroller& scroller = *editor->editorScroller();
    ASSERT_TRUE(scroller.isEnabled());
    ASSERT_LT(scroller.knobProportion(), 1);

    scroller.setDoubleValue(0.5);
    scroller.sendAction();
    const double largest = editor->documentHeight() - view().height();
    EXPECT_NEAR(editor->textScrollOffset(), largest / 2, 1);
    EXPECT_DOUBLE_EQ(view().contentOffset(), editor->textScrollOffset());

    // Past the end (as a wheel would push it) comes back to the largest offset.
    editor->setTextScrollOffset(largest * 10);
    editor->relayout();
    EXPECT_NEAR(editor->textScrollOffset(), largest, 1);
    EXPECT_NEAR(scroller.doubleValue(), 1, 1e-6);
}

TEST_F(EditorWindowTest, UnwrappedLongLinesGetAHorizontalScrollerAndPassUnderTheLineNumbers)
{
    const QString longLine = QString(600, u'W');
    showText(QStringLiteral("short\n") + longLine + QStringLiteral("\nend\n"));
    view().showsLineNumbers = true;
    view().setTextContainerInset(QSizeF(50, 4));
    EditorScroller& horizontal = *editor->horizontalScroller();
    editor->relayout();
    EXPECT_TRUE(horizontal.isHidden()); // wrapped: nothing to scroll sideways

    editor->setWordWrapEnabled(false);
    editor->relayout();
    ASSERT_FALSE(horizontal.isHidden());
    EXPECT_TRUE(horizontal.isEnabled());
    EXPECT_LT(horizontal.knobProportion(), 0.5);
    // It runs along the text's bottom edge, below the text, not over it.
    EXPECT_EQ(horizontal.geometry().top(), view().geometry().bottom() + 1);
    EXPECT_EQ(horizontal.geometry().left(), view().geometry().left());

    const QImage before = view().grab().toImage();
    horizontal.setDoubleValue(1);
    horizontal.sendAction();
    const double largest = view().layoutManager().contentWidth() - view().width() + 10;
    EXPECT_NEAR(editor->horizontalOffset(), largest, 1);
    EXPECT_DOUBLE_EQ(view().horizontalOffset(), editor->horizontalOffset());
    // The line numbers stay where they were and no text is drawn in their column.
    const QImage after = view().grab().toImage();
    ASSERT_EQ(after.size(), before.size());
    const int gutter = int(view().textContainerInset().width() * after.devicePixelRatio());
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < gutter; ++x)
            ASSERT_EQ(after.pixel(x, y), before.pixel(x, y)) << x << "," << y;

    // A wheel moves the knob along.
    editor->setHorizontalOffset(largest / 2);
    editor->relayout();
    EXPECT_NEAR(horizontal.doubleValue(), 0.5, 0.01);

    editor->setWordWrapEnabled(true);
    editor->relayout();
    EXPECT_TRUE(horizontal.isHidden());
    EXPECT_DOUBLE_EQ(editor->horizontalOffset(), 0);
}

TEST_F(EditorWindowTest, TheControllerAndTheTextViewAgreeOnOneScrollOffset)
{
    showText(numberedLines(2000));
    editor->relayout();
    const double largest = editor->documentHeight() - view().height();
    ASSERT_GT(largest, 400);

    // From the controller: the view shows it at once and after a layout.
    editor->setTextScrollOffset(300);
    EXPECT_DOUBLE_EQ(view().contentOffset(), 300);
    editor->relayout();
    EXPECT_DOUBLE_EQ(view().contentOffset(), 300);
    EXPECT_DOUBLE_EQ(editor->textScrollOffset(), 300);

    // From the view (a wheel, a scroll to the caret): the controller reads the same
    // offset, and a layout keeps it instead of putting back an older copy.
    view().setContentOffset(120);
    EXPECT_DOUBLE_EQ(editor->textScrollOffset(), 120);
    editor->relayout();
    EXPECT_DOUBLE_EQ(view().contentOffset(), 120);
    EXPECT_NEAR(editor->editorScroller()->doubleValue(), 120 / largest, 1e-6);

    // Bounds hold for either side: past the end comes back to the largest offset.
    view().setContentOffset(largest * 3);
    editor->relayout();
    EXPECT_NEAR(view().contentOffset(), largest, 1);
    EXPECT_DOUBLE_EQ(editor->textScrollOffset(), view().contentOffset());
}

TEST_F(EditorWindowTest, FramesLeaveRoomForChromeScrollerAndStatusBar)
{
    showText(QStringLiteral("x"));
    EditorRootView& root = *editor->view();
    root.resize(800, 600);
    editor->relayout();
    // Toolbar and tab strip above (66), status bar below (22), scroller at the right (14).
    EXPECT_EQ(view().geometry(), QRect(0, 66, 786, 600 - 66 - 22));
    EXPECT_EQ(editor->editorScroller()->geometry(), QRect(786, 66, 14, 600 - 66 - 22));
    EXPECT_EQ(EditorFeatures::of<EditorStatusBar>(*editor).view()->geometry(), QRect(0, 578, 800, 22));
    // The right part of the status line ends 20 points short of the bar, at any width.
    for (const int width : {800, 1200}) {
        root.resize(width, 600);
        editor->relayout();
        const QFontMetricsF metrics(EditorFeatures::of<EditorStatusBar>(*editor).view()->textFont);
        const QString right = EditorFeatures::of<EditorStatusBar>(*editor).view()->string().section(u'\t', 1);
        EXPECT_NEAR(EditorFeatures::of<EditorStatusBar>(*editor).view()->tabStop() + StatusBarTextView::horizontalInset + metrics.horizontalAdvance(right),
                    width - 20, 1) << width;
    }

    // A window shorter than its chrome still keeps 100 points below it, less the status bar.
    root.resize(300, 120);
    editor->relayout();
    EXPECT_EQ(view().height(), 100 - 22);
}

TEST_F(EditorWindowTest, AShownAreaFollowsItsSizeAndTheStatusBarWithoutBeingAsked)
{
    showText(QStringLiteral("x"));
    EditorRootView& root = *editor->view();
    root.setAttribute(Qt::WA_DontShowOnScreen);
    root.resize(800, 600);
    root.show();
    EditorStatusBar& status = EditorFeatures::of<EditorStatusBar>(*editor);
    const auto textFrameIs = [this](const QRect& frame) { return waitFor([&] { return view().geometry() == frame; }); };
    EXPECT_TRUE(textFrameIs(QRect(0, 66, 786, 600 - 66 - 22)));

    // Resized by its window: Qt lays the area out.
    root.resize(1000, 700);
    EXPECT_TRUE(textFrameIs(QRect(0, 66, 986, 700 - 66 - 22)));
    EXPECT_EQ(status.view()->geometry(), QRect(0, 678, 1000, 22));
    EXPECT_EQ(editor->editorScroller()->geometry(), QRect(986, 66, 14, 700 - 66 - 22));

    // The status bar hidden and shown again: the text takes its room and gives it back.
    status.setShown(false);
    EXPECT_TRUE(textFrameIs(QRect(0, 66, 986, 700 - 66)));
    EXPECT_EQ(editor->editorScroller()->geometry(), QRect(986, 66, 14, 700 - 66));
    status.setShown(true);
    EXPECT_TRUE(textFrameIs(QRect(0, 66, 986, 700 - 66 - 22)));

    // Lower than its chrome: the text keeps its smallest height standing on the
    // status bar, and runs out at the top.
    root.resize(300, 120);
    EXPECT_TRUE(textFrameIs(QRect(0, 120 - 22 - (100 - 22), 286, 100 - 22)));
}

TEST_F(EditorWindowTest, TheMovingEndOfASelectionStaysInView)
{
    showText(numberedLines(400));
    editor->relayout();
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
    editor->relayout();
    const qsizetype line200 = view().textStorage()->lineStart(199);
    view().setSelectedRange({line200, 0});
    const QRectF caret = view().layoutManager().caretRect(line200);
    EXPECT_NEAR(editor->textScrollOffset() + view().height() - caret.bottom(), 12, 0.5);

    // The same for keys: moving down past the bottom, then typing at the end of
    // the text, each key scrolls the view once, by the controller alone.
    const auto roomBelowCaret = [this] {
        const QRectF head = view().layoutManager().caretRect(view().selectionHead());
        return editor->textScrollOffset() + view().height() - head.bottom();
    };
    const int rowsShown = int(view().height() / view().layoutManager().rowHeight());
    for (int i = 0; i < rowsShown + 3; ++i)
        QTest::keyClick(&view(), Qt::Key_Down);
    EXPECT_NEAR(roomBelowCaret(), 12, 0.5);
    EXPECT_DOUBLE_EQ(view().contentOffset(), editor->textScrollOffset());
    QTest::keyClick(&view(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_NEAR(roomBelowCaret(), 12, 0.5);
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(&view(), Qt::Key_Return);
        QTest::keyClicks(&view(), QStringLiteral("typed"));
        EXPECT_NEAR(roomBelowCaret(), 12, 0.5) << i;
    }
    EXPECT_DOUBLE_EQ(view().contentOffset(), editor->textScrollOffset());
}

TEST_F(EditorWindowTest, UnwrappedLinesScrollSidewaysTenPointsPastTheWidestLine)
{
    Platform::UserDefaults::standard().setBool(QStringLiteral("WordWrap"), false);
    editor->applyPreferences();
    showText(QString(3000, u'w') + QStringLiteral("\nshort\n"));
    editor->setHorizontalOffset(1e9);
    editor->relayout();
    const double widest = view().layoutManager().contentWidth();
    EXPECT_NEAR(editor->horizontalOffset(), widest - view().width() + 10, 0.5);
    EXPECT_DOUBLE_EQ(view().horizontalOffset(), editor->horizontalOffset());

    Platform::UserDefaults::standard().setBool(QStringLiteral("WordWrap"), true);
    editor->applyPreferences();
    EXPECT_DOUBLE_EQ(editor->horizontalOffset(), 0);
}

TEST_F(EditorWindowTest, ALongTextScrollsInTheLayoutsOwnHeight)
{
    // More than a million units: only what is shown is laid out. The caret at
    // the end, the scroller's end and the scroll range must be one place.
    QString text;
    for (int i = 1; text.size() <= 1200000; ++i)
        text += QStringLiteral("2026-12-17 worker request %1 with a payload that makes a long log line\n").arg(i);
    text += QStringLiteral("LAST");
    showText(text);
    editor->relayout();
    EXPECT_DOUBLE_EQ(editor->documentHeight(), view().layoutManager().documentHeight() + 20);

    const auto lastLineShown = [&] {
        const Platform::TextRange shown = editor->editorVisibleCharacterRange(0);
        return shown.end() == view().string().size();
    };
    view().setSelectedRange({text.size(), 0});
    editor->ensureCaretVisible();
    EXPECT_TRUE(lastLineShown());
    ASSERT_NE(editor->editorScroller(), nullptr);
    EXPECT_NEAR(editor->editorScroller()->doubleValue(), 1.0, 0.01);

    // Back to the top and down again by the scroller: the end, not an empty page.
    editor->setTextScrollOffset(0);
    editor->relayout();
    editor->editorScroller()->setDoubleValue(1.0);
    editor->scrollerChanged();
    EXPECT_TRUE(lastLineShown());
    EXPECT_NEAR(editor->textScrollOffset(), editor->documentHeight() - view().height(), 1.0);
}

TEST_F(EditorWindowTest, TheVisibleRangeIsWidenedWithinTheText)
{
    EXPECT_EQ(editor->editorVisibleCharacterRange(10), Platform::TextRange{});
    showText(numberedLines(400));
    editor->relayout();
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
