// The language commands of an editor against a scripted fake server: answers
// come from the JSON scripts "commands-*.json" of LanguageServerScripts (well-formed, malformed,
// empty and out of range), the server runs as a real process.
#include "EditorWindowFixture.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/Editor/Language/CompletionPanelController.h>
#include <Korvex/Editor/Language/CompletionTableView.h>
#include <Korvex/Editor/Language/HoverPanelController.h>
#include <Korvex/Editor/Language/LanguageDecorations.h>
#include <Korvex/Editor/Language/LanguageCommandFeedback.h>
#include <Korvex/Editor/Language/LanguageHoverCommands.h>
#include <Korvex/Editor/Language/LanguageListPanelController.h>
#include <Korvex/Editor/Language/LanguageLocationCommands.h>
#include <Korvex/Editor/Language/LanguageSymbolCommands.h>
#include <Korvex/Language/LSPServerRegistry.h>
#include <Korvex/Language/LanguageServerClient.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>

#include <atomic>
#include <chrono>
#include <thread>

using Platform::TextRange;

namespace {

// Several tests use fixed offsets into this text, so changing it shifts them: the definition of
// add is at 4, main at 56 and the call add(1, 2) at 72. Searching for "add(1" finds the call,
// because the definition continues with "add(int".
const QString mainText = QStringLiteral("int add(int a, int b) { return a + b; }\nint second;\nint main() { return add(1, 2); }\n");

// Connects the editor to a fake server process. serve() prepares a script and shows main.cpp, the
// test then runs a command, and the result is read from the panels, the selection,
// host.openedFiles or the beep count. A test that never calls serve() runs without a server.
class LanguageCommandsTest : public EditorWindowTest {
protected:
    void SetUp() override
    {
        EditorWindowTest::SetUp();
        // This state is static and outlives a test, so it is cleared before and after each one and
        // again in serve().
        EditorLanguageFeature::failedLanguages().clear();
        LanguageCommandFeedback::beepHookForTesting = [this] { ++beeps; };
        // The factory reads `script` at the moment it is called, not when it is installed. While
        // `script` is empty it returns null, which is how tests get an editor without a server.
        EditorLanguageFeature::clientFactory() = [this](const QUrl& url, const Platform::TextRope& text) -> std::shared_ptr<LanguageServerClient> {
            if (script.isEmpty())
                return nullptr;
            LSPServerConfiguration configuration;
            configuration.languageID = QStringLiteral("cpp");
            configuration.displayName = QStringLiteral("C++");
            // The fake server is started with two arguments: the script it answers from and the
            // file it logs to. The call hierarchy test reads that log to see what was sent.
            configuration.candidates = {{QStringLiteral(KORVEX_FAKE_LANGUAGE_SERVER), {script, path(QStringLiteral("log.jsonl"))}}};
            return LanguageServerClient::create(url, text, configuration);
        };
    }
    void TearDown() override
    {
        EditorWindowTest::TearDown();
        // The hook captures this fixture, so it must be gone before the fixture is destroyed. It
        // stays in place during the base class's teardown, while `beeps` still exists.
        LanguageCommandFeedback::beepHookForTesting = {};
        EditorLanguageFeature::failedLanguages().clear();
        // The index cache is static too; without this, symbols found in one test's scratch folder
        // could turn up in the next test.
        ProjectSymbolIndex::clearCache();
    }

    // Shows main.cpp served by the fixture script `name`, its URIs pointing into the scratch folder.
    void serve(const char* name, const QString& text = mainText)
    {
        QFile file(QStringLiteral(KORVEX_LANGUAGE_SERVER_SCRIPTS "/commands-") + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray bytes = file.readAll();
        // A trailing slash is cut from the folder first, so that "${DIR}/x" in a script turns into
        // "/tmp/t/x" and not "/tmp/t//x" when the scratch folder is "/tmp/t/".
        bytes.replace("${DIR}", path(QString()).toUtf8().chopped(path(QString()).endsWith(u'/') ? 1 : 0));
        // Must be set before showFile() below, since an empty path would make the client factory
        // return no client.
        script = path(QStringLiteral("script.json"));
        QFile out(script);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        // Closing flushes the script to disk, where another process is about to read it.
        out.close();
        mainFile = writeFile(QStringLiteral("main.cpp"), text.toUtf8());
        EditorLanguageFeature::failedLanguages().clear();
        showFile(mainFile);
        // The server starts asynchronously. Commands sent before it is ready could beep for lack
        // of a server and not because of the answer under test.
        ASSERT_TRUE(waitFor([&] { return language().isClientReady(); })) << "the fake server did not start";
    }

    EditorLanguageFeature& language() { return EditorFeatures::of<EditorLanguageFeature>(*editor); }

    // Runs `command` and waits until it beeps or `shown` holds.
    bool runUntil(const std::function<void()>& command, const std::function<bool()>& shown)
    {
        // Taken before the command runs, because some commands beep at once, before the wait
        // begins.
        const int before = beeps;
        command();
        // A beep ends the wait as well, so a refused command doesn't have to run into the timeout.
        // The result is therefore true for both outcomes, and a test that expects success must
        // also check `beeps` or what is shown.
        return waitFor([&] { return beeps > before || shown(); });
    }
    bool hoverShown()
    {
        // The panel may not exist yet, and neither may its window; both count as not shown.
        HoverPanelController* panel = language().hoverPanel();
        return panel && panel->window() && panel->window()->isVisible();
    }
    QStringList listRows()
    {
        // Stays empty both when there is no list panel and when the panel has no entries.
        // Visibility is not looked at.
        QStringList rows;
        if (LanguageListPanelController* panel = language().languageListPanel())
            for (const LanguageListEntry& entry : panel->entries())
                rows.append(LanguageListPanelController::rowText(entry));
        return rows;
    }
    // Selects and confirms through the panel itself, so the action attached to the entry runs as
    // it would for a user's choice.
    void chooseRow(int row)
    {
        LanguageListPanelController* panel = language().languageListPanel();
        ASSERT_TRUE(panel);
        panel->tableView()->setCurrentRow(row);
        panel->confirmSelection();
    }
    QString text() { return view().textStorage()->text(); }

    // Path of the prepared script; empty means no server.
    QString script;
    QUrl mainFile;
    // Counts up through a whole test and is never reset, so later checks in a test expect the
    // running total or compare with a value saved before.
    int beeps = 0;
};

} // namespace

TEST_F(LanguageCommandsTest, HoverCommandShowsTheServersAnswerAtTheCaret)
{
    serve("answers.json");
    view().setSelectedRange({mainText.indexOf(QStringLiteral("add(1")), 0});
    ASSERT_TRUE(runUntil([&] { LanguageHoverCommands::menuShowHover(language()); }, [&] { return hoverShown(); }));
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(language().hoverPanel()->textView()->toPlainText(), QStringLiteral("int add(int a, int b)"));
}

// Both ways of asking for a hover get no answer here. The first must just hide the old panel,
// while the menu command must also beep.
TEST_F(LanguageCommandsTest, NoHoverHidesTheOldOneAndOnlyTheCommandBeeps)
{
    serve("silent.json");
    // Puts up an old hover by hand; without it, the wait for the panel to disappear would succeed
    // without proving anything.
    language().ensureHoverPanel().show(LSPHover{QStringLiteral("stale"), std::nullopt}, QRectF(0, 0, 1, 1), &view());
    ASSERT_TRUE(hoverShown());
    LanguageHoverCommands::requestHover(language(), 5, QPointF(10, 10), true);
    EXPECT_TRUE(waitFor([&] { return !hoverShown(); }));
    // The panel is already hidden at this point; the extra time gives a wrong, late beep the
    // chance to be counted.
    pump(0.1);
    EXPECT_EQ(beeps, 0);
    // The second condition never holds, so a beep is the one thing that can end this wait
    // successfully.
    ASSERT_TRUE(runUntil([&] { LanguageHoverCommands::menuShowHover(language()); }, [] { return false; }));
    EXPECT_EQ(beeps, 1);
}

TEST_F(LanguageCommandsTest, ChosenCompletionReplacesTheWordAtTheCaretAsOneUndoStep)
{
    const QString source = QStringLiteral("int main() { pri }\n");
    serve("answers.json", source);
    // The caret is at 16, right after "pri", which starts at 13.
    const qsizetype caret = source.indexOf(QStringLiteral(" }"));
    view().setSelectedRange({caret, 0});
    auto panelShown = [&] {
        CompletionPanelController* panel = language().completionPanel();
        return panel && panel->window() && panel->window()->isVisible();
    };
    ASSERT_TRUE(runUntil([&] { LanguageHoverCommands::menuShowCompletions(language()); }, panelShown));
    ASSERT_EQ(language().completionPanel()->items().size(), 2);
    EXPECT_EQ(CompletionPanelController::rowText(language().completionPanel()->items()[0]),
              QStringLiteral("printf    int printf(const char *, ...)"));
    // No row was picked, so this confirms the one the panel starts with, the first.
    language().completionPanel()->confirmSelection();
    EXPECT_EQ(text(), QStringLiteral("int main() { printf }\n"));
    // "printf" fills 13 to 19 in place of "pri" at 13 to 16, so the caret moves from 16 to 19,
    // behind the inserted word.
    EXPECT_EQ(view().selectedRange(), (TextRange{caret + 3, 0}));

    // A single undo has to bring back "pri". If removing the word and inserting the new one were
    // separate steps, the text would be left half changed.
    editor->currentUndoManager()->undo();
    EXPECT_EQ(text(), source);
}

TEST_F(LanguageCommandsTest, CompletionRangeKeepsAnEditRangeOnlyWhenItFitsTheText)
{
    struct Case {
        const char* text;
        std::optional<TextRange> edit;
        qsizetype caret;
        TextRange expected;
    };
    // Ranges are {location, length}. In "x.print" the edit range {2, 2} ends at 4 but the caret is
    // at 7, so it grows to {2, 5}. In "abcd" the range {3, 2} would end at 5 in a text of 4, and
    // in "ab" the start is negative; both are dropped for the word at the caret.
    const Case cases[] = {
        {"a.pri", std::nullopt, 5, {2, 3}},  // no edit range: the word before the caret
        {"abcd", TextRange{3, 2}, 4, {0, 4}}, // past the end: the word at the caret instead
        {"x.pr", TextRange{2, 2}, 4, {2, 2}},  // fits and reaches the caret
        {"x.print", TextRange{2, 2}, 7, {2, 5}}, // typed on since: reaches the caret
        {"a. ", std::nullopt, 2, {2, 0}},   // no word: insert at the caret
        {"ab", TextRange{-1, 1}, 2, {0, 2}},
    };
    for (const Case& c : cases) {
        LSPCompletionItem item{QStringLiteral("label"), std::nullopt, QStringLiteral("x"), c.edit, std::nullopt};
        EXPECT_EQ(LanguageHoverCommands::completionRange(item, QString::fromLatin1(c.text), c.caret), c.expected) << c.text;
    }
}

TEST_F(LanguageCommandsTest, SignatureHelpShowsTheActiveParameterAndItsDocumentation)
{
    serve("answers.json");
    // Places the caret at 76, just inside the parentheses of the call.
    view().setSelectedRange({mainText.indexOf(QStringLiteral("1, 2")), 0});
    ASSERT_TRUE(runUntil([&] { LanguageHoverCommands::menuSignatureHelp(language()); }, [&] { return hoverShown(); }));
    const QString shown = language().hoverPanel()->textView()->toPlainText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("add(int a, int b)"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("int b")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Adds two numbers.")));
    EXPECT_EQ(beeps, 0);
}

TEST_F(LanguageCommandsTest, CtrlClickOpensTheFirstDefinitionInPlaceOrInItsFile)
{
    serve("answers.json");
    // The first of three answers lies in the shown file: its range is selected.
    const qsizetype click = mainText.indexOf(QStringLiteral("add(1"));
    view().setSelectedRange({0, 0});
    view().onCommandClick(click);
    // The selection was emptied above, so a length above zero can only come from the answer.
    // Watching for a beep too ends the wait early when the lookup fails.
    ASSERT_TRUE(waitFor([&] { return view().selectedRange().length > 0 || beeps > 0; }));
    // The name in the definition, "add" at 4, and not the clicked call at 72.
    EXPECT_EQ(view().selectedRange(), (TextRange{4, 3}));
    EXPECT_EQ(beeps, 0);
    // A target in the shown file is selected directly, without asking the host to open anything.
    EXPECT_TRUE(host.openedFiles.isEmpty());

    // A location in another file opens that file at its 1-based line.
    LanguageLocationCommands::openLocation(language(), LSPLocation{QUrl::fromLocalFile(path(QStringLiteral("other.cpp"))),
                                                                   {}, {41, 3}, std::nullopt});
    ASSERT_EQ(host.openedFiles.size(), 1);
    EXPECT_EQ(host.openedFiles[0], std::make_pair(path(QStringLiteral("other.cpp")), 42));
}

TEST_F(LanguageCommandsTest, DefinitionWithoutServerOrAnswerBeepsAndMovesNothing)
{
    // serve() has not run yet, so this file has no server.
    showFile(writeFile(QStringLiteral("plain.cpp"), "int a;\n"));
    view().setSelectedRange({2, 0});
    view().onCommandClick(4);
    // Checked without waiting: with no server there is no answer to wait for, and the beep comes
    // during the click itself.
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(view().selectedRange(), (TextRange{2, 0}));

    serve("silent.json");
    view().setSelectedRange({2, 0});
    ASSERT_TRUE(runUntil([&] { LanguageLocationCommands::menuGoToDefinition(language()); }, [] { return false; }));
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(view().selectedRange(), (TextRange{2, 0}));
}

TEST_F(LanguageCommandsTest, ARangeBeyondTheTextIsClampedBeforeItIsSelected)
{
    serve("far.json");
    // The text shrinks after the request went out: the answer reaches past its end.
    LanguageLocationCommands::goToDefinition(language(), 1);
    // Selects everything from offset 10 on; typing an empty string then deletes it and leaves 10
    // characters. There is no wait between request and deletion, so the answer meets the shorter
    // text.
    view().setSelectedRange({10, text().size() - 10});
    type(QString());
    ASSERT_TRUE(waitFor([&] { return view().selectedRange().length > 0 || beeps > 0; }));
    // The start of the answer, 2, still fits and is kept; its end is pulled back to the new
    // length, which gives {2, 8}.
    EXPECT_EQ(view().selectedRange(), TextRange::fromBounds(2, text().size()));
}

TEST_F(LanguageCommandsTest, LocationTargetsInTheShownText)
{
    const QString sample = QStringLiteral("alpha beta\ngamma delta\n");
    struct Case {
        TextRange range;
        LSPPosition start;
        TextRange expected;
    };
    // The sample has 23 characters and its second line starts at 11. Position {1, 8} is offset 19,
    // inside "delta", hence {17, 5}. The range {20, 40} would end at 60 and is cut at 23, leaving
    // 3 characters. With both range and line out of reach, the result is an empty range at the
    // end, {23, 0}.
    const Case cases[] = {
        {{6, 4}, {0, 6}, {6, 4}},       // the range as given
        {{0, 0}, {1, 8}, {17, 5}},      // empty range: the word at the start
        {{3, 0}, {9, 0}, {3, 0}},       // start past the last line: empty at the range's start
        {{20, 40}, {1, 9}, {20, 3}},    // older, longer text: clamped
        {{90, 0}, {50, 0}, {23, 0}},
    };
    for (const Case& c : cases) {
        const LSPLocation location{QUrl::fromLocalFile(QStringLiteral("/x/a.cpp")), c.range, c.start, std::nullopt};
        EXPECT_EQ(LanguageLocationCommands::targetRange(location, sample), c.expected) << c.range.location;
    }
}

TEST_F(LanguageCommandsTest, WorkspaceSymbolsListTheServersPlacedSymbolsAndOpenThem)
{
    serve("answers.json");
    ASSERT_TRUE(runUntil([&] { LanguageSymbolCommands::menuWorkspaceSymbols(language()); },
                         [&] { return !listRows().isEmpty(); }));
    // 12 is the protocol's number for a function. The word is fetched from the code under test, so
    // the expected row does not depend on the wording or language of the kind's name.
    const QString function = *LanguageDecorations::symbolKindName(12);
    // A row is the title, four spaces and the detail; an entry without a detail shows its title
    // alone.
    EXPECT_EQ(listRows(), (QStringList{QStringLiteral("add    math · ") + function, QStringLiteral("Helper")}));
    chooseRow(1);
    ASSERT_EQ(host.openedFiles.size(), 1);
    EXPECT_EQ(host.openedFiles[0], std::make_pair(path(QStringLiteral("other.cpp")), 41));
    // Clears the selection so that the {4, 3} checked at the end must come from choosing the row.
    view().setSelectedRange({0, 0});
    ASSERT_TRUE(runUntil([&] { LanguageSymbolCommands::menuWorkspaceSymbols(language()); },
                         [&] { return !listRows().isEmpty(); }));
    chooseRow(0);
    EXPECT_EQ(view().selectedRange(), (TextRange{4, 3}));
}

TEST_F(LanguageCommandsTest, ProjectIndexServesTheSymbolListWithoutAServer)
{
    // The .git folder makes proj look like the root of a repository, which gives the files below
    // it a common project.
    QDir().mkpath(path(QStringLiteral("proj/.git")));
    writeFile(QStringLiteral("proj/Parser.java"), QByteArray(11, '\n') + "class Parser {}\n");
    showFile(writeFile(QStringLiteral("proj/notes.cpp"), "int a;\n"));
    ASSERT_TRUE(runUntil([&] { LanguageSymbolCommands::menuWorkspaceSymbols(language()); },
                         [&] { return !listRows().isEmpty(); }));
    EXPECT_TRUE(listRows().contains(QStringLiteral("Parser    class · Parser.java:12"))) << listRows().join(u'|').toStdString();
    // The index may list other symbols as well, so the row is looked up and not assumed to be the
    // first.
    const int row = int(listRows().indexOf(QStringLiteral("Parser    class · Parser.java:12")));
    chooseRow(row);
    ASSERT_EQ(host.openedFiles.size(), 1);
    // The index already counts lines from 1, so the number reaches the host unchanged, unlike a
    // position from the server.
    EXPECT_EQ(host.openedFiles[0], std::make_pair(path(QStringLiteral("proj/Parser.java")), 12));

    // An untitled document has no project.
    showText(QStringLiteral("x"));
    LanguageSymbolCommands::menuWorkspaceSymbols(language());
    EXPECT_EQ(beeps, 1);
}

// Each list request takes a ticket, and a list that finishes after a newer one was shown must be
// dropped. Two older lists are held back on purpose, one with a row and one empty, while a newer
// list overtakes them.
TEST_F(LanguageCommandsTest, ASymbolListAskedForBeforeANewerListShowsNothingWhenItArrivesLate)
{
    showText(QStringLiteral("x"));
    const auto rows = [](const QString& title) {
        return [title] { return QList<LanguageListEntry>{{title, QString(), {}}}; };
    };
    // The older list's rows are built only once the newer one is shown.
    std::atomic<bool> release = false;
    std::atomic<int> built = 0;
    // The returned builder blocks until `release` is set by the test's own thread, so it has to
    // run on another one. The newer list must also be built while both older builders are still
    // blocked, so builders cannot wait in line for each other.
    const auto heldBack = [&release, &built](QList<LanguageListEntry> entries) {
        return [&release, &built, entries] {
            while (!release.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Counted after the wait, so `built` tells how many held-back builders have got past
            // the flag.
            ++built;
            return entries;
        };
    };
    const auto noRows = [this](EditorLanguageFeature&) { ++beeps; };
    struct Case {
        const char* name;
        std::function<void()> newer;
    };
    // A newer list can come by two routes: built in the background with a ticket of its own, or
    // shown directly without one. The second must make the older tickets stale as well.
    const Case cases[] = {
        {"another symbol list", [&] {
             LanguageSymbolCommands::showBuiltList(language(), {}, language().takeListTicket(), rows(QStringLiteral("newer")), noRows);
         }},
        {"a list shown at once", [&] { language().showLanguageList(QStringLiteral("呼叫階層"), rows(QStringLiteral("newer"))(), {}); }},
    };
    for (const Case& c : cases) {
        // Resetting the flag is possible because the previous round waited for both of its
        // builders; one still waiting would otherwise be blocked again.
        release = false;
        built = 0;
        LanguageSymbolCommands::showBuiltList(language(), {}, language().takeListTicket(),
                                              heldBack({{QStringLiteral("stale"), QString(), {}}}), noRows);
        LanguageSymbolCommands::showBuiltList(language(), {}, language().takeListTicket(),
                                              heldBack({}), noRows); // stale and empty: no beep either
        c.newer();
        // The newer list has to appear while the older two are still held back, which fixes the
        // order the test is about.
        ASSERT_TRUE(waitFor([&] { return listRows() == QStringList{QStringLiteral("newer")}; })) << c.name;
        release = true;
        // Both late lists built; then the chance to show one.
        ASSERT_TRUE(waitFor([&] { return built == 2; })) << c.name;
        // A built list still has to get back to the window's thread. Running the event loop here
        // gives a stale one the chance to replace the rows or beep.
        pump(0.2);
        EXPECT_EQ(listRows(), QStringList{QStringLiteral("newer")}) << c.name;
        EXPECT_EQ(beeps, 0) << c.name;
        language().languageListPanel()->hide();
    }
}

TEST_F(LanguageCommandsTest, SymbolRowsAreCappedAndDescribed)
{
    std::vector<ProjectSymbolIndex::Symbol> symbols;
    for (int index = 0; index < 1000; ++index)
        symbols.push_back({QStringLiteral("s%1").arg(index), QStringLiteral("function"), QUrl::fromLocalFile(QStringLiteral("/p/a.py")), index + 1});
    const QList<LanguageListEntry> rows = LanguageSymbolCommands::projectSymbolEntries(symbols, {});
    // Of 1000 symbols the first 400 are kept in their order, so the last is index 399, whose line
    // is 399 + 1 = 400.
    ASSERT_EQ(rows.size(), 400);
    EXPECT_EQ(rows.last().title, QStringLiteral("s399"));
    EXPECT_EQ(rows.last().detail, QStringLiteral("function · a.py:400"));

    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/p/Demo.swift"));
    // The detail joins the item's own description and its file name. With no description the file
    // name stands alone, and with an empty one and no file the detail is empty, without a stray
    // separator.
    const QList<LSPCallHierarchyItem> calls{{QStringLiteral("a"), 12, QStringLiteral("Demo.Greeter"), {file, {}, {}, {}}, {}},
                                            {QStringLiteral("b"), 12, std::nullopt, {file, {}, {}, {}}, {}},
                                            {QStringLiteral("c"), 12, QString(), {QUrl(), {}, {}, {}}, {}}};
    QStringList details;
    for (const LanguageListEntry& entry : LanguageSymbolCommands::callEntries(calls, {}))
        details.append(entry.detail);
    EXPECT_EQ(details, (QStringList{QStringLiteral("Demo.Greeter · Demo.swift"), QStringLiteral("Demo.swift"), QString()}));

    const QList<LSPWorkspaceSymbol> bare{{QStringLiteral("n"), std::nullopt, std::nullopt, LSPLocation{file, {}, {}, {}}}};
    // Unlike a call entry, a workspace symbol with neither kind nor container gets an empty
    // detail, even though its file is known.
    EXPECT_EQ(LanguageSymbolCommands::workspaceSymbolEntries(bare, {}).value(0).detail, QString());
}

// The command works in two steps in the same panel: it first offers the two directions, and
// choosing one sends the next request, whose answer replaces the rows.
TEST_F(LanguageCommandsTest, CallHierarchyOffersTheFirstItemsCallsAndListsThem)
{
    serve("answers.json");
    view().setSelectedRange({5, 0});
    ASSERT_TRUE(runUntil([&] { LanguageSymbolCommands::menuCallHierarchy(language()); },
                         [&] { return !listRows().isEmpty(); }));
    EXPECT_EQ(listRows(), (QStringList{Localization::string(QStringLiteral("傳入呼叫")), Localization::string(QStringLiteral("傳出呼叫"))}));
    chooseRow(0);
    // The list of directions also has two rows, so the count alone would be met before the answer
    // arrives; the first title tells the lists apart.
    ASSERT_TRUE(waitFor([&] { return listRows().size() == 2 && listRows()[0].startsWith(QStringLiteral("main")); }));
    EXPECT_EQ(listRows(), (QStringList{QStringLiteral("main    main.cpp"), QStringLiteral("run    void () · other.cpp")}));
    // Only the first prepared item was asked about.
    QFile log(path(QStringLiteral("log.jsonl")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray sent = log.readAll();
    const qsizetype incoming = sent.indexOf("callHierarchy/incomingCalls");
    ASSERT_GE(incoming, 0);
    // Cuts the log from the method's name to the end of its line, so the checks below see what
    // follows the name in this one message and not the earlier answer that listed both items.
    const QByteArray request = sent.mid(incoming, sent.indexOf('\n', incoming) - incoming);
    EXPECT_TRUE(request.contains("\"name\":\"add\""));
    EXPECT_FALSE(request.contains("\"second\""));
    chooseRow(0);
    // The calling function's name in the shown text, at 56 with length 4.
    EXPECT_EQ(view().selectedRange(), (TextRange{mainText.indexOf(QStringLiteral("main")), 4}));

    // No outgoing calls: a beep and no list.
    ASSERT_TRUE(runUntil([&] { LanguageSymbolCommands::menuCallHierarchy(language()); }, [&] { return listRows().size() == 2 && !listRows()[0].startsWith(QStringLiteral("main")); }));
    // The count is taken after the directions are back on show, so the beep waited for belongs to
    // the choice of outgoing calls.
    const int before = beeps;
    chooseRow(1);
    EXPECT_TRUE(waitFor([&] { return beeps > before; }));
}

TEST_F(LanguageCommandsTest, MalformedOrEmptyAnswersBeepAndShowNothing)
{
    serve("malformed.json");
    view().setSelectedRange({5, 0});
    const std::pair<const char*, std::function<void()>> commands[] = {
        {"hover", [&] { LanguageHoverCommands::menuShowHover(language()); }},
        {"completion", [&] { LanguageHoverCommands::menuShowCompletions(language()); }},
        {"signature help", [&] { LanguageHoverCommands::menuSignatureHelp(language()); }},
        {"definition", [&] { LanguageLocationCommands::menuGoToDefinition(language()); }},
        {"call hierarchy", [&] { LanguageSymbolCommands::menuCallHierarchy(language()); }},
    };
    // Each command must beep for itself; comparing with the count before it keeps one command's
    // beep from covering for another's silence.
    for (const auto& [name, command] : commands) {
        const int before = beeps;
        command();
        EXPECT_TRUE(waitFor([&] { return beeps > before; })) << name;
    }
    EXPECT_FALSE(hoverShown());
    // A null panel is a stronger result than a hidden one: it was never even created. The list
    // panel has to be checked here too, before the symbol command below creates it.
    EXPECT_FALSE(language().completionPanel());
    EXPECT_FALSE(language().languageListPanel());
    // Bad answers must leave the document as it was, with neither the caret nor the text changed.
    EXPECT_EQ(view().selectedRange(), (TextRange{5, 0}));
    EXPECT_EQ(text(), mainText);

    // Workspace symbols without a usable one fall back to the project index.
    ASSERT_TRUE(runUntil([&] { LanguageSymbolCommands::menuWorkspaceSymbols(language()); },
                         [&] { return !listRows().isEmpty(); }));
    // Rows of the index name a file and line, as in "main.cpp:1", which shows that these come from
    // the index and not from the server.
    EXPECT_TRUE(listRows().filter(QStringLiteral("main.cpp:")).size() > 0) << listRows().join(u'|').toStdString();
}
