// Keyboard editing of the editor text view, driven by real key and input-method
// events.

#include <tests/Editing/CaretMarks.h>
#include "EditorViewFixture.h"

using Platform::TextRange;

using EditorTextViewEditing = EditorViewTest;

// At a single caret, typed characters join the step in progress. Return opens a new step that also
// takes in the text typed after it, and Backspace opens another. The keys below therefore leave
// three steps: "ab cd", the line break with "ef", and the deletion of "f".
TEST_F(EditorTextViewEditing, ARunOfTypingIsOneUndoStep)
{
    setText(QString());
    type("ab cd");
    EXPECT_EQ(undo().undoCount(), 1);
    key(Qt::Key_Return);
    type("ef");
    key(Qt::Key_Backspace);
    EXPECT_EQ(text(), QStringLiteral("ab cd\ne"));
    // Each run comes back in one step: the delete, the new line with its text, the first line.
    for (const char* expected : {"ab cd\nef", "ab cd", ""}) {
        key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(text(), QString::fromLatin1(expected));
    }
    // Redo replays one step, the oldest of the three just undone, so "ab cd" returns while the
    // line break and "ef" stay undone.
    key(Qt::Key_Z, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(text(), QStringLiteral("ab cd"));
}

TEST_F(EditorTextViewEditing, UndoGoesToTheDocumentWhileItLivesThenToTheFallback)
{
    auto documentHistory = std::make_shared<Platform::UndoManager>();
    // The callback holds the history weakly, so handing it to the view does not keep the manager
    // alive. After the last owner lets go, lock() yields an empty pointer and the callback returns
    // null, which makes the view turn to its fallback manager.
    view->setDocumentUndoManager([weak = std::weak_ptr<Platform::UndoManager>(documentHistory)] {
        const auto manager = weak.lock();
        return manager.get();
    });
    setText(QString());
    type("x");
    EXPECT_EQ(view->undoManager(), documentHistory.get());
    EXPECT_EQ(documentHistory->undoCount(), 1);
    EXPECT_EQ(view->fallbackUndoManager().undoCount(), 0);

    // documentHistory is the only owner, so this destroys the manager together with the step
    // recorded for "x". The text is untouched, and the next edit is the first one the fallback
    // manager counts.
    documentHistory.reset();
    EXPECT_EQ(view->documentUndoManager(), nullptr);
    EXPECT_EQ(view->undoManager(), &view->fallbackUndoManager());
    type("y");
    EXPECT_EQ(view->fallbackUndoManager().undoCount(), 1);
    EXPECT_EQ(text(), QStringLiteral("xy"));
}

TEST_F(EditorTextViewEditing, ReturnAutoIndentsAndUndoesInOneStep)
{
    struct Case {
        const char* before;
        const char* after;
    };
    // The new line copies the whitespace that stands before the caret, character for character, so
    // "  \t" keeps its tab. An opening brace before the caret adds four spaces: "  {" gives 2 + 4
    // = 6. A closing bracket right after the caret moves to a line of its own at the old indent,
    // even when no opener precedes the caret, as in "call(x|)". With the caret inside the indent,
    // just the 2 spaces before it are copied; copying all 4 would push "indented" out to 6.
    const Case cases[] = {
        {"if true {|", "if true {\n    |"},
        {"  {|}", "  {\n      |\n  }"},
        {"  call(x|)", "  call(x\n  |\n  )"},
        {"  \tcode|", "  \tcode\n  \t|"},
        {"    co|de", "    co\n    |de"},
        {"  |  indented", "  \n  |  indented"},
    };
    for (const Case& c : cases) {
        // withCaret takes the bar out of the string and gives back the plain text and the bar's
        // offset, so "  {|}" becomes "  {}" and 3. marked puts a bar back in, which lets one
        // comparison check both text and caret.
        const auto [before, caretBefore] = withCaret(c.before);
        setText(before, caretBefore);
        // The history has to be empty before the key press. Only then does canUndo() being false
        // after a single undo show that the break, the indent and any moved bracket were recorded
        // as one step.
        undo().removeAllActions();
        key(Qt::Key_Return);
        EXPECT_EQ(marked(text(), caret()), QString::fromUtf8(c.after)) << c.before;
        key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(text(), before) << c.before;
        EXPECT_FALSE(undo().canUndo()) << c.before;
    }
}

TEST_F(EditorTextViewEditing, ReturnWithoutAutoIndentOrWithASelectionIsAPlainLineBreak)
{
    view->autoIndentEnabled = false;
    // Offset 5 is just after the brace, where auto-indent would have added eight spaces: the four
    // copied and one more level. With it off, not even the existing indent is copied.
    setText(QStringLiteral("    {"), 5);
    key(Qt::Key_Return);
    EXPECT_EQ(text(), QStringLiteral("    {\n"));

    view->autoIndentEnabled = true;
    setText(QStringLiteral("    abc"));
    // The range covers "bc", at offsets 5 and 6. Return replaces the selection with a bare line
    // feed, so the four leading spaces are not carried over although auto-indent is on again.
    view->setSelectedRange(TextRange{5, 2});
    key(Qt::Key_Return);
    EXPECT_EQ(text(), QStringLiteral("    a\n"));
}

TEST_F(EditorTextViewEditing, MarkdownListsContinueAndEnd)
{
    view->markdownEditingEnabled = true;
    struct Case {
        const char* before;
        const char* after;
    };
    // Return repeats the item's indent and marker. A ticked box comes back unticked, and a number
    // is repeated as it stands: 12 is followed by 12, not 13. Splitting an item gives its tail a
    // marker too. On an item with no text, Return ends the list instead: the marker goes, the
    // indent stays and no line is added.
    const Case cases[] = {
        {"- item|", "- item\n- |"},
        {"- [x] done|", "- [x] done\n- [ ] |"},
        {"  12. twelve|", "  12. twelve\n  12. |"},
        {"- it|em", "- it\n- |em"},
        {"intro\n  - |\nafter", "intro\n  |\nafter"},
        {"plain {|", "plain {\n    |"}, // not a list: auto-indent
    };
    for (const Case& c : cases) {
        const auto [before, caretBefore] = withCaret(c.before);
        setText(before, caretBefore);
        key(Qt::Key_Return);
        EXPECT_EQ(marked(text(), caret()), QString::fromUtf8(c.after)) << c.before;
    }

    // Without Markdown editing the marker is ordinary text. The line has no leading whitespace to
    // copy, so the result is a bare line break.
    view->markdownEditingEnabled = false;
    setText(QStringLiteral("- item"), 6);
    key(Qt::Key_Return);
    EXPECT_EQ(text(), QStringLiteral("- item\n"));
}

TEST_F(EditorTextViewEditing, TypingAtSeveralCaretsIsOneUndoStep)
{
    setText(QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz"), 10);
    // The carets sit at 10 and 20. Each key press inserts one character at both, so the second
    // caret moves by two per press, once for the insertion before it and once for its own: 20, 22,
    // 24. The first goes 10, 11, 12.
    view->setExtraCursorsForTesting({20});
    type("a");
    type("b");
    EXPECT_EQ(text(), QStringLiteral("0123456789ababcdefghijabklmnopqrstuvwxyz"));
    EXPECT_EQ(caret(), 12);
    EXPECT_EQ(view->extraCursors(), (std::vector<qsizetype>{24}));
    key(Qt::Key_Z, Qt::ControlModifier);
    // Each key press was a step of its own, each covering both carets.
    EXPECT_EQ(text(), QStringLiteral("0123456789aabcdefghijaklmnopqrstuvwxyz"));
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(), QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyz"));
    // The extra caret went back with the text it followed.
    EXPECT_EQ(view->extraCursors(), (std::vector<qsizetype>{20}));
}

TEST_F(EditorTextViewEditing, AnEditAtManyCaretsIsAnnouncedOnce)
{
    // The primary caret is on the first row and an extra one at the start of each of the other 39,
    // so one key press makes 40 insertions. Listeners must still hear of a single text change and
    // a single selection change, not one per caret.
    setText(numberedRows(40, false), 0);
    std::vector<qsizetype> extras;
    for (int line = 1; line < 40; ++line)
        extras.push_back(view->textStorage()->lineStart(line));
    view->setExtraCursorsForTesting(extras);
    int announced = 0;
    int selectionHooks = 0;
    QObject::connect(view->textStorage().get(), &Platform::TextStorage::textChanged, [&] { ++announced; });
    view->onSelectionDidChange = [&] { ++selectionHooks; };
    type("#");
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(selectionHooks, 1);
    EXPECT_EQ(caret(), 1);
    EXPECT_EQ(view->extraCursors().size(), 39u);
    // Line indexes start at 0, so 39 is the last row. Its length shows that the insertion reached
    // the last caret and happened there once.
    EXPECT_EQ(view->textStorage()->lineContentRange(39).length, QStringLiteral("#row 40").size());
}

TEST_F(EditorTextViewEditing, InputMethodCommitReachesEveryCaretInOneStep)
{
    // The carets are at 1, 4 and 7, one in the middle of each row. The commit adds two characters
    // at each, so a caret moves by its own two and by two for each caret before it: 1 + 2 = 3, 4 +
    // 4 = 8, 7 + 6 = 13.
    setText(QStringLiteral("ab\ncd\nef"), 1);
    view->addCursor(false);
    view->addCursor(false);
    ASSERT_EQ(view->extraCursors(), (std::vector<qsizetype>{4, 7}));
    // Composing text is not part of the document. Until the commit the string stays as it was, and
    // the commit is the one step that undo later removes from all three rows.
    preedit(QStringLiteral("ㄓ"));
    EXPECT_EQ(text(), QStringLiteral("ab\ncd\nef"));
    commit(QStringLiteral("中文"));
    EXPECT_EQ(text(), QStringLiteral("a中文b\nc中文d\ne中文f"));
    EXPECT_EQ(caret(), 3);
    EXPECT_EQ(view->extraCursors(), (std::vector<qsizetype>{8, 13}));
    EXPECT_EQ(undo().undoCount(), 1);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(), QStringLiteral("ab\ncd\nef"));
}

TEST_F(EditorTextViewEditing, DeletingAtSeveralCarets)
{
    struct Case {
        const char* text;
        qsizetype primary;
        std::vector<qsizetype> extras;
        int key;
        const char* after;
        qsizetype caret;
        std::vector<qsizetype> extrasAfter;
    };
    // A caret with nothing to delete stays put and does not stop the others: Backspace at 0, or
    // Delete at 8, the end of the text. Every other caret shifts left by the characters removed
    // before it. In the second row Backspace takes "b" and "e", so the caret at 5 lands on 5 - 2 =
    // 3. In the last row 4 and 5 both land on 3, and one caret is left.
    const Case cases[] = {
        {"abcdefgh", 0, {5}, Qt::Key_Backspace, "abcdfgh", 0, {4}},
        {"abcdefgh", 2, {5}, Qt::Key_Backspace, "acdfgh", 1, {3}},
        {"abcdefgh", 2, {8}, Qt::Key_Delete, "abdefgh", 2, {7}},
        {"abcdefgh", 1, {7}, Qt::Key_Delete, "acdefg", 1, {6}},
        // Adjacent carets meet: they merge instead of typing twice later.
        {"abcdefgh", 4, {5}, Qt::Key_Backspace, "abcfgh", 3, {}},
    };
    for (const Case& c : cases) {
        setText(QString::fromUtf8(c.text), c.primary);
        view->setExtraCursorsForTesting(c.extras);
        undo().removeAllActions();
        key(c.key);
        EXPECT_EQ(text(), QString::fromUtf8(c.after)) << c.text << " " << c.primary;
        EXPECT_EQ(caret(), c.caret) << c.text << " " << c.primary;
        EXPECT_EQ(view->extraCursors(), c.extrasAfter) << c.text << " " << c.primary;
        EXPECT_EQ(undo().undoCount(), 1);
        key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(text(), QString::fromUtf8(c.text));
    }
}

TEST_F(EditorTextViewEditing, AddingCaretsAboveAndBelow)
{
    QString lines;
    for (int i = 1; i <= 12; ++i)
        lines += (i == 8 ? QStringLiteral("ab") : QStringLiteral("line %1 text").arg(i, 2, 10, QChar(u'0'))) + u'\n';
    view->setString(lines);
    const auto startOf = [&](qsizetype line) { return view->textStorage()->lineStart(line - 1); };
    view->setSelectedRange(TextRange{startOf(10) + 5, 0});
    int changes = 0;
    // The callback fires when the set of extra carets really changes. An addCursor call that finds
    // no room, or finds a caret already in place, must leave the count alone.
    view->onExtraCursorsChanged = [&] { ++changes; };

    for (int i = 0; i < 3; ++i)
        view->addCursor(true);
    // The third starts from the caret on the short line, so its column is 2.
    EXPECT_EQ(view->extraCursors(), (std::vector<qsizetype>{startOf(7) + 2, startOf(8) + 2, startOf(9) + 5}));
    EXPECT_EQ(changes, 3);

    // Below starts from the last extra caret and finds the primary one there.
    view->addCursor(false);
    EXPECT_EQ(view->extraCursors().size(), 3u);
    EXPECT_EQ(changes, 3);

    view->clearExtraCursors();
    // The caret is on the first line, so there is no line above to take another one.
    view->setSelectedRange(TextRange{3, 0});
    view->addCursor(true);
    EXPECT_TRUE(view->extraCursors().empty());

    // Nothing with a selection, nothing twice.
    view->setSelectedRange(TextRange{startOf(2), 3});
    view->addCursor(false);
    EXPECT_TRUE(view->extraCursors().empty());
    view->setSelectedRange(TextRange{startOf(12) + 1, 0});
    view->addCursor(false);
    EXPECT_TRUE(view->extraCursors().empty()); // the empty line after the final LF takes none
    view->setSelectedRange(TextRange{startOf(3) + 1, 0});
    view->setExtraCursorsForTesting({startOf(1) + 1});
    view->addCursor(false);
    view->addCursor(false);
    EXPECT_EQ(view->extraCursors(), (std::vector<qsizetype>{startOf(1) + 1, startOf(2) + 1}));
}

// Home, End and the page keys move the caret here, so they drop the extra
// carets as the arrows do; typing then goes to the moved caret alone.
TEST_F(EditorTextViewEditing, NavigationKeysClearExtraCaretsBeforeMoving)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* after;
    };
    // The primary caret starts at 1 and the extra one at 5, both in column 1. Shift+Down selects
    // from 1 to 5, so "x" replaces "ne\nt" and gives "oxwo". Page Down goes to the very end of
    // this short text instead of keeping the column.
    const Case cases[] = {
        {Qt::Key_Right, Qt::NoModifier, "onxe\ntwo\nthree"},
        {Qt::Key_Down, Qt::ShiftModifier, "oxwo\nthree"},
        {Qt::Key_End, Qt::NoModifier, "onex\ntwo\nthree"},
        {Qt::Key_Home, Qt::NoModifier, "xone\ntwo\nthree"},
        {Qt::Key_End, Qt::ControlModifier, "one\ntwo\nthreex"},
        {Qt::Key_PageDown, Qt::NoModifier, "one\ntwo\nthreex"},
    };
    for (const Case& c : cases) {
        setText(QStringLiteral("one\ntwo\nthree"), 1);
        view->addCursor(false);
        // The extra caret must exist first, otherwise the check after the key press would hold
        // without the key having done anything.
        ASSERT_TRUE(view->hasExtraCursors());
        key(c.key, c.modifiers);
        EXPECT_FALSE(view->hasExtraCursors()) << c.after;
        type("x");
        EXPECT_EQ(text(), QString::fromUtf8(c.after));
    }
}

TEST_F(EditorTextViewEditing, TabAndBacktab)
{
    struct Case {
        const char* text;
        TextRange selection;
        bool backtab;
        const char* after;
        TextRange selectionAfter;
    };
    // Tab with a bare caret inserts four spaces there, while a selection over several lines shifts
    // whole lines. Shift-Tab takes one tab or up to four spaces off each line, so six spaces
    // become two. Afterwards the selection covers the shifted lines with their line feeds: 6 + 5 +
    // 6 = 17 in the third row. When the selection ends just after a line feed, the line that
    // starts there is not shifted.
    const Case cases[] = {
        {"ab", {1, 0}, false, "a    b", {5, 0}},                               // a unit, not a tab stop
        {"  ab\ncd", {3, 0}, true, "ab\ncd", {0, 3}},                          // Shift-Tab without a selection
        {"a\n\nb\nc", {0, 4}, false, "    a\n    \n    b\nc", {0, 17}},        // three lines, empty one too
        {"\tx\n      y\nz", {1, 6}, true, "x\n  y\nz", {0, 6}},
        {"a\nb\n", {0, 4}, false, "    a\n    b\n", {0, 12}},                  // a block ending with its LF
    };
    for (const Case& c : cases) {
        view->setString(QString::fromUtf8(c.text));
        view->setSelectedRange(c.selection);
        undo().removeAllActions();
        if (c.backtab)
            key(Qt::Key_Backtab, Qt::ShiftModifier);
        else
            key(Qt::Key_Tab);
        EXPECT_EQ(text(), QString::fromUtf8(c.after)) << c.text;
        EXPECT_EQ(view->selectedRange(), c.selectionAfter) << c.text;
        EXPECT_EQ(undo().undoCount(), 1) << c.text;
    }

    // With soft tabs off, the key inserts a real tab character in place of the spaces.
    view->useSoftTabs = false;
    setText(QStringLiteral("ab"), 1);
    key(Qt::Key_Tab);
    EXPECT_EQ(text(), QStringLiteral("a\tb"));
}

// Block indent with extra carets or selections shifts every line under them
// once; it never pastes the block at each caret.
TEST_F(EditorTextViewEditing, BlockIndentWithExtraCaretsShiftsEachLineOnce)
{
    const QString original = QStringLiteral("    one\n    two\n    three\nfour\n    five");
    struct Case {
        TextRange primary;
        std::vector<qsizetype> extras;
        bool backtab;
        const char* after;
    };
    // The lines start at 0, 8, 16, 26 and 31. Offsets 13 and 21 are thus in "two" and "three", and
    // 34 and 37 in "five". Lines without a caret between the touched ones keep their indent, as
    // the second and third rows show.
    const Case cases[] = {
        {{5, 0}, {13, 21}, true, "one\ntwo\nthree\nfour\n    five"},
        {{5, 0}, {37}, true, "one\n    two\n    three\nfour\nfive"},
        {{4, 3}, {21, 34}, false, "        one\n    two\n        three\nfour\n        five"},
        {{5, 0}, {6, 13}, true, "one\ntwo\n    three\nfour\n    five"}, // two carets on one line: once
    };
    for (const Case& c : cases) {
        view->setString(original);
        view->setSelectedRange(c.primary);
        view->setExtraCursorsForTesting(c.extras);
        undo().removeAllActions();
        if (c.backtab)
            key(Qt::Key_Backtab, Qt::ShiftModifier);
        else
            key(Qt::Key_Tab);
        EXPECT_EQ(text(), QString::fromUtf8(c.after));
        // The extra carets are dropped after the shift, so typing next goes to one place. The
        // whole shift, however many lines it touched, is one step in the history.
        EXPECT_FALSE(view->hasExtraCursors());
        EXPECT_EQ(undo().undoCount(), 1);
        key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(text(), original);
    }
}

TEST_F(EditorTextViewEditing, FoldedDisplayMovesTheCaretButWithholdsEveryEdit)
{
    setText(QStringLiteral("folded\ntext"), 2);
    view->addCursor(false);
    view->isFoldedDisplay = true;
    int unfoldRequests = 0;
    // The callback counts and leaves isFoldedDisplay set. An edit checks the flag again after
    // asking, so every attempt below stays blocked.
    view->onUnfoldRequest = [&] { ++unfoldRequests; };

    key(Qt::Key_Left); // clears the extra carets first, then moves
    EXPECT_FALSE(view->hasExtraCursors());
    EXPECT_EQ(caret(), 1);
    key(Qt::Key_End);
    EXPECT_EQ(caret(), 6);
    EXPECT_EQ(unfoldRequests, 0);
    // Each edit asks to unfold; the display stays folded here, so none lands.
    type("xy");
    key(Qt::Key_Return);
    key(Qt::Key_Backspace);
    commit(QStringLiteral("字"));
    EXPECT_EQ(text(), QStringLiteral("folded\ntext"));
    // "xy" arrives as two key presses, so the five requests are x, y, Return, Backspace and the
    // commit.
    EXPECT_EQ(unfoldRequests, 5);
    EXPECT_FALSE(undo().canUndo());

    view->onUnfoldRequest = nullptr;
    type("z"); // no callback: still withheld
    EXPECT_EQ(text(), QStringLiteral("folded\ntext"));
}

TEST_F(EditorTextViewEditing, InputMethodPreeditThenCommit)
{
    setText(QStringLiteral("ab"), 1);
    preedit(QStringLiteral("ㄓㄨㄥ"));
    EXPECT_EQ(text(), QStringLiteral("ab"));
    EXPECT_TRUE(view->layoutManager().hasPreedit());
    commit(QStringLiteral("中"));
    EXPECT_FALSE(view->layoutManager().hasPreedit());
    EXPECT_EQ(text(), QStringLiteral("a中b"));
    EXPECT_EQ(caret(), 2);
    // A commit needs no composing text before it. It is also a step of its own: the undo below
    // takes out these two characters and leaves the earlier one.
    commit(QStringLiteral("文字"));
    EXPECT_EQ(text(), QStringLiteral("a中文字b"));
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(), QStringLiteral("a中b"));
}

// A second view on the same text (the split editor) keeps its own carets and
// numbers right while the first view edits.
TEST_F(EditorTextViewEditing, SecondViewOnTheSameTextFollowsEdits)
{
    // One document history for both views, as the split editor has.
    Platform::UndoManager documentHistory;
    view->setDocumentUndoManager([&] { return &documentHistory; });
    setText(QStringLiteral("alpha\nbeta\ngamma\ndelta"), 0);
    EditorTextView second(view->textStorage());
    second.setDocumentUndoManager([&] { return &documentHistory; });
    second.resize(400, 300);
    second.showsLineNumbers = true;
    second.setTextContainerInset(QSizeF(50, 4));
    second.show();
    // The second view has to be on screen before it can be repainted and its visible line numbers
    // read.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    second.setSelectedRange(TextRange{13, 0}); // in "gamma"
    second.setExtraCursorsForTesting({19});     // in "delta"

    // The two keys put "x" and a line feed at the start, two characters before both carets of the
    // second view. They stay beside the same letters: 13 becomes 15 and 19 becomes 21.
    type("x");
    key(Qt::Key_Return);
    EXPECT_EQ(second.string(), QStringLiteral("x\nalpha\nbeta\ngamma\ndelta"));
    EXPECT_EQ(second.insertionPoint(), 15);
    EXPECT_EQ(second.extraCursors(), (std::vector<qsizetype>{21}));
    second.repaint();
    EXPECT_EQ(second.visibleLineNumbersForTesting(), (std::vector<qsizetype>{1, 2, 3, 4, 5}));

    // Typing in the second view reaches its own carets only, in its own step.
    QTest::keyClicks(&second, QStringLiteral("!"));
    EXPECT_EQ(text(), QStringLiteral("x\nalpha\nbeta\nga!mma\nde!lta"));
    // The key goes to the first view but takes back the second view's typing, because both record
    // into one history and that step is the latest. Both "!" vanish together, while "x" and the
    // line break stay.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(), QStringLiteral("x\nalpha\nbeta\ngamma\ndelta"));
}
