#include "PanesFixture.h"

#include <Korvex/Editor/FoldedDisplay.h>
#include <Korvex/Editor/StatusBarTextView.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/Editor/EditorStatusBar.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <functional>

using Platform::TextRange;

namespace {

QString placeholder(int lines)
{
    return QStringLiteral("\u2026  [已折疊 %1 行]\n").arg(lines);
}

} // namespace

TEST(FoldedDisplay, HiddenLinesCountPartialLinesButNotAFinalLineFeed)
{
    const struct {
        const char* hidden;
        qsizetype lines;
    } cases[] = {{"a\nb\nc\n", 3}, {"a\nb\nc", 3}, {"abc", 1}, {"\n", 1}, {"a\n\nb\n", 3}};
    for (const auto& c : cases)
        EXPECT_EQ(FoldedDisplay::hiddenLineCount(QString::fromLatin1(c.hidden)), c.lines) << c.hidden;
}

TEST(FoldedDisplay, FoldsBecomePlaceholderLinesWithAMapBack)
{
    const QString text = QStringLiteral("a\nb\nc\nd");
    const FoldedDisplay display = FoldedDisplay::build(text, {TextRange(2, 4)}, 2);
    EXPECT_EQ(display.text, QStringLiteral("a\n") + placeholder(2) + QStringLiteral("d"));
    ASSERT_EQ(display.displayToOriginal.size(), display.text.size());
    EXPECT_EQ(display.displayToOriginal.first(), 0);
    EXPECT_EQ(display.displayToOriginal[2], 2);                           // the placeholder's start: the fold start
    EXPECT_EQ(display.displayToOriginal[2 + placeholder(2).size() - 1], 5); // its end: the end of "c"
    EXPECT_EQ(display.displayToOriginal.last(), 6);                       // "d"
    EXPECT_EQ(display.caret, 2);                                          // at the placeholder's start
    EXPECT_EQ(FoldedDisplay::build(text, {TextRange(2, 4)}, 4).caret, 2 + placeholder(2).size());  // inside: after it
    EXPECT_TRUE(std::is_sorted(display.displayToOriginal.cbegin(), display.displayToOriginal.cend()));
}

TEST(FoldedDisplay, LinesKeepTheFilesNumbersAndNoLineIsAdded)
{
    const struct {
        const char* text;
        TextRange fold;
        QList<qsizetype> numbers;
        bool endsWithPlaceholder;
    } cases[] = {
        {"a\nb\nc\nd", TextRange(2, 4), {1, 2, 4}, false},
        {"a\nb\nc\nd\n", TextRange(2, 4), {1, 2, 4, 5}, false},
        // A fold to the end of a file without a final line feed adds no empty line.
        {"a\nb\nc", TextRange(2, 3), {1, 2}, true},
        {"a\nb\nc\n", TextRange(2, 4), {1, 2, 4}, false},
        // A block up to its closing brace: the brace line's own feed ends the placeholder.
        {"f {\n  b\n}\nc", TextRange(2, 7), {1, 4}, false},
        {"x", TextRange(0, 1), {1}, true},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        const FoldedDisplay display = FoldedDisplay::build(text, {c.fold}, 0);
        EXPECT_EQ(display.lineNumbers, c.numbers) << c.text;
        EXPECT_EQ(display.text.count(u'\n') + 1, display.lineNumbers.size()) << c.text;
        EXPECT_EQ(display.text.endsWith(QStringLiteral("行]")), c.endsWithPlaceholder) << c.text;
        EXPECT_EQ(display.displayToOriginal.size(), display.text.size()) << c.text;
    }
}

TEST(FoldedDisplay, EmptyOverlappingAndOverlongRangesAreDropped)
{
    const QString text = QStringLiteral("0123456789");
    const FoldedDisplay display =
        FoldedDisplay::build(text, {TextRange(6, 2), TextRange(1, 3), TextRange(2, 3), TextRange(5, 0), TextRange(8, 5)}, 0);
    EXPECT_EQ(display.applied, (QList<TextRange>{TextRange(1, 3), TextRange(6, 2)}));
    EXPECT_EQ(display.text, QStringLiteral("0") + placeholder(1) + QStringLiteral("45") + placeholder(1) + QStringLiteral("89"));
}

TEST(FoldBlockChoice, PicksTheBlockToFold)
{
    const QString code = QStringLiteral("fn f() {\n  a\n  b\n}\nx\n");
    const struct {
        const char* name;
        TextRange selection;
        qsizetype caret;
        bool foldsActive;
        std::vector<TextRange> candidates;
        QList<TextRange> folded;
        std::optional<TextRange> expected;
    } cases[] = {
        {"selected lines with their line feed", {10, 4}, 10, false, {}, {}, TextRange(9, 8)},
        // The candidates as the language gives them: the function from its
        // name, the body from its brace; the line that opens either stays shown.
        {"shortest candidate holding the caret, without its first line", {}, 12, false, {TextRange(0, 18), TextRange(7, 11)}, {}, TextRange(9, 9)},
        {"the caret on the opening line", {}, 3, false, {TextRange(0, 18)}, {}, TextRange(9, 9)},
        {"a candidate on one line folds nothing itself", {}, 3, false, {TextRange(0, 6)}, {}, TextRange(9, 8)},
        {"a selection while folded uses the candidates", {10, 4}, 12, true, {TextRange(7, 11)}, {}, TextRange(9, 9)},
        {"brace fallback: the lines in between", {}, 3, false, {}, {}, TextRange(9, 8)},
        {"no brace on the caret's line", {}, 20, false, {}, {}, std::nullopt},
        {"overlapping a fold", {}, 12, false, {TextRange(7, 11)}, {TextRange(12, 2)}, std::nullopt},
        {"touching a fold is fine", {}, 12, false, {TextRange(7, 11)}, {TextRange(18, 2)}, TextRange(9, 9)},
    };
    for (const auto& c : cases) {
        FoldBlockChoice choice;
        choice.source = code;
        choice.selection = c.selection;
        choice.caret = c.caret;
        choice.foldsActive = c.foldsActive;
        choice.candidates = c.candidates;
        choice.folded = c.folded;
        EXPECT_EQ(choice.choose(), c.expected) << c.name;
    }
    // A brace pair on one line or neighbouring lines folds nothing.
    FoldBlockChoice empty;
    const QString oneLine = QStringLiteral("if (x) { y }\nz\n");
    empty.source = oneLine;
    EXPECT_EQ(empty.choose(), std::nullopt);
}

class FoldingTest : public PanesTest {
protected:
    void SetUp() override
    {
        PanesTest::SetUp();
        editor->setFoldRangeProvider([](const QString&, const QString&) { return std::vector<TextRange>{}; });
    }
};

TEST_F(FoldingTest, FoldingAndUnfoldingKeepTheDocumentWhole)
{
    const auto docs = openTabs({QStringLiteral("a\nb\nc\nd")});
    view().setSelectedRange({2, 3});
    editor->foldCurrentBlock();
    ASSERT_TRUE(editor->foldsActive());
    EXPECT_EQ(view().string(), QStringLiteral("a\n") + placeholder(2) + QStringLiteral("d"));
    EXPECT_EQ(view().selectedRange(), TextRange(2, 0));
    EXPECT_TRUE(view().isFoldedDisplay);
    EXPECT_EQ(docs[0]->content(), QStringLiteral("a\nb\nc\nd"));
    EXPECT_FALSE(docs[0]->isModified);
    EXPECT_TRUE(EditorFeatures::of<EditorStatusBar>(*editor).view()->string().contains(QStringLiteral("已折疊")));

    editor->unfoldAllFolds();
    EXPECT_FALSE(editor->foldsActive());
    EXPECT_EQ(view().string(), QStringLiteral("a\nb\nc\nd"));
    EXPECT_EQ(view().textStorage(), docs[0]->textStorage());
    EXPECT_EQ(view().selectedRange(), TextRange(2, 0));  // the fold's start
    EXPECT_FALSE(view().isFoldedDisplay);
}

TEST_F(FoldingTest, ASecondDisjointFoldAddsAPlaceholderAnOverlappingOneBeeps)
{
    openTabs({QStringLiteral("a\nb\nc\nd\ne\nf\n")});
    view().setSelectedRange({2, 1});
    editor->foldCurrentBlock();
    editor->setFoldRangeProvider([](const QString&, const QString&) {
        return std::vector<TextRange>{TextRange(0, 6), TextRange(8, 4)};
    });
    const QString once = view().string();
    view().setSelectedRange({0, 0});  // on "a": the only candidate overlaps the fold
    editor->foldCurrentBlock();
    EXPECT_EQ(view().string(), once);
    view().setSelectedRange({view().string().indexOf(u'e'), 0});
    editor->foldCurrentBlock();
    // The language's range from "e" folds what follows its first line.
    EXPECT_EQ(editor->foldedRanges(), (QList<TextRange>{TextRange(2, 2), TextRange(10, 2)}));
    EXPECT_EQ(view().string().count(QStringLiteral("已折疊")), 2);
}

TEST_F(FoldingTest, NothingReachesTheFoldedDisplayOrTheDocumentsHistory)
{
    const auto docs = openTabs({QStringLiteral("x {\n  one\n  two\n}\n")});
    view().setSelectedRange({4, 0});
    view().insertText(QStringLiteral("!"));  // one step in the history before folding
    ASSERT_TRUE(docs[0]->undoManager().canUndo());
    const QString full = docs[0]->content();
    view().setSelectedRange({0, 0});
    editor->foldCurrentBlock();
    ASSERT_TRUE(editor->foldsActive());
    const QString display = view().string();

    // Each edit that reaches the display brings the full text back without itself.
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    const std::function<void()> edits[] = {
        [&] { view().paste(); },
        [&] { view().insertText(QStringLiteral("typed")); },
        [&] { view().undo(); },
    };
    for (const auto& edit : edits) {
        view().setSelectedRange({0, 0});
        editor->foldCurrentBlock();
        ASSERT_EQ(view().string(), display);
        edit();
        EXPECT_FALSE(editor->foldsActive());
        EXPECT_EQ(view().string(), full);
        EXPECT_EQ(docs[0]->content(), full);
        EXPECT_TRUE(docs[0]->undoManager().canUndo());
        EXPECT_FALSE(docs[0]->undoManager().canRedo());
    }

    // Unfolded, the history applies to the full text as before.
    view().undo();
    EXPECT_EQ(docs[0]->content(), QStringLiteral("x {\n  one\n  two\n}\n"));
}

TEST_F(FoldingTest, AKeyTypedOnTheFoldedDisplayLandsWhereTheCaretWasShown)
{
    const QString full = QStringLiteral("one\ntwo\nthree\nfour\nfive\n");
    const auto docs = openTabs({full});
    view().setFocus();
    view().setSelectedRange({4, 6});  // "two" and "three"
    editor->foldCurrentBlock();
    ASSERT_TRUE(editor->foldsActive());
    QTest::keyClicks(&view(), QStringLiteral("x"));
    EXPECT_FALSE(editor->foldsActive());
    EXPECT_EQ(view().string(), QStringLiteral("one\nxtwo\nthree\nfour\nfive\n"));
    EXPECT_EQ(view().selectedRange(), TextRange(5, 0));
    view().undo();
    EXPECT_EQ(view().string(), full);
    EXPECT_EQ(docs[0]->content(), full);

    view().setSelectedRange({4, 6});
    editor->foldCurrentBlock();
    ASSERT_TRUE(editor->foldsActive());
    // "four" follows the placeholder on the display's third line; a click on its
    // second character puts the caret there in the full text.
    const qsizetype displayFour = view().string().indexOf(QStringLiteral("four"));
    const QPointF point = view().caretRectForOffset(displayFour + 1).center() + QPointF(1, 0);
    QTest::mouseClick(&view(), Qt::LeftButton, Qt::NoModifier, point.toPoint());
    EXPECT_FALSE(editor->foldsActive());
    EXPECT_EQ(view().string(), full);
    EXPECT_EQ(view().selectedRange(), TextRange(full.indexOf(QStringLiteral("four")) + 1, 0));
}

// A function as the language's fold ranges give it, from its return type to
// its closing brace.
TEST_F(FoldingTest, AFoldedFunctionKeepsItsHeaderAndKeysActWhereTheCaretIsShown)
{
    const QString full = QStringLiteral("int add_numbers(int a, int b)\n{\n    int s = a + b;\n    return s;\n}\nint x;\n");
    const qsizetype functionEnd = full.indexOf(QStringLiteral("}")) + 1;
    editor->setFoldRangeProvider([functionEnd](const QString&, const QString&) {
        return std::vector<TextRange>{TextRange(0, functionEnd)};
    });
    const qsizetype header = full.indexOf(u'\n');
    struct Case {
        const char* name;
        std::vector<Qt::Key> moves;
        qsizetype typedAt; // in the full text
    };
    const Case cases[] = {
        {"at the placeholder's start: the block's start", {}, header + 1},
        {"at the placeholder's end: after the closing brace", {Qt::Key_End}, functionEnd},
        {"at the header's end", {Qt::Key_Up, Qt::Key_End}, header},
        {"on the line below the fold", {Qt::Key_Down, Qt::Key_End}, full.indexOf(QStringLiteral("int x;")) + 6},
    };
    openTabs({full});
    for (const Case& c : cases) {
        view().setFocus();
        view().setSelectedRange({4, 0});  // in "add_numbers"
        editor->foldCurrentBlock();
        ASSERT_TRUE(editor->foldsActive()) << c.name;
        EXPECT_TRUE(view().string().startsWith(QStringLiteral("int add_numbers(int a, int b)\n\u2026"))) << c.name;
        for (Qt::Key move : c.moves)
            QTest::keyClick(&view(), move);
        ASSERT_TRUE(editor->foldsActive()) << c.name << ": moving keys move on the display";
        QTest::keyClicks(&view(), QStringLiteral("T"));
        EXPECT_FALSE(editor->foldsActive()) << c.name;
        QString expected = full;
        expected.insert(c.typedAt, u'T');
        EXPECT_EQ(view().string(), expected) << c.name;
        EXPECT_EQ(view().selectedRange(), TextRange(c.typedAt + 1, 0)) << c.name;
        view().undo();
        ASSERT_EQ(view().string(), full) << c.name;
    }
}

TEST_F(FoldingTest, TheGutterAndTheStatusLineTellTheFilesLines)
{
    openTabs({QStringLiteral("a\nb\nc\nd\ne")});
    view().showsLineNumbers = true;
    view().setSelectedRange({2, 3});  // lines 2 and 3
    editor->foldCurrentBlock();
    ASSERT_TRUE(editor->foldsActive());
    view().updateLineNumberLabels();
    EXPECT_EQ(view().visibleLineNumbersForTesting(), (std::vector<qsizetype>{1, 2, 4, 5}));
    view().setSelectedRange({view().string().indexOf(u'e'), 0});
    editor->updateStatusBar();
    EXPECT_TRUE(EditorFeatures::of<EditorStatusBar>(*editor).view()->string().contains(QStringLiteral("行 5，欄 1")))
        << EditorFeatures::of<EditorStatusBar>(*editor).view()->string().toStdString();
    editor->unfoldAllFolds();
    view().updateLineNumberLabels();
    EXPECT_EQ(view().visibleLineNumbersForTesting(), (std::vector<qsizetype>{1, 2, 3, 4, 5}));
}

// Go to Line takes the document's line numbers, as the gutter shows them.
TEST_F(FoldingTest, GoToLineCountsTheDocumentsLinesWhileFolded)
{
    QStringList lines;
    for (int line = 1; line <= 20; ++line)
        lines.append(QStringLiteral("line %1").arg(line));
    const QString text = lines.join(u'\n');
    openTabs({text});
    const auto lineStart = [&](int line) { return text.indexOf(QStringLiteral("line %1\n").arg(line)); };
    view().setSelectedRange({lineStart(7), lineStart(12) - 1 - lineStart(7)});  // lines 7 to 11
    editor->foldCurrentBlock();
    ASSERT_TRUE(editor->foldsActive());
    ASSERT_EQ(editor->foldedRanges(), (QList<TextRange>{TextRange(lineStart(7), lineStart(12) - lineStart(7))}));

    const struct {
        qsizetype asked;
        qsizetype documentLine;  // the line whose start the caret stands for; a hidden one shows its fold's line
    } cases[] = {{15, 15}, {3, 3}, {6, 6}, {7, 7}, {9, 7}, {11, 7}, {12, 12}, {20, 20}, {500, 20}, {1, 1}};
    for (const auto& c : cases) {
        view().setSelectedRange({0, 0});
        editor->goToLine(c.asked);
        const qsizetype caret = view().selectedRange().location;
        EXPECT_EQ(editor->fullTextOffset(caret), c.documentLine == 20 ? text.lastIndexOf(u'\n') + 1 : lineStart(int(c.documentLine)))
            << "line " << c.asked;
        EXPECT_TRUE(caret == 0 || view().string().at(caret - 1) == u'\n') << "line " << c.asked;
        EXPECT_TRUE(editor->foldsActive());
    }
    view().setSelectedRange({4, 0});
    editor->goToLine(0);
    EXPECT_EQ(view().selectedRange(), TextRange(4, 0));
    // The status line names the line gone to.
    editor->goToLine(15);
    editor->updateStatusBar();
    EXPECT_TRUE(EditorFeatures::of<EditorStatusBar>(*editor).view()->string().contains(QStringLiteral("行 15，")))
        << EditorFeatures::of<EditorStatusBar>(*editor).view()->string().toStdString();
}

TEST_F(FoldingTest, TheSplitViewShowsTheFoldedDisplayToo)
{
    openTabs({QStringLiteral("a\nb\nc\nd")});
    editor->panes().createSplitEditor();
    view().setSelectedRange({2, 3});
    editor->foldCurrentBlock();
    ASSERT_TRUE(editor->panes().splitTextView());
    EXPECT_EQ(editor->panes().splitTextView()->string(), view().string());
    EXPECT_TRUE(editor->panes().splitTextView()->isFoldedDisplay);
    editor->unfoldAllFolds();
    EXPECT_EQ(editor->panes().splitTextView()->string(), QStringLiteral("a\nb\nc\nd"));
}

TEST_F(FoldingTest, StoredFoldsBeyondAShorterTextAreIgnored)
{
    openTabs({QStringLiteral("short\ntext\n")});
    editor->restoreFolds({TextRange(20, 5), TextRange(3, 0)});
    EXPECT_FALSE(editor->foldsActive());
    editor->restoreFolds({TextRange(20, 5), TextRange(6, 5)});
    EXPECT_TRUE(editor->foldsActive());
    EXPECT_EQ(editor->foldedRanges(), QList<TextRange>{TextRange(6, 5)});
}

TEST_F(FoldingTest, SwitchingDocumentsWhileFoldedKeepsBothTexts)
{
    const auto docs = openTabs({QStringLiteral("a\nb\nc\n"), QStringLiteral("other")});
    view().setSelectedRange({2, 2});
    editor->foldCurrentBlock();
    ASSERT_TRUE(editor->foldsActive());
    editor->switchToDocument(docs[1]);
    EXPECT_FALSE(editor->foldsActive());
    EXPECT_EQ(view().string(), QStringLiteral("other"));
    editor->switchToDocument(docs[0]);
    EXPECT_EQ(view().string(), QStringLiteral("a\nb\nc\n"));
    EXPECT_EQ(docs[0]->selectedRange.location, 2);
}

TEST_F(FoldingTest, EachPaneFoldsItsOwnText)
{
    const auto docs = openTabs({QStringLiteral("a\nb\nc\n"), QStringLiteral("x\ny\nz\n")});
    editor->panes().setLayout(EditorPaneLayout::two);
    EditorViewController* pane = editor->panes().hosts()[0]->editor();
    pane->setFoldRangeProvider(editor->foldRangeProvider());
    pane->editorTextView()->setFocus();
    ASSERT_EQ(editor->panes().focusedEditor(), pane);
    pane->editorTextView()->setSelectedRange({2, 2});
    editor->panes().focusedEditor()->foldCurrentBlock();
    EXPECT_TRUE(pane->foldsActive());
    EXPECT_FALSE(editor->foldsActive());
    EXPECT_EQ(view().string(), QStringLiteral("a\nb\nc\n"));
    EXPECT_EQ(docs[1]->content(), QStringLiteral("x\ny\nz\n"));
}
