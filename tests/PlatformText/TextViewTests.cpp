/*
 * Drives a TextView with synthetic key, input-method and clipboard events, then checks its text,
 * selection, undo history, layout and callbacks. The fixture tests share one view joined to one
 * undo manager; a test that needs starting text puts it in with setText, which also empties the
 * history. The TextViewSharing tests build their own storage and put one or two views on it, to
 * check that an edit made through one view, an undo or the storage itself reaches the selection
 * and layout of the others. Expected values are exact offsets, so a change to a sample text shifts
 * the numbers below it.
 */
#include <Platform/Foundation/UndoManager.h>
#include <Platform/Text/TextView.h>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QTest>
#include <QTextCharFormat>

using Platform::TextRange;
using Platform::TextStorage;
using Platform::TextView;
using Platform::UndoManager;

namespace {

class TextViewTest : public testing::Test {
protected:
    // The view is not shown: events are sent straight to it, so no test here waits for a window or
    // for focus. The size matters to the tests that scroll or paint.
    void SetUp() override
    {
        view.resize(600, 400);
        view.setUndoManager(&undo);
        // Keys typed one after another stay one run however slowly a busy machine sends them.
        view.setTypingPauseMilliseconds(typingTogether);
    }
    // One hour in milliseconds, far beyond any delay between two simulated keys.
    static constexpr int typingTogether = 3'600'000;
    // Emptying the history after the text is set means that a later undo() reaches only steps the
    // test itself made, and that canUndo() starts out false.
    void setText(const QString& text)
    {
        view.setString(text);
        undo.removeAllActions();
    }
    void type(const QString& text) { QTest::keyClicks(&view, text); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(&view, key, modifiers); }
    // Sends a key press with key code 0, so the view has only the event's text to go by.
    // QTest::keyClicks turns its characters into Latin-1 first and could not carry the Chinese
    // ones.
    void sendText(const QString& text)
    {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
        QApplication::sendEvent(&view, &press);
    }

    // Declared before the view, so it is destroyed after it and the pointer given in SetUp stays
    // valid for the view's whole life.
    UndoManager undo;
    TextView view;
};

} // namespace

TEST_F(TextViewTest, TypingIsOneUndoStepUntilTheCaretMoves)
{
    type(QStringLiteral("abc"));
    EXPECT_EQ(view.string(), QStringLiteral("abc"));
    EXPECT_EQ(view.selectedRange(), (TextRange{3, 0}));
    view.undo();
    EXPECT_EQ(view.string(), QString());
    view.redo();
    EXPECT_EQ(view.string(), QStringLiteral("abc"));

    // The text goes "ab", "acb", "ab", "adb": moving the caret ends the first run, and c, its
    // deletion and d each become a step because the kind of edit changes between them.
    setText(QString());
    type(QStringLiteral("ab"));
    key(Qt::Key_Left);
    type(QStringLiteral("c"));
    key(Qt::Key_Backspace); // deleting is a run of its own
    type(QStringLiteral("d"));
    EXPECT_EQ(view.string(), QStringLiteral("adb"));
    // Undo passes back through those states: d goes, the deleted c returns, c goes, and last "ab"
    // goes as one step. Four undos use up the history.
    for (const char* expected : {"ab", "acb", "ab", ""}) {
        view.undo();
        EXPECT_EQ(view.string(), QString::fromLatin1(expected));
    }
    EXPECT_FALSE(undo.canUndo());

    // The view can end a step itself.
    type(QStringLiteral("x"));
    // Without this call x and y would join into one run under the hour-long threshold, and the
    // undo below would leave an empty text.
    view.breakUndoCoalescing();
    type(QStringLiteral("y"));
    view.undo();
    EXPECT_EQ(view.string(), QStringLiteral("x"));
}

TEST_F(TextViewTest, ARunOfTypingEndsAtALineBreakAPauseOrAChangeOfKind)
{
    type(QStringLiteral("one"));
    // Return closes the run before it and opens the next one, so the break and "two" are later
    // undone together.
    key(Qt::Key_Return);
    type(QStringLiteral("two"));
    key(Qt::Key_Backspace);
    key(Qt::Key_Backspace);
    type(QStringLiteral("o"));
    EXPECT_EQ(view.string(), QStringLiteral("one\nto"));
    // Undo walks back run by run: "o", the two deletes, "\ntwo", "one".
    for (const char* expected : {"one\nt", "one\ntwo", "one", ""}) {
        view.undo();
        EXPECT_EQ(view.string(), QString::fromLatin1(expected));
    }

    // A pause at least as long as the threshold ends the run; a longer one cannot join it.
    setText(QString());
    type(QStringLiteral("ab"));
    // The threshold is lowered only once the wait is over. Had it been 40 while "ab" was typed, a
    // slow machine could have split a from b; this way the gap of at least 80 ms falls between b
    // and c alone.
    QTest::qWait(80);
    view.setTypingPauseMilliseconds(40);
    type(QStringLiteral("c"));
    // Raised again before d, so that d joins c however late it comes. The first undo then removes
    // "cd" and the second "ab".
    view.setTypingPauseMilliseconds(typingTogether);
    type(QStringLiteral("d"));
    view.undo();
    EXPECT_EQ(view.string(), QStringLiteral("ab"));
    view.undo();
    EXPECT_EQ(view.string(), QString());
}

TEST_F(TextViewTest, UndoSelectsWhatItRestores)
{
    setText(QStringLiteral("hello world"));
    // Covers "hello " with its space. Deleting it leaves the caret at 0, so the selection checked
    // after the undo must come from the undo and not from what was left standing.
    view.setSelectedRange(TextRange{0, 6});
    key(Qt::Key_Delete);
    EXPECT_EQ(view.string(), QStringLiteral("world"));
    view.undo();
    EXPECT_EQ(view.string(), QStringLiteral("hello world"));
    EXPECT_EQ(view.selectedRange(), (TextRange{0, 6}));
}

TEST_F(TextViewTest, EditPathAsksTheViewAndReportsAfterwards)
{
    // Logs both hooks into one list, so their order is checked along with their arguments. No undo
    // manager is set on this view, so the edit path also has to work without one.
    struct Recording : TextView {
        bool allow = true;
        QStringList seen;
        bool shouldChangeText(TextRange range, const QString& text) override
        {
            seen << QStringLiteral("should %1+%2 '%3'").arg(range.location).arg(range.length).arg(text);
            // A refusal through allow skips the base class; with allow set, the base class can
            // still refuse.
            return allow && TextView::shouldChangeText(range, text);
        }
        // Reads the text while the hook runs, so "did 'a'" shows that the edit was already in
        // place by then.
        void didChangeText() override { seen << QStringLiteral("did '%1'").arg(string()); }
    } recording;
    QTest::keyClicks(&recording, QStringLiteral("a"));
    recording.allow = false;
    QTest::keyClicks(&recording, QStringLiteral("b"));
    EXPECT_EQ(recording.string(), QStringLiteral("a"));
    // The refused b leaves a question with no report after it. It is asked at location 1 because a
    // had moved the caret there.
    EXPECT_EQ(recording.seen, (QStringList{QStringLiteral("should 0+0 'a'"), QStringLiteral("did 'a'"),
                                           QStringLiteral("should 1+0 'b'")}));

    recording.allow = true;
    // The hook allows edits again here, so it is the editable flag that must keep c out.
    recording.setEditable(false);
    QTest::keyClicks(&recording, QStringLiteral("c"));
    EXPECT_EQ(recording.string(), QStringLiteral("a"));
}

TEST_F(TextViewTest, StandardKeysMoveAndExtend)
{
    // The lines start at offsets 0, 11 and 17, and the text ends at 32. The third line begins with
    // two spaces, which shows that Home goes to 17, the line's start, and not to 19, its first
    // letter.
    setText(QStringLiteral("alpha beta\ngamma\n  delta epsilon"));
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        TextRange expected;
    };
    // Each step starts from the selection the one before it left, so one wrong move can fail the
    // steps after it, and a new step must fit the state at its place. The two Down moves leave
    // from column 10: the first is held at 16, the end of "gamma", and the second lands at 17 + 10
    // = 27.
    const Step steps[] = {
        {Qt::Key_Right, Qt::NoModifier, {1, 0}},
        {Qt::Key_Right, Qt::ControlModifier, {5, 0}},       // end of "alpha"
        {Qt::Key_Right, Qt::ControlModifier, {10, 0}},      // end of "beta"
        {Qt::Key_Down, Qt::NoModifier, {16, 0}},            // "gamma" is shorter: its end
        {Qt::Key_Down, Qt::NoModifier, {27, 0}},            // back to the goal column where it fits
        {Qt::Key_Home, Qt::NoModifier, {17, 0}},
        {Qt::Key_End, Qt::ShiftModifier, {17, 15}},
        {Qt::Key_Left, Qt::ShiftModifier, {17, 14}},
        {Qt::Key_Left, Qt::NoModifier, {17, 0}},            // collapses to the start
        {Qt::Key_Home, Qt::ControlModifier, {0, 0}},
        {Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier, {0, 32}},
        {Qt::Key_A, Qt::ControlModifier, {0, 32}},
        {Qt::Key_Up, Qt::NoModifier, {0, 0}},               // from the selection's start, on the first row
    };
    for (const Step& step : steps) {
        key(step.key, step.modifiers);
        // The checks share one line of code, so the key's name is added to the message to tell
        // which step failed.
        EXPECT_EQ(view.selectedRange(), step.expected) << QKeySequence(step.key | step.modifiers).toString().toStdString();
    }
}

TEST_F(TextViewTest, WrappedRowsAreLinesForHomeEndAndVerticalMoves)
{
    // Equal words keep the columns of neighbouring rows alike, so moving down from column 2 can be
    // expected to land on column 2 whatever the font.
    const QString words = QStringLiteral("word ").repeated(40);
    setText(words + QStringLiteral("\nnext"));
    view.setWordWrap(true);
    view.setTextContainerWidth(200);
    // This pointer is used again after the key presses below. Nothing in between edits the text or
    // changes the width, which could replace the layout.
    const QTextLayout* layout = view.layoutManager().layoutForLine(0);
    ASSERT_GT(layout->lineCount(), 2);
    const int secondRowStart = layout->lineAt(1).textStart();

    view.setSelectedRange(TextRange{2, 0});
    key(Qt::Key_Down); // the next row of the same line, same column
    EXPECT_EQ(view.selectedRange(), (TextRange{secondRowStart + 2, 0}));
    key(Qt::Key_Home);
    EXPECT_EQ(view.selectedRange(), (TextRange{secondRowStart, 0}));
    key(Qt::Key_End); // stays on its row: before the space it broke at
    // The offset where the third row starts would put the caret on that row, so End stops one
    // earlier, before the space. The comparison of caret tops below confirms that it is still on
    // the second row.
    const int thirdRowStart = layout->lineAt(2).textStart();
    EXPECT_EQ(view.selectedRange(), (TextRange{thirdRowStart - 1, 0}));
    EXPECT_DOUBLE_EQ(view.caretRectForOffset(view.insertionPoint()).top(),
                     view.caretRectForOffset(secondRowStart).top());

    // Paragraph moves take the whole line.
    view.moveToEndOfParagraph();
    // Offset 200, just before the line break: the trailing space belongs to the paragraph and the
    // break does not.
    EXPECT_EQ(view.selectedRange(), (TextRange{words.size(), 0}));
    view.moveToBeginningOfParagraph();
    EXPECT_EQ(view.selectedRange(), (TextRange{0, 0}));
}

TEST_F(TextViewTest, DeleteKeys)
{
    setText(QStringLiteral("one two three"));
    // The caret stands after "two". Ctrl+Backspace takes that word and leaves both spaces, Delete
    // takes the second space, Ctrl+Delete takes "three", and Backspace takes the space that is
    // left.
    view.setSelectedRange(TextRange{7, 0});
    key(Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(view.string(), QStringLiteral("one  three"));
    key(Qt::Key_Delete);
    EXPECT_EQ(view.string(), QStringLiteral("one three"));
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(view.string(), QStringLiteral("one "));
    key(Qt::Key_Backspace);
    EXPECT_EQ(view.string(), QStringLiteral("one"));
    view.setSelectedRange(TextRange{0, 0});
    key(Qt::Key_Backspace); // nothing before the start
    EXPECT_EQ(view.string(), QStringLiteral("one"));
}

TEST_F(TextViewTest, KeysTheMenusOwnAreNeverTakenByTheView)
{
    // Ctrl+A and Ctrl+Delete stand for menu keys that are also the view's own
    // bindings on some desktops (Ctrl+D deletes forward on X11).
    TextView::setKeysReservedByMenus({QKeySequence(Qt::CTRL | Qt::Key_A), QKeySequence(Qt::CTRL | Qt::Key_Delete)});
    // Qt sends ShortcutOverride before it looks for a matching shortcut. A widget that accepts it
    // gets the key as an ordinary press, so accepting a reserved key would keep the menu from
    // seeing it.
    const auto claims = [&](Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text = {}) {
        QKeyEvent override(QEvent::ShortcutOverride, key, modifiers, text);
        QApplication::sendEvent(&view, &override);
        return override.isAccepted();
    };
    setText(QStringLiteral("one two"));
    view.setSelectedRange(TextRange{4, 0});
    EXPECT_FALSE(claims(Qt::Key_A, Qt::ControlModifier));
    EXPECT_FALSE(claims(Qt::Key_Delete, Qt::ControlModifier));
    // The presses are now sent directly, with no menu to catch them: the view must leave a
    // reserved key alone even when it arrives as a press.
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(view.string(), QStringLiteral("one two"));
    EXPECT_EQ(view.selectedRange(), (TextRange{4, 0}));

    // Typing and the plain editing keys stay the view's.
    EXPECT_TRUE(claims(Qt::Key_Delete, Qt::NoModifier));
    EXPECT_TRUE(claims(Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
    key(Qt::Key_Delete);
    type(QStringLiteral("T"));
    EXPECT_EQ(view.string(), QStringLiteral("one Two"));

    // The reserved keys belong to the class and not to one view, so they would stay in force for
    // later tests, where Ctrl+A and Ctrl+Delete are expected to work. The checks above are
    // EXPECTs, which carry on after a failure, so this line is still reached.
    TextView::setKeysReservedByMenus({});
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(view.selectedRange(), (TextRange{0, 7}));
}

TEST_F(TextViewTest, ReturnAndTabTypeIntoTheView)
{
    type(QStringLiteral("a"));
    key(Qt::Key_Return);
    // Tab has to end up as a character in the text, although Qt widgets commonly use it to move
    // the focus.
    key(Qt::Key_Tab);
    type(QStringLiteral("b"));
    EXPECT_EQ(view.string(), QStringLiteral("a\n\tb"));
}

TEST_F(TextViewTest, NonAsciiKeyTextAndInputMethodCommit)
{
    sendText(QStringLiteral("中"));
    EXPECT_EQ(view.string(), QStringLiteral("中"));

    // Composition: the preedit shows at the caret without entering the text.
    const qreal caretBefore = view.caretRectForOffset(1).x();
    // The composed letters live in the layout, at offset 1, while the storage keeps its one
    // character.
    QInputMethodEvent preedit(QStringLiteral("wen"), {});
    QApplication::sendEvent(&view, &preedit);
    EXPECT_EQ(view.string(), QStringLiteral("中"));
    EXPECT_TRUE(view.layoutManager().hasPreedit());
    EXPECT_EQ(view.layoutManager().preeditOffset(), 1);
    // An input method places its candidate window by this rectangle, so it has to count the width
    // of "wen" and not stay where offset 1 was before the composition.
    const QRectF preeditCaret = view.inputMethodQuery(Qt::ImCursorRectangle).toRectF();
    EXPECT_GT(preeditCaret.x(), caretBefore + 1);

    // The event's preedit is empty, so it ends the composition as well as inserting the text.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("文"));
    QApplication::sendEvent(&view, &commit);
    EXPECT_EQ(view.string(), QStringLiteral("中文"));
    EXPECT_FALSE(view.layoutManager().hasPreedit());
    EXPECT_EQ(view.selectedRange(), (TextRange{2, 0}));
    EXPECT_EQ(view.inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("中文"));
    EXPECT_EQ(view.inputMethodQuery(Qt::ImCursorPosition).toInt(), 2);

    // A commit that replaces text before the caret (a correction).
    QInputMethodEvent correction;
    // The start is relative to the caret: from offset 2, -1 with length 1 names the range {1, 1},
    // which holds the character just committed.
    correction.setCommitString(QStringLiteral("字"), -1, 1);
    QApplication::sendEvent(&view, &correction);
    EXPECT_EQ(view.string(), QStringLiteral("中字"));
}

TEST_F(TextViewTest, PreeditReplacesTheSelection)
{
    setText(QStringLiteral("abc"));
    view.setSelectedRange(TextRange{1, 1});
    QInputMethodEvent preedit(QStringLiteral("x"), {});
    QApplication::sendEvent(&view, &preedit);
    // The selected b is gone as soon as composition starts, not when it is committed. The commit
    // then inserts at offset 1, between a and c.
    EXPECT_EQ(view.string(), QStringLiteral("ac"));
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("X"));
    QApplication::sendEvent(&view, &commit);
    EXPECT_EQ(view.string(), QStringLiteral("aXc"));
}

TEST_F(TextViewTest, CopyCutAndPaste)
{
    setText(QStringLiteral("copy me"));
    view.setSelectedRange(TextRange{0, 4});
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("copy"));
    view.setSelectedRange(TextRange{7, 0});
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(view.string(), QStringLiteral("copy mecopy"));
    // The caret ends after the pasted text: 7 + 4 = 11.
    EXPECT_EQ(view.selectedRange(), (TextRange{11, 0}));

    // The pair \r\n must arrive as a single \n. The undo after it takes back this paste alone, so
    // two pastes in a row are two steps.
    QGuiApplication::clipboard()->setText(QStringLiteral("x\r\ny"));
    view.paste();
    EXPECT_EQ(view.string(), QStringLiteral("copy mecopyx\ny"));
    view.undo();
    EXPECT_EQ(view.string(), QStringLiteral("copy mecopy"));

    view.setSelectedRange(TextRange{4, 3});
    key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(view.string(), QStringLiteral("copycopy"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral(" me"));
}

TEST(TextViewSharing, TwoViewsOnOneStorageStayConsistent)
{
    auto storage = std::make_shared<TextStorage>(QStringLiteral("one\ntwo\nthree"));
    UndoManager undo; // the document's: one history for both views
    TextView left(storage);
    TextView right(storage);
    left.setUndoManager(&undo);
    right.setUndoManager(&undo);
    left.resize(400, 300);
    right.resize(200, 300);
    right.setSelectedRange(TextRange{8, 5}); // "three"
    const qreal row = right.layoutManager().rowHeight();
    // Lays out all three lines before the edit, so that layouts already made have to be moved or
    // dropped when the lines shift. Without it the checks below could pass on layouts made fresh
    // afterwards.
    right.layoutManager().ensureLayoutForLines(0, 2);

    left.setSelectedRange(TextRange{0, 0});
    QTest::keyClicks(&left, QStringLiteral("zero"));
    QTest::keyClick(&left, Qt::Key_Return);
    EXPECT_EQ(storage->text(), QStringLiteral("zero\none\ntwo\nthree"));
    // "zero" and the line break are five characters inserted before the selection, so 8 becomes 13
    // and the length stays.
    EXPECT_EQ(right.selectedRange(), (TextRange{13, 5}));
    EXPECT_EQ(right.layoutManager().lineCount(), 4);
    EXPECT_DOUBLE_EQ(right.layoutManager().yForLine(3), 3 * row);
    EXPECT_DOUBLE_EQ(right.caretRectForOffset(13).top(), right.textContainerOrigin().y() + 3 * row);
    EXPECT_EQ(right.layoutManager().layoutForLine(3)->text(), QStringLiteral("three"));

    // Typing in the second view is a step of its own in the shared history.
    right.setSelectedRange(TextRange{18, 0});
    QTest::keyClicks(&right, QStringLiteral("!"));
    right.undo();
    EXPECT_EQ(storage->text(), QStringLiteral("zero\none\ntwo\nthree"));
    // The first view's typing, undone from the second: the line break, then the word.
    right.undo();
    EXPECT_EQ(storage->text(), QStringLiteral("zeroone\ntwo\nthree"));
    right.undo();
    EXPECT_EQ(storage->text(), QStringLiteral("one\ntwo\nthree"));
    EXPECT_EQ(left.layoutManager().lineCount(), 3);
    // Undo was asked of the right view, yet its caret just follows the text: from 18 to 17 when
    // the line break goes, then to 13 when "zero" goes.
    EXPECT_EQ(right.selectedRange(), (TextRange{13, 0}));

    // An edit over the other view's selection collapses it to the edit's start.
    right.setSelectedRange(TextRange{4, 3}); // "two"
    left.replaceCharacters(TextRange{2, 4}, QStringLiteral("-"));
    EXPECT_EQ(storage->text(), QStringLiteral("on-o\nthree"));
    // The edit replaces offsets 2 to 6 with one character. The selection's start, 4, lay inside
    // and falls back to 2; its end, 7, lay behind and moves by 1 - 4 to 4. What stays selected is
    // "-o".
    EXPECT_EQ(right.selectedRange(), (TextRange{2, 2}));
}

TEST(TextViewSharing, ObserversOfTheStorageFindViewsAlreadyInStep)
{
    auto storage = std::make_shared<TextStorage>(QStringLiteral("a\nb\nc\nd\ne"));
    // No line count can be -1, so a listener that did not run would show.
    qsizetype linesSeen = -1;
    TextRange selectionSeen;
    std::unique_ptr<TextView> view;
    // Connected before the view exists, as a document's own listener is.
    QObject::connect(storage.get(), &TextStorage::textChanged, [&](const Platform::TextChange&) {
        linesSeen = view->layoutManager().lineCount();
        selectionSeen = view->selectedRange();
        // Asks for a caret at the new end of the text in the middle of the announcement. The
        // result is dropped: the point is that the view can already answer for the new length.
        view->caretRectForOffset(storage->length());
    });
    // Qt calls directly connected slots in the order they were connected. A view that followed the
    // storage by a slot of its own on this signal would therefore be updated after the listener
    // above, which would still see five lines.
    view = std::make_unique<TextView>(storage);
    view->setSelectedRange(TextRange{8, 1}); // "e"
    ASSERT_TRUE(storage->replace(TextRange{0, 6}, QString()).has_value());
    EXPECT_EQ(linesSeen, 2);
    // Removing six characters moves "e" from 8 to 2, and the two lines left are "d" and "e".
    EXPECT_EQ(selectionSeen, (TextRange{2, 1}));
}

TEST(TextViewSharing, SelectionHooksRunForOwnAndOthersEdits)
{
    struct Counting : TextView {
        using TextView::TextView;
        int selectionChanges = 0;
        void didChangeSelection() override { ++selectionChanges; }
    };
    auto storage = std::make_shared<TextStorage>(QStringLiteral("abc\ndef"));
    Counting editing(storage);
    Counting other(storage);
    editing.setSelectedRange(TextRange{3, 0});
    other.setSelectedRange(TextRange{5, 0});
    // Placing the carets may have run the hooks too, so counting starts afresh here.
    editing.selectionChanges = other.selectionChanges = 0;

    // Backspace: the caret lands where the edit already moved it; still a change.
    QTest::keyClick(&editing, Qt::Key_Backspace);
    EXPECT_EQ(editing.selectedRange(), (TextRange{2, 0}));
    // Exactly one: the shift made by the edit and the caret set after it must not be reported
    // separately.
    EXPECT_EQ(editing.selectionChanges, 1);
    EXPECT_EQ(other.selectedRange(), (TextRange{4, 0}));
    EXPECT_EQ(other.selectionChanges, 1);

    // An edit after the other view's caret leaves it alone.
    editing.replaceCharacters(TextRange{6, 0}, QStringLiteral("!"));
    EXPECT_EQ(other.selectionChanges, 1);

    // Size callbacks come when both views are in step.
    qsizetype otherLines = -1;
    editing.onDocumentSizeChanged = [&] { otherLines = other.layoutManager().lineCount(); };
    editing.replaceCharacters(TextRange{0, 0}, QStringLiteral("x\ny\n"));
    // The text had two lines and gains two breaks. A count of 2 would mean that the callback ran
    // before the other view had taken in the edit.
    EXPECT_EQ(otherLines, 4);
}

TEST(TextViewSharing, UndoOutlivesTheViewThatEdited)
{
    auto storage = std::make_shared<TextStorage>(QStringLiteral("abc"));
    UndoManager undo;
    {
        // The view is destroyed at the end of this block while its typing stays in the history, so
        // undo and redo must work on the storage without reaching for the view.
        TextView gone(storage);
        gone.setUndoManager(&undo);
        gone.setSelectedRange(TextRange{3, 0});
        QTest::keyClicks(&gone, QStringLiteral("de"));
    }
    ASSERT_EQ(storage->text(), QStringLiteral("abcde"));
    undo.undo();
    EXPECT_EQ(storage->text(), QStringLiteral("abc"));
    undo.redo();
    EXPECT_EQ(storage->text(), QStringLiteral("abcde"));
}

TEST_F(TextViewTest, ScrollingToARangeMovesTheOffsetsThroughTheHook)
{
    QString text;
    for (int line = 0; line < 1000; ++line)
        text += QStringLiteral("line %1\n").arg(line);
    setText(text);
    int scrolled = 0;
    int resized = 0;
    // Set after setText, so filling the view is not counted.
    view.onScrollOffsetsChanged = [&] { ++scrolled; };
    view.onDocumentSizeChanged = [&] { ++resized; };

    const qsizetype target = view.textStorage()->lineStart(500);
    view.setSelectedRange(TextRange{target, 0});
    view.scrollRangeToVisible(view.selectedRange());
    // Selecting and then scrolling give one call in all: setting the selection does not scroll by
    // itself.
    EXPECT_EQ(scrolled, 1);
    // The rectangle is in the view's own coordinates, so after scrolling it has to lie between 0
    // and the view's height.
    const QRectF caret = view.caretRectForOffset(target);
    EXPECT_GE(caret.top(), 0);
    EXPECT_LE(caret.bottom(), view.height());
    EXPECT_EQ(view.visibleCharacterRange().contains(target), true);

    // Key moves ask the same hook; an edit that adds a line reports a new size.
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(scrolled, 2);
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(resized, 1);
    // A thousand lines each ending in a break make 1001 with the empty last one, and Return adds
    // another. The inset counts at the top and at the bottom.
    EXPECT_DOUBLE_EQ(view.documentHeight(),
                     1002 * view.layoutManager().rowHeight() + 2 * view.textContainerInset().height());

    // An owner that follows the caret itself: the view asks for no scroll of its
    // own, whether a key, a request, typing or undo wants something shown.
    view.setOwnerFollowsCaret(true);
    // Taken after Return, which may have scrolled as well, so only what follows is measured.
    const int scrolledBefore = scrolled;
    const qreal offset = view.contentOffset();
    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    view.scrollRangeToVisible(TextRange{target, 0});
    type(QStringLiteral("x"));
    view.undo();
    EXPECT_EQ(scrolled, scrolledBefore);
    EXPECT_EQ(view.contentOffset(), offset);
    // Guards the two checks above: in a view already at the top, Ctrl+Home would have nothing to
    // scroll and they would prove little.
    EXPECT_GT(offset, 0);
}

TEST_F(TextViewTest, PaintsOnlyTheVisibleLines)
{
    QString text;
    for (int line = 0; line < 50000; ++line)
        text += QStringLiteral("line %1\n").arg(line);
    setText(text);
    view.setContentOffset(view.layoutManager().yForLine(30000));
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    view.render(&image);
    EXPECT_TRUE(view.layoutManager().isLaidOut(30001));
    EXPECT_FALSE(view.layoutManager().isLaidOut(29000));
    EXPECT_LT(view.layoutManager().cachedLayoutCountForTesting(), 100);
}

TEST_F(TextViewTest, AccessibleAsEditableText)
{
    view.setAccessibleName(QStringLiteral("Editor"));
    setText(QStringLiteral("hello"));
    // The interface belongs to Qt's accessibility cache, so the test must not delete it.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Editor"));
    ASSERT_NE(accessible->textInterface(), nullptr);
    EXPECT_EQ(accessible->textInterface()->characterCount(), 5);
    // The accessibility call takes a start and an end offset, while TextRange holds a start and a
    // length: 1 to 3 becomes {1, 2}.
    accessible->textInterface()->setSelection(0, 1, 3);
    EXPECT_EQ(view.selectedRange(), (TextRange{1, 2}));
}
