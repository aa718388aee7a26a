// Mouse, wheel and drops on the editor text view, driven by real events.

#include "EditorViewFixture.h"

#include <QClipboard>
#include <QMimeData>
#include <QWheelEvent>

using Platform::TextRange;

namespace {

// Content lengths 10, 10, 2, 10, 10 on lines 1 to 5.
const QString columnText = QStringLiteral("0123456789\n0123456789\nab\n0123456789\n0123456789");

} // namespace

class EditorTextViewPointer : public EditorViewTest {
protected:
    qsizetype offsetOf(qsizetype line, qsizetype column) { return view->textStorage()->lineStart(line - 1) + column; }
    void columnDrag(qsizetype fromLine, qsizetype fromColumn, qsizetype toLine, qsizetype toColumn,
                    Qt::KeyboardModifiers modifiers)
    {
        mouse(QEvent::MouseButtonPress, pointAt(offsetOf(fromLine, fromColumn)), modifiers);
        // This first move stops at a column from 0 to 2, which even the two-character line has,
        // before the next one goes to the real target. The selection must be worked out afresh
        // from the pressed point on each move, or remains of this one would show in the result.
        mouse(QEvent::MouseMove, pointAt(offsetOf(toLine, (toLine + fromLine) % 3)), modifiers);
        mouse(QEvent::MouseMove, pointAt(offsetOf(toLine, toColumn)), modifiers);
        mouse(QEvent::MouseButtonRelease, pointAt(offsetOf(toLine, toColumn)), modifiers);
    }
    void wheel(QPoint pixels, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The event carries the pixel distance and, as its angle, twice that. A negative y means
        // scrolling down, so -40 should raise the offset by 40.
        QWheelEvent event(QPointF(100, 100), view->mapToGlobal(QPointF(100, 100)), pixels, pixels * 2, Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.get(), &event);
    }
};

TEST_F(EditorTextViewPointer, AltDragSelectsTheSameColumnsOnEveryLongEnoughLine)
{
    struct Case {
        ColumnSelection::LineColumn from;
        ColumnSelection::LineColumn to;
        Qt::KeyboardModifiers modifiers;
    };
    const Case cases[] = {
        {{2, 4}, {5, 8}, Qt::AltModifier},
        {{5, 8}, {2, 4}, Qt::AltModifier},
        {{2, 8}, {5, 4}, Qt::AltModifier},
        // Window managers take Alt-drag: Ctrl+Alt-drag does the same.
        {{2, 4}, {5, 8}, Qt::AltModifier | Qt::ControlModifier},
    };
    for (const Case& c : cases) {
        setText(columnText);
        int changes = 0;
        view->onExtraCursorsChanged = [&] { ++changes; };
        columnDrag(c.from.line, c.from.column, c.to.line, c.to.column, c.modifiers);
        // The topmost line holds the primary selection whichever way the drag went. That is offset
        // 15, and the extra ones start at 25 + 4 = 29 and 36 + 4 = 40, each four long.
        EXPECT_EQ(view->selectedRange(), (TextRange{offsetOf(2, 4), 4}));
        const std::vector<TextRange> extras = {TextRange{offsetOf(4, 4), 4}, TextRange{offsetOf(5, 4), 4}};
        EXPECT_EQ(view->extraSelections(), extras);
        EXPECT_TRUE(view->extraCursors().empty());
        EXPECT_EQ(view->extraSelectionHighlights(), extras);
        // How many moves lead to a notification is left open; at least one has to arrive.
        EXPECT_GE(changes, 1);
        // The callback refers to this pass's counter. It is taken off before the counter goes out
        // of scope, because the next pass calls setText before it sets a new callback.
        view->onExtraCursorsChanged = nullptr;
    }
}

TEST_F(EditorTextViewPointer, ZeroWidthColumnDragLeavesOneCaret)
{
    setText(columnText);
    // Press and release share column 3, so the rectangle has no width. The drag collapses to a
    // caret at the pressed point instead of leaving one on each line it crossed.
    columnDrag(1, 3, 4, 3, Qt::AltModifier);
    EXPECT_EQ(view->selectedRange(), (TextRange{3, 0}));
    EXPECT_FALSE(view->hasExtraCursors());
    EXPECT_TRUE(view->extraSelectionHighlights().empty());
}

TEST_F(EditorTextViewPointer, TypingIntoAColumnSelectionLeavesACaretOnEachLine)
{
    setText(columnText);
    columnDrag(1, 2, 4, 6, Qt::AltModifier); // line 3 is too short to take part
    type("X");
    // Each of the three lines loses the four characters "2345" and gains "X", so it shrinks from
    // 10 to 7. The carets follow the inserted character: 0 + 3 = 3, 8 + 3 = 11 and, past the
    // shorter lines and "ab", 19 + 3 = 22.
    EXPECT_EQ(text(), QStringLiteral("01X6789\n01X6789\nab\n01X6789\n0123456789"));
    EXPECT_EQ(caret(), 3);
    EXPECT_EQ(view->extraCursors(), (std::vector<qsizetype>{11, 22}));
    EXPECT_TRUE(view->extraSelections().empty());
    EXPECT_TRUE(view->extraSelectionHighlights().empty());
    EXPECT_EQ(undo().undoCount(), 1);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(), columnText);
}

TEST_F(EditorTextViewPointer, ClicksClearExtraCaretsAndDragsAfterAColumnDragSelectNormally)
{
    setText(columnText);
    columnDrag(1, 2, 2, 6, Qt::AltModifier);
    ASSERT_TRUE(view->hasExtraCursors());
    click(offsetOf(4, 1));
    EXPECT_FALSE(view->hasExtraCursors());
    EXPECT_TRUE(view->extraSelectionHighlights().empty());
    EXPECT_EQ(view->selectedRange(), (TextRange{offsetOf(4, 1), 0}));

    view->setExtraCursorsForTesting({2});
    // Alt held during a click without a drag starts no column selection. The click acts like a
    // plain one: it drops the extra caret and moves the primary one.
    click(offsetOf(5, 3), Qt::AltModifier);
    EXPECT_FALSE(view->hasExtraCursors());
    EXPECT_EQ(caret(), offsetOf(5, 3));

    // A plain drag after the Alt-click was released.
    mouse(QEvent::MouseButtonPress, pointAt(offsetOf(1, 1)));
    mouse(QEvent::MouseMove, pointAt(offsetOf(2, 5)));
    mouse(QEvent::MouseButtonRelease, pointAt(offsetOf(2, 5)));
    // The Alt state of the previous click must not linger. This drag selects the running text from
    // 1 to 16, across the line break, rather than a column.
    EXPECT_EQ(view->selectedRange(), TextRange::fromBounds(offsetOf(1, 1), offsetOf(2, 5)));
    EXPECT_FALSE(view->hasExtraCursors());
}

TEST_F(EditorTextViewPointer, CtrlClickAsksTheControllerAndMovesNothing)
{
    setText(columnText, 1);
    std::vector<qsizetype> requests;
    // The view hands over the clicked offset, 11 + 5 = 16, and leaves it to the callback to act.
    // The caret stays at 1, and it still does when no callback is set, as the second click shows.
    view->onCommandClick = [&](qsizetype offset) { requests.push_back(offset); };
    click(offsetOf(2, 5), Qt::ControlModifier);
    EXPECT_EQ(requests, (std::vector<qsizetype>{offsetOf(2, 5)}));
    EXPECT_EQ(caret(), 1);

    view->onCommandClick = nullptr;
    click(offsetOf(3, 1), Qt::ControlModifier);
    EXPECT_EQ(caret(), 1);
}

TEST_F(EditorTextViewPointer, ClickInTheFoldedDisplayAsksForAnUnfoldThenPlacesTheCaret)
{
    setText(columnText);
    view->isFoldedDisplay = true;
    int unfoldRequests = 0;
    view->onUnfoldRequest = [&] { ++unfoldRequests; };
    // Unlike an edit, a click is not held back when the display stays folded: the view asks once
    // and then places the caret at offset 14.
    click(offsetOf(2, 3));
    EXPECT_EQ(unfoldRequests, 1);
    EXPECT_EQ(caret(), offsetOf(2, 3));
}

TEST_F(EditorTextViewPointer, AltHoverReportsTheOffsetAndPoint)
{
    setText(columnText);
    // The test waits until the window is active before it sends any hover event.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    std::vector<std::pair<qsizetype, QPointF>> requests;
    view->onHoverRequest = [&](qsizetype offset, QPointF point) { requests.emplace_back(offset, point); };
    const QPointF point = pointAt(offsetOf(2, 6));
    // No button is held, so this is a hover and not a drag. The same point is sent twice, which
    // leaves the Alt key as the only difference between silence and a request.
    mouse(QEvent::MouseMove, point, Qt::NoModifier, Qt::NoButton);
    EXPECT_TRUE(requests.empty());
    mouse(QEvent::MouseMove, point, Qt::AltModifier, Qt::NoButton);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].first, offsetOf(2, 6));
    EXPECT_EQ(requests[0].second, point);
}

TEST_F(EditorTextViewPointer, WheelScrollsThroughTheController)
{
    QString lines;
    for (int i = 0; i < 200; ++i)
        lines += QStringLiteral("line\n");
    setText(lines);

    // Without a controller nothing moves.
    wheel(QPoint(0, -40));
    EXPECT_EQ(view->contentOffset(), 0);

    RecordingScrollDelegate controller;
    controller.mainView = view.get();
    controller.offset = 100;
    view->setScrollDelegate(&controller);

    // A wheel move of -40 takes the controller from 100 to 140. It is told the new position once
    // and asked for one layout and one highlight pass.
    wheel(QPoint(0, -40));
    EXPECT_EQ(controller.offset, 140);
    ASSERT_EQ(controller.documentPositions.size(), 1u);
    EXPECT_EQ(controller.documentPositions[0], QPointF(0, 140));
    EXPECT_EQ(controller.layouts, 1);
    EXPECT_EQ(controller.highlights, 1);
    EXPECT_EQ(view->contentOffset(), 0); // the view waits for the controller's layout

    // With word wrap on, Shift and sideways swipes still scroll vertically.
    wheel(QPoint(0, 40), Qt::ShiftModifier);
    wheel(QPoint(-30, 0));
    // The Shift scroll brings 140 back to 100. The sideways swipe has no vertical part, so it
    // leaves the offset there, and nothing counts as horizontal while lines wrap.
    EXPECT_EQ(controller.offset, 100);
    EXPECT_EQ(controller.horizontal, 0);

    view->wordWrapEnabled = false;
    // Without wrapping, Shift turns the vertical distance into a horizontal one, so -25 becomes
    // 25. The view's own horizontal offset follows at once, unlike its vertical one.
    wheel(QPoint(0, -25), Qt::ShiftModifier);
    EXPECT_EQ(controller.horizontal, 25);
    EXPECT_EQ(view->horizontalOffset(), 25);
    // The swipe is mostly sideways, so it scrolls that way alone: 25 + 30 = 55. The 5 vertical
    // pixels are dropped and the offset stays at 100.
    wheel(QPoint(-30, 5));
    EXPECT_EQ(controller.horizontal, 55);
    EXPECT_EQ(controller.offset, 100);
    EXPECT_EQ(controller.documentPositions.size(), 3u); // only the vertical ones

    // A controller that is gone is not called.
    view->setScrollDelegate(nullptr);
    wheel(QPoint(0, -40));
    EXPECT_EQ(controller.offset, 100);
}

TEST_F(EditorTextViewPointer, DroppedFilesOpenInOrderAndTextDropsAreTheBaseViews)
{
    setText(QStringLiteral("abc"));
    std::vector<QUrl> opened;
    view->onOpenDocument = [&](const QUrl& url) { opened.push_back(url); };

    // Sends the enter event and then the drop, and returns whether the enter was accepted. The
    // drop is sent either way and aims at offset 1. Both events are handled before the call
    // returns, so the caller's mime data can live on the stack.
    const auto drop = [&](QMimeData* mime) {
        QDragEnterEvent enter(QPoint(60, 10), Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &enter);
        const bool accepted = enter.isAccepted();
        QDropEvent event(pointAt(1), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &event);
        return accepted;
    };

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/one.txt")), QUrl::fromLocalFile(QStringLiteral("/tmp/two.txt"))});
    EXPECT_TRUE(drop(&files));
    EXPECT_EQ(opened, (std::vector<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/one.txt")),
                                         QUrl::fromLocalFile(QStringLiteral("/tmp/two.txt"))}));
    EXPECT_EQ(text(), QStringLiteral("abc"));

    QMimeData plain;
    plain.setText(QStringLiteral("XY"));
    drop(&plain);
    // The count is still two, so the text drop opened nothing. It went into the document between
    // "a" and "b" instead.
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(text(), QStringLiteral("aXYbc"));
}

// Every path that changes text passes the one edit gate: with the folded
// display shown, none of them edits and each asks to unfold instead.
TEST_F(EditorTextViewPointer, TheFoldedDisplayClosesTheEditGateOnEveryPath)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    struct Path {
        const char* name;
        std::function<bool()> run; // false: the platform cannot drive this path here
    };
    const auto dropText = [&] {
        QMimeData plain;
        plain.setText(QStringLiteral("XY"));
        QDropEvent event(pointAt(1), Qt::CopyAction, &plain, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &event);
        return true;
    };
    const Path paths[] = {
        {"insertText", [&] { view->insertText(QStringLiteral("x")); return true; }},
        {"paste", [&] { clipboard->setText(QStringLiteral("pasted")); view->paste(); return true; }},
        {"middle-click paste",
         [&] {
             // Not every platform has a primary selection that the middle button can paste. Where
             // there is none, the path reports false and the loop skips its checks.
             if (!clipboard->supportsSelection())
                 return false;
             clipboard->setText(QStringLiteral("primary"), QClipboard::Selection);
             QTest::mouseClick(view.get(), Qt::MiddleButton, Qt::NoModifier, pointAt(2).toPoint());
             return true;
         }},
        {"drop", dropText},
        {"cut", [&] { view->setSelectedRange(TextRange{0, 2}); view->cut(); return true; }},
        {"deleteBackward", [&] { view->setSelectedRange(TextRange{3, 0}); view->deleteBackward(); return true; }},
        {"undo", [&] { view->undo(); return true; }},
        {"redo", [&] { view->redo(); return true; }},
    };
    for (const Path& path : paths) {
        setText(QStringLiteral("abcdef"), 3);
        undo().removeAllActions();
        view->insertText(QStringLiteral("!")); // something to undo
        // Redo needs an undone step to bring back, otherwise unchanged text would prove nothing.
        // The name is wrapped in std::string because == on two char pointers would compare
        // addresses.
        if (std::string(path.name) == "redo")
            view->undo();
        const QString before = text();
        // Folding comes after the setup, since the gate would also refuse the insertion and the
        // undo above. The text to compare with is "abc!def", or "abcdef" for the redo path.
        view->isFoldedDisplay = true;
        int unfoldRequests = 0;
        view->onUnfoldRequest = [&] { ++unfoldRequests; };
        if (!path.run()) {
            // The flag is cleared on this way out as well, because the next path's setup has to be
            // able to edit.
            view->isFoldedDisplay = false;
            continue;
        }
        EXPECT_EQ(text().toStdString(), before.toStdString()) << path.name;
        if (std::string(path.name) != "drop") { // a refused drop is only not accepted
            EXPECT_EQ(unfoldRequests, 1) << path.name;
        }
        view->isFoldedDisplay = false;
        view->onUnfoldRequest = nullptr;
    }
}
