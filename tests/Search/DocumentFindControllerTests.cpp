/*
 * Tests find and replace against FakeEditor, an editor reduced to a text storage, an undo manager,
 * a selection and the find inputs. A test fills the inputs, calls the controller and reads the
 * storage, the selection, the beep count and controller.status(). Quick searches are finished when
 * the call returns; long ones run on a queue and their results arrive through the event loop, so
 * those tests go on with waitFor() until isSearching turns false. The fixture sends the standard
 * settings to a temporary file for each test.
 */
#include <tests/support/EventWait.h>
#include "SearchTestSupport.h"

#include <Korvex/Search/CompiledRegex.h>
#include <Korvex/Search/DocumentFindController.h>
#include <Korvex/Search/FindHistoryStore.h>
#include <Platform/Foundation/UndoManager.h>
#include <Platform/Foundation/UserDefaults.h>
#include <Platform/Text/Storage/MovingPosition.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Platform::TextRange;
using Platform::TextStorage;

namespace {

// An editor without a window: a storage, its history, a selection that follows
// edits, and a bar that is just the inputs.
class FakeEditor : public DocumentFindHost {
public:
    // Anchor and head are built on *storage, so storage has to stay declared before them: members
    // are initialised in declaration order, not in the order of this list. Both start at 0, an
    // empty selection at the top.
    explicit FakeEditor(const QString& text)
        : storage(std::make_shared<TextStorage>(text))
        , anchor(*storage, 0)
        , head(*storage, 0)
    {
    }

    std::shared_ptr<TextStorage> findStorage() const override { return storage; }
    // The interface asks for a mutable undo manager from a const method, hence the cast. It is
    // valid because the editors in these tests are not const objects.
    Platform::UndoManager* findUndoManager() const override { return const_cast<Platform::UndoManager*>(&undo); }
    // Computed from the two moving positions on each call, so after an edit the selection is
    // already adjusted and no listener is needed here.
    TextRange findSelection() const override { return TextRange::fromBounds(anchor.offset(), head.offset()); }
    void selectFoundRange(TextRange range) override { select(range); }
    std::optional<FindInputs> findInputs() const override { return inputs; }
    bool isFindBarShown() const override { return barShown; }
    void findStateChanged() override { ++stateChanges; }
    void switchInSelectionOff() override { inputs->inSelection = false; }
    void findHistoryChanged() override { ++historyChanges; }
    void beep() override { ++beeps; }

    void select(TextRange range)
    {
        anchor.setOffset(range.location);
        head.setOffset(range.end());
    }

    std::shared_ptr<TextStorage> storage;
    Platform::UndoManager undo;
    Platform::MovingPosition anchor;
    Platform::MovingPosition head;
    std::optional<FindInputs> inputs = FindInputs{};
    bool barShown = true;
    int stateChanges = 0;
    int historyChanges = 0;
    // Running total over the editor's life: a later check for the same number means that the steps
    // between made no sound.
    int beeps = 0;
};

class DocumentFindControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        Platform::UserDefaults::setStandardFileOverride(folder.filePath(QStringLiteral("settings.json")));
    }
    void TearDown() override { Platform::UserDefaults::setStandardFileOverride(QString()); }

    QTemporaryDir folder;
};

// Lets background work end and then delivers what it posted to this thread; a result reaches the
// controller through the event loop, so both are needed. done() is asked once before each round
// and may count the rounds. Running out of time is not a failure by itself: the loop just ends and
// the checks after the call decide.
void waitFor(DocumentFindController& controller, const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < eventWaitLimitMs) {
        controller.waitForQueueForTesting();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

} // namespace

TEST_F(DocumentFindControllerTest, NextAndPreviousChooseAroundTheSelectionAndWrapSilently)
{
    // The field current is the one-based number of the match. Forward takes the first match
    // starting at or after the end of the selection: (4, 3) ends at 7, so 12 is next. Backward
    // takes the last match ending at or before its start: a caret at 15 finds (12, 3), which ends
    // at 15, while one at 6 has none, as the first match ends at 7, and wraps.
    struct Case {
        TextRange selection;
        bool forward;
        TextRange expected;
        qsizetype current;
    };
    // "one cat two cat": the matches are (4, 3) and (12, 3).
    const std::vector<Case> cases{
        {{0, 0}, true, {4, 3}, 1},
        {{4, 3}, true, {12, 3}, 2},
        {{12, 3}, true, {4, 3}, 1},   // wraps to the top
        {{4, 3}, false, {12, 3}, 2},  // wraps to the bottom
        {{6, 0}, true, {12, 3}, 2},   // inside the first match
        {{6, 0}, false, {12, 3}, 2},  // no match ends at or before 6
        {{15, 0}, false, {12, 3}, 2},
    };
    for (const Case& c : cases) {
        FakeEditor editor(QStringLiteral("one cat two cat"));
        editor.inputs->query = QStringLiteral("cat");
        DocumentFindController controller(editor);
        editor.select(c.selection);
        controller.performFind(c.forward);
        EXPECT_EQ(editor.findSelection(), c.expected) << c.selection.location << " forward " << c.forward;
        EXPECT_EQ(controller.status().currentMatch, c.current);
        EXPECT_EQ(controller.status().totalMatches, 2);
        EXPECT_EQ(editor.beeps, 0);
    }
}

TEST_F(DocumentFindControllerTest, NoMatchBeepsAndAnErrorLeavesTheSelection)
{
    FakeEditor editor(QStringLiteral("one cat two cat"));
    DocumentFindController controller(editor);
    editor.select({2, 1});

    editor.inputs->query = QStringLiteral("dog");
    controller.performFind(true);
    EXPECT_EQ(editor.beeps, 1);
    EXPECT_EQ(editor.findSelection(), (TextRange{2, 1}));
    EXPECT_EQ(controller.status().totalMatches, 0);
    // The refresh of the same query reuses the cached empty outcome.
    controller.refreshFindResults();
    EXPECT_EQ(controller.status().totalMatches, 0);
    EXPECT_TRUE(controller.highlightRanges().empty());

    // An open group is no valid expression. The controller reports it in searchError instead of
    // beeping: the count stays at the 1 from the search for dog.
    editor.inputs->query = QStringLiteral("(");
    editor.inputs->regex = true;
    controller.performFind(true);
    EXPECT_EQ(editor.findSelection(), (TextRange{2, 1}));
    ASSERT_TRUE(controller.status().searchError.has_value());
    EXPECT_EQ(editor.beeps, 1);
}

TEST_F(DocumentFindControllerTest, RefreshCountsWithoutMovingAndReusesTheCache)
{
    FakeEditor editor(QStringLiteral("one cat two cat"));
    editor.inputs->query = QStringLiteral("cat");
    editor.inputs->highlightAll = true;
    DocumentFindController controller(editor);
    editor.select({1, 2});
    controller.refreshFindResults();
    EXPECT_EQ(editor.findSelection(), (TextRange{1, 2}));
    EXPECT_EQ(controller.status().currentMatch, 0);
    EXPECT_EQ(controller.status().totalMatches, 2);
    EXPECT_EQ(controller.highlightRanges(), ranges({{4, 3}, {12, 3}}));
    // The generation goes up by one for a new search, which makes a cache hit visible: a repeated
    // refresh leaves it alone. highlightAll is no part of the key, so switching it off empties the
    // ranges but keeps generation and count. caseSensitive is part of it and costs one search.
    const quint64 generation = controller.generation();

    controller.refreshFindResults();
    EXPECT_EQ(controller.generation(), generation) << "an unchanged key searches nothing";
    editor.inputs->highlightAll = false;
    controller.refreshFindResults();
    EXPECT_EQ(controller.generation(), generation);
    EXPECT_TRUE(controller.highlightRanges().empty());
    EXPECT_EQ(controller.status().totalMatches, 2);

    editor.inputs->caseSensitive = true;
    controller.refreshFindResults();
    EXPECT_EQ(controller.generation(), generation + 1);
    // An empty range inserts. The text changes and with it the cache key, so the same query is
    // searched again and finds 3 matches instead of 2.
    editor.storage->replace(TextRange{0, 0}, QStringLiteral("cat "));
    controller.refreshFindResults();
    EXPECT_EQ(controller.generation(), generation + 2);
    EXPECT_EQ(controller.status().totalMatches, 3);

    editor.inputs->query.clear();
    controller.refreshFindResults();
    EXPECT_EQ(controller.status(), FindStatus{});
    EXPECT_FALSE(controller.cachedOutcome().has_value());
}

TEST_F(DocumentFindControllerTest, CacheKeyNamesEveryPartOfTheRequest)
{
    FindOptions options;
    const QString base = DocumentFindController::findCacheKey(QStringLiteral("cat"), options, QStringLiteral("s:1"), 15);
    // The literals are split because a hex escape takes in as many hex digits as follow: written
    // together, \x1F and false would swallow the f and a. The dash stands for no scope.
    EXPECT_EQ(base, QStringLiteral("cat\x1F" "false\x1F" "false\x1F" "false\x1F" "false\x1F" "-\x1F" "s:1\x1F" "15"));
    std::vector<QString> keys{base};
    // Each call starts from default options and changes one field, so a field left out of the key
    // would give a duplicate of the base.
    auto with = [&](auto change) {
        FindOptions changed;
        change(changed);
        keys.push_back(DocumentFindController::findCacheKey(QStringLiteral("cat"), changed, QStringLiteral("s:1"), 15));
    };
    with([](FindOptions& o) { o.caseSensitive = true; });
    with([](FindOptions& o) { o.regex = true; });
    with([](FindOptions& o) { o.wholeWord = true; });
    with([](FindOptions& o) { o.multiLine = true; });
    with([](FindOptions& o) { o.scope = TextRange{0, 7}; });
    keys.push_back(DocumentFindController::findCacheKey(QStringLiteral("cat"), options, QStringLiteral("s:2"), 15));
    keys.push_back(DocumentFindController::findCacheKey(QStringLiteral("cat"), options, QStringLiteral("s:1"), 16));
    keys.push_back(DocumentFindController::findCacheKey(QStringLiteral("Cat"), options, QStringLiteral("s:1"), 15));
    EXPECT_TRUE(keys[5].contains(QStringLiteral("\x1F" "0:7\x1F")));
    std::sort(keys.begin(), keys.end());
    // After sorting, equal keys would be neighbours; unique() returns the end when it finds none,
    // so the nine keys are distinct.
    EXPECT_EQ(std::unique(keys.begin(), keys.end()), keys.end());
}

TEST_F(DocumentFindControllerTest, InSelectionScopeIsTakenOnceAndResetOnDocumentSwitch)
{
    FakeEditor editor(QStringLiteral("one cat two cat"));
    editor.inputs->query = QStringLiteral("cat");
    DocumentFindController controller(editor);

    // Switching on with an empty selection: beep, the option goes off.
    EXPECT_FALSE(controller.canSearchInSelection());
    editor.inputs->inSelection = true;
    controller.inSelectionChanged(true);
    EXPECT_FALSE(editor.inputs->inSelection);
    EXPECT_EQ(editor.beeps, 1);

    // The scope 0 to 7 holds the match (4, 3), which ends at 7, and leaves out (12, 3), so one is
    // counted.
    editor.select({0, 7});
    EXPECT_TRUE(controller.canSearchInSelection());
    editor.inputs->inSelection = true;
    controller.inSelectionChanged(true);
    EXPECT_EQ(controller.selectionScope(), (TextRange{0, 7}));
    controller.refreshFindResults();
    EXPECT_EQ(controller.status().totalMatches, 1);
    // The scope stays put while the selection moves.
    editor.select({12, 3});
    controller.findBarShown();
    EXPECT_EQ(controller.selectionScope(), (TextRange{0, 7}));

    // A scope is made of offsets into one text, so it goes with the document, together with the
    // option and the cached outcome.
    controller.documentChanged();
    EXPECT_FALSE(controller.selectionScope().has_value());
    EXPECT_FALSE(editor.inputs->inSelection);
    EXPECT_FALSE(controller.cachedOutcome().has_value());

    // Opening the bar with the option on but nothing selected: off, silently.
    editor.inputs->inSelection = true;
    editor.select({3, 0});
    controller.findBarShown();
    EXPECT_FALSE(editor.inputs->inSelection);
    // Still the beep from the first part: showing the bar drops the option without a sound, while
    // switching it on without a selection beeps.
    EXPECT_EQ(editor.beeps, 1);
}

TEST_F(DocumentFindControllerTest, ReplaceCurrentReplacesOnlyAnExactMatchThenMovesOn)
{
    struct Case {
        QString text;
        QString query;
        bool regex;
        bool preserveCase;
        QString replacement;
        TextRange selection;
        QString expectedText;
        TextRange expectedSelection;
    };
    // First case: preserveCase turns bar into BAR after the upper-case FOO, and the next match at
    // 8 is selected. Second: group 1 is b, so $1$1 gives bb; no match is left, and the selection
    // covers the replacement, shrunk from 3 to 2 characters.
    const std::vector<Case> cases{
        {"foo FOO Foo", "foo", false, true, "bar", {4, 3}, "foo BAR Foo", {8, 3}},
        {"abc xyz", "a(b)c", true, false, "$1$1", {0, 3}, "bb xyz", {0, 2}},
        // Only part of a match selected: nothing replaced, the next match selected.
        {"cat cat", "cat", false, false, "dog", {0, 2}, "cat cat", {4, 3}},
    };
    for (const Case& c : cases) {
        FakeEditor editor(c.text);
        editor.inputs->query = c.query;
        editor.inputs->regex = c.regex;
        editor.inputs->preserveCase = c.preserveCase;
        editor.inputs->replacement = c.replacement;
        DocumentFindController controller(editor);
        editor.select(c.selection);
        controller.replaceCurrentMatch();
        EXPECT_EQ(editor.storage->text(), c.expectedText);
        EXPECT_EQ(editor.findSelection(), c.expectedSelection) << c.text.toStdString();
        if (c.expectedText != c.text) {
            EXPECT_EQ(editor.undo.undoCount(), 1);
            editor.undo.undo();
            EXPECT_EQ(editor.storage->text(), c.text);
        }
    }
}

TEST_F(DocumentFindControllerTest, ReplaceAllIsOneUndoStepOneAnnouncementAndCaretsFollow)
{
    FakeEditor editor(QStringLiteral("a cat, a cat, a cat"));
    editor.inputs->query = QStringLiteral("cat");
    editor.inputs->replacement = QStringLiteral("tiger");
    int announcements = 0;
    // Counts how often the storage announces a change: the three replacements have to come as one
    // edit, and so does the undo, which brings the total to 2.
    QObject::connect(editor.storage.get(), &TextStorage::textChanged, [&announcements] { ++announcements; });
    // Two more carets besides the selection, each after a comma.
    Platform::MovingPosition second(*editor.storage, 6);
    Platform::MovingPosition third(*editor.storage, 13);
    DocumentFindController controller(editor);
    controller.replaceAllMatches();
    EXPECT_EQ(editor.storage->text(), QStringLiteral("a tiger, a tiger, a tiger"));
    EXPECT_EQ(announcements, 1);
    // Each replacement adds 2 characters. The caret at 6 has one match before it and moves to 8;
    // the one at 13 has two and moves to 17.
    EXPECT_EQ(second.offset(), 8);
    EXPECT_EQ(third.offset(), 17);
    EXPECT_EQ(editor.undo.undoCount(), 1);
    EXPECT_EQ(FindHistoryStore::entries().value(0), QStringLiteral("cat"));
    EXPECT_EQ(controller.status().totalMatches, 0) << "recounted: nothing matches any more";

    editor.undo.undo();
    EXPECT_EQ(editor.storage->text(), QStringLiteral("a cat, a cat, a cat"));
    EXPECT_EQ(announcements, 2);
}

// Replace all over few and many matches (many take the one-pass edit), with
// matches next to each other, empty matches and line breaks in the replacement:
// the text comes out as the matches say, and one undo gives the bytes back.
TEST_F(DocumentFindControllerTest, ReplaceAllOfManyMatchesAndItsUndo)
{
    // Matches do not overlap: in aaa; the search takes the first two letters and leaves one,
    // giving ba;. The replacement \r\n comes out as \n in the storage. With abb, the run bb
    // becomes one hyphen and the empty match before a is left alone.
    const struct {
        QString unit;
        QString query;
        bool regex;
        QString replacement;
        QString expectedUnit;
        QString expectedTail;
    } cases[] = {
        {"aaa;", "aa", false, "b", "ba;", ""},
        {"abab", "ab", false, "xyz", "xyzxyz", ""},
        {"a--b", "-", false, "", "ab", ""},
        {"x;", ";", false, "\r\n", "x\n", ""},
        {"k=v;", "(\\w)=(\\w)", true, "$2=$1", "v=k;", ""},
        {"abb", "b*", true, "-", "a-", ""},  // empty matches are not replaced
    };
    for (const auto& c : cases) {
        for (const int repeats : {1, 40}) {
            SCOPED_TRACE((c.query + u' ' + QString::number(repeats)).toStdString());
            const QString text = c.unit.repeated(repeats);
            FakeEditor editor(text);
            editor.inputs->query = c.query;
            editor.inputs->regex = c.regex;
            editor.inputs->replacement = c.replacement;
            // A caret at the end has to land on the new end, which shows that the length changes
            // add up over the replacements, and it returns with the undo.
            Platform::MovingPosition caret(*editor.storage, text.size());
            DocumentFindController controller(editor);
            controller.replaceAllMatches();
            const QString expected = c.expectedUnit.repeated(repeats) + c.expectedTail;
            EXPECT_EQ(editor.storage->text(), expected);
            EXPECT_EQ(caret.offset(), expected.size());
            EXPECT_EQ(editor.undo.undoCount(), 1);
            editor.undo.undo();
            EXPECT_EQ(editor.storage->text(), text);
            EXPECT_EQ(caret.offset(), text.size());
            editor.undo.redo();
            EXPECT_EQ(editor.storage->text(), expected);
        }
    }
}

TEST_F(DocumentFindControllerTest, ReplaceAllRefusesAboveTheLimitAndKeepsToTheScope)
{
    // One match more than matchLimit, the smallest number to be refused. The refusal beeps, names
    // the limit in the error and leaves no undo step, so not even the first matches were replaced.
    FakeEditor many(QString(DocumentFindController::matchLimit + 1, u'a'));
    many.inputs->query = QStringLiteral("a");
    many.inputs->replacement = QStringLiteral("b");
    DocumentFindController refusing(many);
    refusing.replaceAllMatches();
    EXPECT_EQ(many.beeps, 1);
    ASSERT_TRUE(refusing.status().searchError.has_value());
    EXPECT_TRUE(refusing.status().searchError->contains(QStringLiteral("20000")));
    EXPECT_FALSE(many.undo.canUndo());

    FakeEditor scoped(QStringLiteral("one cat two cat"));
    scoped.inputs->query = QStringLiteral("cat");
    scoped.inputs->replacement = QStringLiteral("dog");
    DocumentFindController controller(scoped);
    scoped.select({0, 7});
    scoped.inputs->inSelection = true;
    controller.inSelectionChanged(true);
    controller.replaceAllMatches();
    EXPECT_EQ(scoped.storage->text(), QStringLiteral("one dog two cat"));
}

TEST_F(DocumentFindControllerTest, TypingAddsNoHistoryButAPerformedFindDoes)
{
    FakeEditor editor(QStringLiteral("one cat two cat"));
    DocumentFindController controller(editor);
    for (const QString& typed : {QStringLiteral("c"), QStringLiteral("ca"), QStringLiteral("cat")}) {
        editor.inputs->query = typed;
        // Passing false as second argument marks a search made while typing: it selects a match
        // but writes no history. Leaving it out counts as a performed find, which enters the query
        // as it then stands.
        controller.performFind(true, false);
    }
    EXPECT_TRUE(FindHistoryStore::entries().isEmpty());
    EXPECT_EQ(editor.findSelection(), (TextRange{4, 3}));
    controller.performFind(true);
    EXPECT_EQ(FindHistoryStore::entries(), QStringList{QStringLiteral("cat")});
}

TEST_F(DocumentFindControllerTest, BackgroundSearchShowsSearchingAndDropsStaleResults)
{
    QString text;
    for (int i = 0; i < 2000; ++i)
        text += QStringLiteral("line %1 with a needle\n").arg(i);
    FakeEditor editor(text);
    editor.inputs->query = QStringLiteral("needle");
    DocumentFindController controller(editor);
    // The text is far longer than 100, so the searches below go to the queue and isSearching is
    // set when the call returns.
    controller.setBackgroundThresholdForTesting(100);

    controller.refreshFindResults();
    EXPECT_TRUE(controller.status().isSearching);
    // A newer query supersedes the running search before its result lands.
    editor.inputs->query = QStringLiteral("line 1999");
    controller.refreshFindResults();
    const quint64 generation = controller.generation();
    waitFor(controller, [&] { return !controller.status().isSearching; });
    EXPECT_EQ(controller.generation(), generation);
    EXPECT_EQ(controller.status().totalMatches, 1);

    // A result whose query left the field is dropped.
    editor.inputs->query = QStringLiteral("with");
    controller.refreshFindResults();
    // The field changes without a refresh, so the running search is still the latest but no longer
    // fits what is typed. Its 2000 matches for with are dropped and the count stays 1.
    editor.inputs->query = QStringLiteral("typed on");
    waitFor(controller, [&] { return !controller.status().isSearching; });
    EXPECT_EQ(controller.status().totalMatches, 1);

    // Cancelling: the notice shows, the counts stay.
    editor.inputs->query = QStringLiteral("a needle");
    controller.refreshFindResults();
    controller.cancelFindSearch();
    EXPECT_TRUE(controller.status().cancelledNotice);
    EXPECT_FALSE(controller.status().isSearching);
    // Let the cancelled run end and post whatever it posts.
    int rounds = 0;
    // The condition is false five times and true at the sixth question, so five rounds are run.
    // isSearching is already false and could not serve here.
    waitFor(controller, [&rounds] { return ++rounds > 5; });
    EXPECT_EQ(controller.status().totalMatches, 1);

    // A recount of the request a running next searches for waits for it.
    editor.inputs->query = QStringLiteral("line 5 ");
    controller.performFind(true);
    // This refresh asks for what the running next already searches. Were it to replace that run,
    // the match would be counted but not selected.
    controller.refreshFindResults();
    waitFor(controller, [&] { return !controller.status().isSearching; });
    EXPECT_EQ(editor.findSelection(), (TextRange{text.indexOf(QStringLiteral("line 5 ")), 7}));
    // Back to the top, so that the find below ends on match 1.
    editor.select({0, 0});

    // Next searches again once the cancelled request is asked for.
    editor.inputs->query = QStringLiteral("a needle");
    controller.performFind(true);
    waitFor(controller, [&] { return !controller.status().isSearching; });
    EXPECT_EQ(controller.status().totalMatches, 2000);
    EXPECT_EQ(controller.status().currentMatch, 1);
}

TEST_F(DocumentFindControllerTest, FindAllPresentsTheOutcomeAndClampsStaleRanges)
{
    FakeEditor editor(QStringLiteral("foo foo\nbar"));
    editor.inputs->query = QStringLiteral("foo");
    DocumentFindController controller(editor);
    std::vector<SearchResultRow> rows;
    controller.findAll([&](const FindOutcome& outcome, const Platform::TextSnapshot& text, const QString& query) {
        EXPECT_EQ(query, QStringLiteral("foo"));
        rows = SearchEngine::rows(outcome, text, 5000);
    });
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].column, 5);
    EXPECT_EQ(FindHistoryStore::entries().value(0), QStringLiteral("foo"));

    editor.inputs->query.clear();
    controller.findAll([](const FindOutcome&, const Platform::TextSnapshot&, const QString&) { FAIL(); });
    EXPECT_EQ(editor.beeps, 1);

    // The text length is 11. (9, 5) would end at 14 and is cut to length 2; (40, 3) starts past
    // the end and becomes an empty range at 11; a negative start is raised to 0.
    const std::vector<std::pair<TextRange, TextRange>> clamps{
        {{4, 3}, {4, 3}}, {{9, 5}, {9, 2}}, {{40, 3}, {11, 0}}, {{-1, 0}, {0, 0}}};
    for (const auto& [stale, expected] : clamps)
        EXPECT_EQ(DocumentFindController::clampedToText(stale, 11), expected);
}

TEST_F(DocumentFindControllerTest, ARunawayExpressionLeavesTheInterfaceThreadAndCanBeStopped)
{
    // Short enough for the interface thread, but "(a+)+$" never ends on it.
    FakeEditor editor(QString(100000, u'a') + u'b');
    // The final b keeps $ from matching, so the engine goes back over the many ways to split the
    // run of a between the inner and outer repeat.
    editor.inputs->regex = true;
    editor.inputs->caseSensitive = true;
    editor.inputs->query = QStringLiteral("(a+)+$");
    editor.inputs->replacement = QStringLiteral("x");
    DocumentFindController controller(editor);

    // The search moves to the queue; its time limit ends it with a message.
    controller.refreshFindResults();
    EXPECT_TRUE(controller.status().isSearching);
    waitFor(controller, [&] { return !controller.status().isSearching; });
    EXPECT_EQ(controller.status().searchError, RegexMatches::runawayMessage());

    // Replace all as well; stopping it replaces nothing and leaves no error.
    const QString before = editor.storage->text();
    controller.replaceAllMatches();
    EXPECT_TRUE(controller.status().isSearching);
    controller.cancelFindSearch();
    EXPECT_TRUE(controller.status().cancelledNotice);
    // The cancelled run has to end and deliver before the checks, since a late result is what
    // could still change the text or set an error.
    controller.waitForQueueForTesting();
    QCoreApplication::processEvents();
    EXPECT_EQ(editor.storage->text(), before);
    EXPECT_FALSE(controller.status().isSearching);
    EXPECT_FALSE(controller.status().searchError.has_value());

    // Left alone, it ends with the message and the text as it was.
    controller.replaceAllMatches();
    waitFor(controller, [&] { return !controller.status().isSearching; });
    EXPECT_EQ(controller.status().searchError, RegexMatches::runawayMessage());
    EXPECT_EQ(editor.storage->text(), before);
    EXPECT_EQ(editor.beeps, 1);
}

TEST_F(DocumentFindControllerTest, ReplaceAllFinishedOnTheQueueAppliesOnlyToTheTextItWasComputedFrom)
{
    FakeEditor editor(QStringLiteral("one cat two cat"));
    editor.inputs->query = QStringLiteral("cat");
    editor.inputs->replacement = QStringLiteral("dog");
    DocumentFindController controller(editor);
    // With no time allowed on the calling thread, even this short text is finished on the queue.
    controller.setForegroundBudgetForTesting(std::chrono::milliseconds(0));

    controller.replaceAllMatches();
    EXPECT_TRUE(controller.status().isSearching);
    waitFor(controller, [&] { return !controller.status().isSearching; });
    EXPECT_EQ(editor.storage->text(), QStringLiteral("one dog two dog"));
    editor.undo.undo();
    EXPECT_EQ(editor.storage->text(), QStringLiteral("one cat two cat"));

    // An edit while the matches are collected: the old ranges are not applied.
    controller.replaceAllMatches();
    // The edit shortens the text by 2, so the matches now stand at 2 and 10. The collected ranges
    // at 4 and 12 would hit other characters: (4, 3) now covers the end of cat, a space and the
    // start of two.
    editor.storage->replace(TextRange{0, 3}, QStringLiteral("a"));
    waitFor(controller, [&] { return !controller.status().isSearching; });
    EXPECT_EQ(editor.storage->text(), QStringLiteral("a cat two cat"));
    EXPECT_EQ(editor.beeps, 1);
}
