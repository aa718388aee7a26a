/*
 * Drives a TextView with synthetic mouse, drag, drop and wheel events and checks the selection,
 * the text and the scroll offset that result. The fixture sets up a view of fixed size with three
 * known lines and an undo manager, and turns text offsets into points to aim at. A derived view
 * records click counts and dropped files, so calls to the overridable hooks can be seen from the
 * tests. Where a result depends on time, the tests set the double-click interval themselves or
 * wait for a condition.
 */
#include <tests/support/EventWait.h>
#include <Platform/Foundation/UndoManager.h>
#include <Platform/Text/TextView.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QStyleHints>
#include <QTest>

#include <memory>

using Platform::TextRange;
using Platform::TextView;

namespace {

// Records the pointer hooks and accepts dropped files.
class HookedView : public TextView {
public:
    QList<QUrl> droppedFiles;
    QList<int> clickCounts;

protected:
    void mouseDown(QMouseEvent* event, int clickCount) override
    {
        clickCounts << clickCount;
        TextView::mouseDown(event, clickCount);
    }
    // A non-empty list is enough to be accepted; the paths are not looked at, so the files need
    // not exist.
    bool acceptsFileDrop(const QList<QUrl>& urls) const override { return !urls.isEmpty(); }
    void performFileDrop(const QList<QUrl>& urls) override { droppedFiles = urls; }
};

class TextViewMouseTest : public testing::Test {
protected:
    void SetUp() override
    {
        view.resize(600, 400);
        view.setUndoManager(&undo);
        view.setString(QStringLiteral("first line here\nsecond_word line\nthird"));
    }
    // The two pixels matter: a point exactly on the caret position lies on the border between two
    // characters. The result is in the view's own coordinates and holds for its present text and
    // scroll offset, so it is worked out anew for each event.
    QPoint pointOf(qsizetype offset)
    {
        // A little right of the caret position: inside the character that follows it.
        const QRectF caret = view.caretRectForOffset(offset);
        return QPointF(caret.x() + 2, caret.center().y()).toPoint();
    }

    // Declared before the view, which is given its address, so that the view is destroyed first.
    Platform::UndoManager undo;
    HookedView view;
};

} // namespace

TEST_F(TextViewMouseTest, ClickDoubleClickTripleClickAndShiftClick)
{
    // Clicks at one place count together however slowly a busy machine sends them.
    QStyleHints* hints = QGuiApplication::styleHints();
    // The interval is shared by the whole application, so it is saved here and put back at the
    // end. The checks between are EXPECTs, which do not leave the test early and so do not skip
    // the restoring.
    const int systemInterval = hints->mouseDoubleClickInterval();
    hints->setMouseDoubleClickInterval(3'600'000);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, pointOf(6));
    EXPECT_EQ(view.selectedRange(), (TextRange{6, 0}));

    // Far away or late: a new single click.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, pointOf(20), 0);
    EXPECT_EQ(view.selectedRange(), (TextRange{20, 0}));

    QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, pointOf(20));
    EXPECT_EQ(view.selectedRange(), (TextRange{16, 11})); // "second_word"
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, pointOf(20));
    // The second line starts at 16 and has 16 characters and a line feed, hence a length of 17;
    // the double click above took only the 11 units of the word.
    EXPECT_EQ(view.selectedRange(), (TextRange{16, 17})); // the line with its LF
    // Only the last three counts are compared, as the earlier clicks in this test were recorded as
    // well.
    EXPECT_EQ(view.clickCounts.mid(view.clickCounts.size() - 3), (QList<int>{1, 2, 3}));

    // Later than the interval: a single click again.
    hints->setMouseDoubleClickInterval(50);
    // The wait outlasts the 50 ms interval by another 50 ms, so the click at the same point starts
    // a new count instead of becoming a fourth.
    QTest::qWait(hints->mouseDoubleClickInterval() + 50);
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, pointOf(20));
    EXPECT_EQ(view.selectedRange(), (TextRange{20, 0}));
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, pointOf(3));
    QTest::mouseClick(&view, Qt::LeftButton, Qt::ShiftModifier, pointOf(36));
    // The plain click at 3 sets the anchor and the shift click extends to 36, inside "third", so
    // 33 units over three lines are selected.
    EXPECT_EQ(view.selectedRange(), (TextRange{3, 33}));
    hints->setMouseDoubleClickInterval(systemInterval);
}

TEST_F(TextViewMouseTest, DraggingSelectsAndAutoscrollsThroughTheHook)
{
    QString text;
    // 500 lines are far more than the 400 pixels of height can show, so there is room to scroll
    // down.
    for (int line = 0; line < 500; ++line)
        text += QStringLiteral("line %1\n").arg(line);
    view.setString(text);
    int scrolled = 0;
    view.onScrollOffsetsChanged = [&] { ++scrolled; };

    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, pointOf(2));
    // No button causes a move, so the first button argument is NoButton and the held left button
    // goes in the second. Without that one the move would not be a drag.
    QMouseEvent inside(QEvent::MouseMove, pointOf(12), view.mapToGlobal(pointOf(12)), Qt::NoButton,
                       Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &inside);
    EXPECT_EQ(view.selectedRange(), (TextRange{2, 10}));

    // Below the view: the selection follows and the view asks to scroll.
    const QPoint below(50, view.height() + 30);
    QMouseEvent outside(QEvent::MouseMove, below, view.mapToGlobal(below), Qt::NoButton, Qt::LeftButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&view, &outside);
    // The end is taken right after the single move outside. Growth beyond it can then only come
    // from scrolling that goes on while the pointer rests.
    const qsizetype firstEnd = view.selectedRange().end();
    EXPECT_TRUE(QTest::qWaitFor([&] { return scrolled > 0 && view.contentOffset() > 0 && view.selectedRange().end() > firstEnd; },
                                eventWaitLimitMs));
    // The three conditions are checked again one by one, so that a timeout shows which of them was
    // not met.
    EXPECT_GT(scrolled, 0);
    EXPECT_GT(view.contentOffset(), 0);
    EXPECT_GT(view.selectedRange().end(), firstEnd);
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, below);
    const int afterRelease = scrolled;
    // Releasing the button has to stop the scrolling, so the count must not rise during this wait.
    QTest::qWait(150);
    EXPECT_EQ(scrolled, afterRelease);
    // The start of the selection is still the offset first pressed, although the view has scrolled
    // since.
    EXPECT_EQ(view.selectedRange().location, 2);
}

TEST_F(TextViewMouseTest, ClickInsideASelectionWithoutMovingPlacesTheCaret)
{
    view.setSelectedRange(TextRange{0, 10});
    // Offset 4 lies within the selected range 0 to 9. Press and release come at the same point, so
    // the press does not turn into a drag of the selected text.
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, pointOf(4));
    EXPECT_EQ(view.selectedRange(), (TextRange{4, 0}));
}

TEST_F(TextViewMouseTest, DroppedTextGoesInAtThePointAndFilesGoToTheHook)
{
    // Sends an enter event before the drop, in the order a real drag has, and returns whether the
    // drop was accepted. The QMimeData stays the caller's and must live through both events.
    auto drop = [&](QMimeData* mime, QPoint at, Qt::DropAction action) {
        QDragEnterEvent enter(at, action, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &enter);
        QDropEvent event(at, action, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
        return event.isAccepted();
    };

    QMimeData text;
    text.setText(QStringLiteral("NEW "));
    EXPECT_TRUE(drop(&text, pointOf(6), Qt::CopyAction));
    EXPECT_TRUE(view.string().startsWith(QStringLiteral("first NEW line")));
    // The four inserted units are left selected at the drop point, and a single undo takes them
    // out again.
    EXPECT_EQ(view.selectedRange(), (TextRange{6, 4}));
    undo.undo();
    EXPECT_TRUE(view.string().startsWith(QStringLiteral("first line")));

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt")), QUrl::fromLocalFile(QStringLiteral("/tmp/b.txt"))});
    const QString before = view.string();
    EXPECT_TRUE(drop(&files, pointOf(3), Qt::CopyAction));
    EXPECT_EQ(view.droppedFiles.size(), 2);
    // The files went to the hook, so neither their paths nor their names appear in the text.
    EXPECT_EQ(view.string(), before);

    // A plain view refuses files.
    TextView plain;
    plain.resize(200, 100);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&plain, &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(TextViewMouseTest, DraggedTextMovesWithinTheTextOrCopiesWithControl)
{
    auto dropAt = [&](QMimeData* mime, qsizetype offset, Qt::KeyboardModifiers modifiers) {
        // The action is derived from the modifiers so that both tell the view the same thing: copy
        // with Control, move without.
        const Qt::DropAction action = modifiers & Qt::ControlModifier ? Qt::CopyAction : Qt::MoveAction;
        QDragEnterEvent enter(pointOf(offset), action, mime, Qt::LeftButton, modifiers);
        QApplication::sendEvent(&view, &enter);
        QDropEvent event(pointOf(offset), action, mime, Qt::LeftButton, modifiers);
        QApplication::sendEvent(&view, &event);
    };
    // "first " moves after "line": one edit, one undo step, the moved text selected.
    view.setSelectedRange(TextRange{0, 6});
    // The caller owns the returned data and keeps it until after the drop. The drag is begun with
    // the selection already set, since that is the text it carries.
    std::unique_ptr<QMimeData> moved(view.beginTextDragForTesting());
    dropAt(moved.get(), 10, Qt::NoModifier);
    EXPECT_TRUE(view.string().startsWith(QStringLiteral("linefirst  here\n")));
    // The drop offset counts in the old text. Removing the six units before it turns 10 into 4, so
    // the moved text is selected at 4 with length 6.
    EXPECT_EQ(view.selectedRange(), (TextRange{4, 6}));
    undo.undo();
    EXPECT_TRUE(view.string().startsWith(QStringLiteral("first line here\n")));

    // A drop inside the dragged text does nothing.
    view.setSelectedRange(TextRange{0, 6});
    std::unique_ptr<QMimeData> ontoItself(view.beginTextDragForTesting());
    // Offset 3 is inside the dragged range of 0 to 5, so there is no place outside it to move to.
    dropAt(ontoItself.get(), 3, Qt::NoModifier);
    EXPECT_TRUE(view.string().startsWith(QStringLiteral("first line here\n")));

    // With Control the source stays.
    view.setSelectedRange(TextRange{6, 4});
    std::unique_ptr<QMimeData> copied(view.beginTextDragForTesting());
    dropAt(copied.get(), 0, Qt::ControlModifier);
    EXPECT_TRUE(view.string().startsWith(QStringLiteral("linefirst line here\n")));
}

TEST_F(TextViewMouseTest, WheelScrollsTheOwnOffsetsWithinTheDocument)
{
    QString text;
    for (int line = 0; line < 300; ++line)
        text += QStringLiteral("line\n");
    view.setString(text);
    QWheelEvent down(QPointF(10, 10), view.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &down);
    // An angle delta of 120 is one step of a common wheel, and a step scrolls three rows; a
    // negative value moves down the text.
    EXPECT_DOUBLE_EQ(view.contentOffset(), 3 * view.layoutManager().rowHeight());
    QWheelEvent up(QPointF(10, 10), view.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 1200), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &up);
    // Ten steps up would be 30 rows, but only three were scrolled, so the offset must stop at 0
    // and not go negative.
    EXPECT_DOUBLE_EQ(view.contentOffset(), 0);
}

TEST_F(TextViewMouseTest, PrimarySelectionFollowsTheSelectionAndMiddleClickPastesIt)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A platform without a primary selection gives nothing to compare, so the test is skipped
    // there instead of failing.
    if (!clipboard->supportsSelection())
        GTEST_SKIP() << "no primary selection on this platform (run under X11 to cover it)";
    view.setSelectedRange(TextRange{0, 5});
    EXPECT_EQ(clipboard->text(QClipboard::Selection), QStringLiteral("first"));
    view.setSelectedRange(TextRange{6, 4});
    EXPECT_EQ(clipboard->text(QClipboard::Selection), QStringLiteral("line"));
    view.setSelectedRange(TextRange{0, 0}); // deselecting keeps it
    EXPECT_EQ(clipboard->text(QClipboard::Selection), QStringLiteral("line"));

    QTest::mouseClick(&view, Qt::MiddleButton, Qt::NoModifier, pointOf(16));
    EXPECT_TRUE(view.string().startsWith(QStringLiteral("first line here\nlinesecond_word")));
    // The paste at 16 inserts the four units of "line", and the caret ends up behind them, at 20,
    // with nothing selected.
    EXPECT_EQ(view.selectedRange(), (TextRange{20, 0}));
}
