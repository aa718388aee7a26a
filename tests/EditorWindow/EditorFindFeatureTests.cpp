/*
 * Drives the editor's find feature through its public calls and through the bar's own fields and
 * buttons, then reads the outcome from the text view: its text, selection, overlays and undo
 * history. Each test loads its text or document first, because the expected ranges, written as
 * location and length, count from the start of that text. Match counts and the deletion of an old
 * results panel may finish later, so the tests wait for the former and flush the latter before
 * checking.
 */
#include "EditorWindowFixture.h"

#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/Editor/Find/EditorFindFeature.h>
#include <Korvex/Editor/EditorOverlayLayer.h>
#include <Korvex/Editor/Find/FindAllResultsController.h>
#include <Korvex/Editor/Find/FindAllTableView.h>
#include <Korvex/Editor/Find/FindBarView.h>
#include <Korvex/Editor/Find/FindPanelController.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTest>
#include <QToolButton>

using Platform::TextRange;

namespace {

class EditorFindFeatureTest : public EditorWindowTest {
protected:
    EditorFindFeature& find() { return EditorFeatures::of<EditorFindFeature>(*editor); }
    // Dereferences the feature's bar without a check, so findBarView() must not be null when a
    // test calls this.
    FindBarView& bar() { return *find().findBarView(); }
};

} // namespace

TEST_F(EditorFindFeatureTest, BarFindsPaintsAndReplacesThroughTheEditorsHistory)
{
    showText(QStringLiteral("one cat two cat three cat"));
    find().showFind(true);
    EXPECT_TRUE(find().isFindBarVisible());
    EXPECT_EQ(find().reservedHeight(), FindBarView::barHeight);
    bar().highlightAllButton()->setChecked(true);
    bar().searchField()->setText(QStringLiteral("cat"));
    bar().replaceField()->setText(QStringLiteral("dog"));

    // Return in the search field selects the first "cat", at offset 4. The three matches are split
    // over two overlay layers: the current one lies in findCurrent and the other two in
    // findMatches, so the current match is not painted in both.
    QTest::keyClick(bar().searchField(), Qt::Key_Return);
    EXPECT_EQ(view().selectedRange(), (TextRange{4, 3}));
    EXPECT_EQ(view().layoutManager().overlays(EditorOverlayLayer::findMatches).size(), 2u);
    ASSERT_EQ(view().layoutManager().overlays(EditorOverlayLayer::findCurrent).size(), 1u);
    EXPECT_EQ(view().layoutManager().overlays(EditorOverlayLayer::findCurrent).front().range, (TextRange{4, 3}));

    // Return in the replacement field replaces the selected match and moves on to the next. "dog"
    // is as long as "cat", so the second match is still at 12.
    QTest::keyClick(bar().replaceField(), Qt::Key_Return);
    EXPECT_EQ(view().textStorage()->text(), QStringLiteral("one dog two cat three cat"));
    EXPECT_EQ(view().selectedRange(), (TextRange{12, 3}));

    bar().replaceAllButton()->click();
    EXPECT_EQ(view().textStorage()->text(), QStringLiteral("one dog two dog three dog"));
    // Replace All changed two matches but is a single undo step. The first undo brings back both,
    // the second takes back the earlier single replacement.
    editor->currentUndoManager()->undo();
    EXPECT_EQ(view().textStorage()->text(), QStringLiteral("one dog two cat three cat"));
    editor->currentUndoManager()->undo();
    EXPECT_EQ(view().textStorage()->text(), QStringLiteral("one cat two cat three cat"));

    find().hideFindPanel();
    EXPECT_EQ(find().reservedHeight(), 0);
    EXPECT_TRUE(view().layoutManager().overlays(EditorOverlayLayer::findMatches).empty());
}

// Replace… with an empty search field lets the user type the query first; with
// a query already there it goes to the replacement.
TEST_F(EditorFindFeatureTest, ReplaceGivesTheKeysToTheSearchFieldUntilThereIsAQuery)
{
    showText(QStringLiteral("one cat"));
    const struct {
        const char* query;
        bool replace;
        bool toReplacement;
    } cases[] = {{"", true, false}, {"cat", true, true}, {"", false, false}, {"cat", false, false}};
    for (const auto& c : cases) {
        // Closing the bar first makes each case a fresh opening, so focus left by the previous
        // case cannot decide the result.
        find().hideFindPanel();
        bar().searchField()->setText(QString::fromUtf8(c.query));
        find().showFind(c.replace);
        QLineEdit* expected = c.toReplacement ? bar().replaceField() : bar().searchField();
        // The window's focusWidget() remembers which child was given the focus even while the
        // window is not active, which hasFocus() would not report.
        EXPECT_EQ(bar().window()->focusWidget(), expected) << c.query << " " << c.replace;
    }
}

TEST_F(EditorFindFeatureTest, FindWithSelectionSearchesTheSelectedTextLiterally)
{
    showText(QStringLiteral("a\nb and a\nb"));
    view().setSelectedRange(TextRange{0, 3});
    // The selection is the "a", line break, "b" at 0. The query keeps its line break in the
    // one-line field, and the search goes on to the next occurrence, at 8, instead of finding the
    // selection itself.
    find().findWithSelection();
    EXPECT_EQ(bar().searchField()->text(), QStringLiteral("a\nb"));
    EXPECT_EQ(view().selectedRange(), (TextRange{8, 3}));
}

TEST_F(EditorFindFeatureTest, FindAllPanelIsReplacedAndStaleRowsAreClamped)
{
    showText(QStringLiteral("foo foo\nbar foo"));
    find().showFind(false);
    bar().searchField()->setText(QStringLiteral("foo"));
    find().showFindAllResults();
    QPointer<FindAllResultsController> first = find().findAllController();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->rows().size(), 3u);

    find().showFindAllResults();
    QPointer<FindAllResultsController> second = find().findAllController();
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    // Deferred deletions run only when their events are delivered. Sending them here lets the
    // QPointer show that the first controller is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first) << "the earlier panel goes";

    // The text shrinks under the rows: the last row now lies past the end.
    view().textStorage()->setText(QStringLiteral("foo"));
    // Row 2 was found at offset 12, but the text is now 3 long, so the selection is clamped to an
    // empty range at its end.
    second->tableView()->selectRow(2);
    EXPECT_EQ(view().selectedRange(), (TextRange{3, 0}));
    QTest::keyClick(second->tableView(), Qt::Key_Escape);
    EXPECT_EQ(find().findAllController(), nullptr);
}

TEST_F(EditorFindFeatureTest, ShowingAnotherDocumentSwitchesInSelectionOff)
{
    showText(QStringLiteral("one cat two cat"));
    find().showFind(false);
    view().setSelectedRange(TextRange{0, 7});
    bar().toggleInSelection();
    EXPECT_TRUE(bar().inSelectionEnabled());
    EXPECT_EQ(find().findController().selectionScope(), (TextRange{0, 7}));

    showText(QStringLiteral("another text"));
    find().documentDidChange();
    EXPECT_FALSE(bar().inSelectionEnabled());
    EXPECT_FALSE(find().findController().selectionScope().has_value());
    // The stored setting must be off as well, not just the button and the controller's scope.
    EXPECT_FALSE(Platform::UserDefaults::standard().boolValue(FindBarView::inSelectionKey));
}

// The open bar's count follows the document a tab switch shows, without a key.
TEST_F(EditorFindFeatureTest, TheCountFollowsTheShownDocumentAtOnce)
{
    auto first = std::make_shared<Document>();
    first->setContent(QStringLiteral("one cat"));
    auto second = std::make_shared<Document>();
    second->setContent(QStringLiteral("cat ").repeated(34));
    editor->switchToDocument(first);
    find().showFind(false);
    {
        // No recount pending from the typing: the switch alone has to bring it.
        const QSignalBlocker quiet(bar().searchField());
        bar().searchField()->setText(QStringLiteral("cat"));
    }
    // Settles the count at 1 for the first document, so that the 34 expected next can come only
    // from the switch.
    find().findController().refreshFindResults();
    ASSERT_TRUE(waitFor([&] { return find().findController().status().totalMatches == 1; }));

    // Goes up, down and up again, so a count left over from the previous document fails in either
    // direction.
    for (const auto& [shown, total] : {std::pair{second, 34}, std::pair{first, 1}, std::pair{second, 34}}) {
        editor->switchToDocument(shown);
        EXPECT_TRUE(waitFor([&] { return find().findController().status().totalMatches == total; })) << total;
        // Repeats the awaited condition so that a timeout reports the count actually reached.
        EXPECT_EQ(find().findController().status().totalMatches, total);
        EXPECT_TRUE(bar().countLabel()->text().endsWith(QString::number(total))) << bar().countLabel()->text().toStdString();
    }
}

TEST_F(EditorFindFeatureTest, WholeTextReplacementIsOneStepAndKeepsTheCaretInside)
{
    showText(QString(60, u'x'));
    view().setSelectedRange(TextRange{50, 0});
    const int steps = editor->currentUndoManager()->undoCount();
    // The caret at 50 lies past the end of the 10 new characters, so it has to land at 10. The
    // undo count rises by exactly one for the whole replacement.
    EditorFindFeature::applyReplacement(QStringLiteral("0123456789"), view());
    EXPECT_EQ(view().textStorage()->text(), QStringLiteral("0123456789"));
    EXPECT_EQ(view().selectedRange(), (TextRange{10, 0}));
    EXPECT_EQ(editor->currentUndoManager()->undoCount(), steps + 1);
    editor->currentUndoManager()->undo();
    EXPECT_EQ(view().textStorage()->text(), QString(60, u'x'));
}

TEST_F(EditorFindFeatureTest, GoToLineMovesTheCaretToALineStartOrNowhere)
{
    showText(QStringLiteral("a\nb\n"));
    view().setSelectedRange(TextRange{1, 0});
    const std::vector<std::pair<qsizetype, qsizetype>> cases{{3, 4}, {1, 0}, {4, 0}, {0, 0}, {2, 2}, {-1, 2}};
    for (const auto& [line, caret] : cases) {
        find().findPanel().goToLine(line);
        EXPECT_EQ(view().selectedRange(), (TextRange{caret, 0})) << "line " << line;
    }
}
