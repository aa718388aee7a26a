// Rename, code actions, formatting and workspace edits against a scripted
// language server (answers from the JSON files beside this test) and clangd.
#include "EditorWindowFixture.h"

#include <tests/support/FolderSidebar.h>

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/Language/EditorLanguageEdits.h>
#include <Korvex/Editor/Language/LanguageCommandFeedback.h>
#include <Korvex/Editor/Language/RenamePrompt.h>
#include <Korvex/Language/LSPServerRegistry.h>
#include <Korvex/Language/LanguageServerClient.h>
#include <Platform/Foundation/UndoManager.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

#include <iostream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class EditorLanguageEditsTest : public EditorWindowTest {
protected:
    void SetUp() override
    {
        EditorWindowTest::SetUp();
        EditorLanguageFeature::failedLanguages().clear();
        // The preview's list, read as the user would see it, then the answer.
        Platform::Alert::answerHookForTesting = [this](const Platform::Alert& alert) {
            alertsShown.append(alert.messageText);
            alertDetails.append(alert.informativeText);
            if (auto* list = qobject_cast<QPlainTextEdit*>(alert.accessoryView.data()))
                previews.append(list->toPlainText());
            return alertAnswers.isEmpty() ? Platform::Alert::firstButtonReturn + 1 : alertAnswers.takeFirst();
        };
        LanguageCommandFeedback::beepHookForTesting = [this] { ++beeps; };
    }
    void TearDown() override
    {
        EditorWindowTest::TearDown();
        RenamePrompt::answerForTesting = {};
        EditorLanguageEdits::codeActionMenuShownForTesting = {};
        LanguageCommandFeedback::beepHookForTesting = {};
        EditorLanguageFeature::failedLanguages().clear();
    }

    // Serves the files through the fake server, answering from `scriptName`
    // with "$ROOT" standing for the scratch folder's URL.
    void useScript(const char* scriptName)
    {
        QFile script(QStringLiteral(KORVEX_LANGUAGE_SERVER_SCRIPTS "/") + QString::fromLatin1(scriptName));
        ASSERT_TRUE(script.open(QIODevice::ReadOnly));
        useScriptText(script.readAll());
    }
    void useScriptText(QByteArray text)
    {
        text.replace("$ROOT", QUrl::fromLocalFile(QDir::cleanPath(path(QStringLiteral(".")))).toString(QUrl::FullyEncoded).toUtf8());
        writeFile(QStringLiteral("script.json"), text);
        LSPServerConfiguration configuration;
        configuration.languageID = QStringLiteral("c");
        configuration.displayName = QStringLiteral("C");
        configuration.candidates = {{QStringLiteral(KORVEX_FAKE_LANGUAGE_SERVER),
                                     {path(QStringLiteral("script.json")), path(QStringLiteral("log.jsonl"))}}};
        EditorLanguageFeature::clientFactory() = [configuration](const QUrl& url, const Platform::TextRope& text) {
            return LanguageServerClient::create(url, text, configuration);
        };
    }
    // Shows a file and waits for its server.
    std::shared_ptr<Document> showWithServer(const QUrl& file)
    {
        auto document = showFile(file);
        EXPECT_TRUE(waitFor([&] { return EditorFeatures::of<EditorLanguageFeature>(*editor).isClientReady(); })) << "the fake server did not start";
        return document;
    }
    // A file in a folder of the scratch folder, made as needed.
    QUrl writeNested(const QString& name, const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(path(name)).path());
        return writeFile(name, bytes);
    }
    QByteArray serverLog() const { return readFile(QStringLiteral("log.jsonl")); }
    QByteArray readFile(const QString& name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    EditorLanguageEdits& edits() { return EditorFeatures::of<EditorLanguageEdits>(*editor); }

    QStringList alertDetails;
    QStringList previews;
    int beeps = 0;
};

} // namespace

TEST_F(EditorLanguageEditsTest, AWorkspaceEditChangesOpenDocumentsInMemoryAndOnlyClosedFilesOnDisk)
{
    FakeTabStrip tabs(*editor);
    editor->setTabBarController(&tabs);
    const QUrl shownFile = writeFile(QStringLiteral("shown.c"), "int count;\n");
    const QUrl backgroundFile = writeFile(QStringLiteral("background.c"), "count = 1;\n");
    const QUrl closedFile = writeFile(QStringLiteral("closed.c"), "return count;\r\n");
    const QUrl latinFile = writeFile(QStringLiteral("latin.c"), "count \xe9\n");
    const QUrl missingFile = QUrl::fromLocalFile(path(QStringLiteral("missing.c")));

    auto background = std::make_shared<Document>();
    ASSERT_TRUE(background->read(backgroundFile).has_value());
    tabs.addTab(background, false, false);
    auto shown = std::make_shared<Document>();
    ASSERT_TRUE(shown->read(shownFile).has_value());
    tabs.addTab(shown, true, true);
    ASSERT_EQ(editor->document(), shown);
    // Unsaved typing in the shown document moves the symbol to the second line.
    view().setSelectedRange({0, 0});
    type(QStringLiteral("// new\n"));

    const auto rename = [](qint64 line, qint64 character) {
        return LSPTextEdit{{line, character}, {line, character + 5}, QStringLiteral("total")};
    };
    LSPWorkspaceEdit edit;
    edit.editsByURL[shownFile] = {rename(1, 4)};
    edit.editsByURL[backgroundFile] = {rename(0, 0)};
    edit.editsByURL[closedFile] = {rename(0, 7)};
    edit.editsByURL[latinFile] = {rename(0, 0)};
    edit.editsByURL[missingFile] = {rename(0, 0)};
    const EditorLanguageEdits::Outcome outcome = edits().applyWorkspaceEdit(edit);

    EXPECT_EQ(outcome.applied, 3);
    EXPECT_EQ(view().textStorage()->text(), QStringLiteral("// new\nint total;\n"));
    EXPECT_EQ(readFile(QStringLiteral("shown.c")), "int count;\n");
    EXPECT_EQ(background->content(), QStringLiteral("total = 1;\n"));
    EXPECT_TRUE(background->isModified);
    EXPECT_EQ(readFile(QStringLiteral("background.c")), "count = 1;\n");
    EXPECT_EQ(readFile(QStringLiteral("closed.c")), "return total;\r\n");
    EXPECT_EQ(readFile(QStringLiteral("latin.c")), "count \xe9\n");
    // The files left unchanged are named; the ones changed are not.
    ASSERT_EQ(alertsShown, QStringList{Localization::string(QStringLiteral("有些檔案未能變更"))});
    EXPECT_TRUE(alertDetails[0].contains(QStringLiteral("latin.c")));
    EXPECT_TRUE(alertDetails[0].contains(QStringLiteral("missing.c")));
    EXPECT_FALSE(alertDetails[0].contains(QStringLiteral("closed.c")));

    // One undo step each, in each document's own history.
    editor->currentUndoManager()->undo();
    EXPECT_EQ(view().textStorage()->text(), QStringLiteral("// new\nint count;\n"));
    background->undoManager().undo();
    EXPECT_EQ(background->content(), QStringLiteral("count = 1;\n"));

    // An edit that no longer fits the document's text changes nothing and says so.
    alertsShown.clear();
    LSPWorkspaceEdit stale;
    stale.editsByURL[shownFile] = {rename(7, 0)};
    EXPECT_EQ(edits().applyWorkspaceEdit(stale).applied, 0);
    EXPECT_EQ(alertsShown, QStringList{Localization::string(QStringLiteral("沒有套用任何變更"))});
    EXPECT_EQ(view().textStorage()->text(), QStringLiteral("// new\nint count;\n"));
    editor->setTabBarController(nullptr);
}

TEST_F(EditorLanguageEditsTest, RenameFromReferencesIsPreviewedThenAppliedAcrossFiles)
{
    useScript("rename-references.json");
    const QUrl main = writeFile(QStringLiteral("main.c"), "int count;\nint main(void) { return count; }\n");
    writeFile(QStringLiteral("other.c"), "void f(void) {\n  count++;\n}\n");
    showWithServer(main);
    QString promptStart;
    RenamePrompt::answerForTesting = [&](const QString& field) {
        promptStart = field;
        return std::pair{QStringLiteral("total"), true};
    };

    // Cancelled at the preview: nothing changes.
    edits().renameSymbol(6);
    ASSERT_TRUE(waitFor([&] { return !previews.isEmpty(); }));
    EXPECT_EQ(promptStart, QStringLiteral("count"));
    EXPECT_EQ(previews[0], Localization::format(QStringLiteral("將修改 %d 個檔案、%d 處。"), {2, 2})
                               + QStringLiteral("\n\nmain.c:1  int count;\nother.c:2  count++;\n\ncount → total"));
    EXPECT_EQ(view().textStorage()->text(), QStringLiteral("int count;\nint main(void) { return count; }\n"));

    alertAnswers = {Platform::Alert::firstButtonReturn};
    edits().renameSymbol(6);
    ASSERT_TRUE(waitFor([&] { return previews.size() == 2; }));
    // The duplicate reference is renamed once; the far one fits no text and is named.
    EXPECT_EQ(view().textStorage()->text(), QStringLiteral("int total;\nint main(void) { return count; }\n"));
    EXPECT_EQ(readFile(QStringLiteral("other.c")), "void f(void) {\n  count++;\n}\n");
    EXPECT_TRUE(alertDetails.last().contains(QStringLiteral("other.c")));
}

TEST_F(EditorLanguageEditsTest, WithoutServerEditsTheRenameFallsBackToTheProject)
{
    useScript("rename-fallback.json");
    QDir().mkpath(path(QStringLiteral(".git")));
    const QUrl main = writeFile(QStringLiteral("main.c"), "int count;\n");
    writeNested(QStringLiteral("lib/util.c"), "count = counter + count;\n");
    writeNested(QStringLiteral("node_modules/dep.js"), "count\n");
    showWithServer(main);
    RenamePrompt::answerForTesting = [](const QString&) { return std::pair{QStringLiteral("total"), true}; };

    edits().renameSymbol(5);
    ASSERT_TRUE(waitFor([&] { return readFile(QStringLiteral("lib/util.c")) != "count = counter + count;\n"; }));
    EXPECT_TRUE(serverLog().contains("textDocument/rename"));
    EXPECT_TRUE(previews.isEmpty());
    EXPECT_EQ(readFile(QStringLiteral("lib/util.c")), "total = counter + total;\n");
    EXPECT_EQ(readFile(QStringLiteral("node_modules/dep.js")), "count\n");
    // The shown file changes in the editor, as one undo step, not on disk.
    EXPECT_EQ(view().textStorage()->text(), QStringLiteral("int total;\n"));
    EXPECT_EQ(readFile(QStringLiteral("main.c")), "int count;\n");
    editor->currentUndoManager()->undo();
    EXPECT_EQ(view().textStorage()->text(), QStringLiteral("int count;\n"));

    // Cancelling the prompt asks nothing further.
    RenamePrompt::answerForTesting = [](const QString& field) { return std::pair{field, false}; };
    const qsizetype renames = serverLog().count("textDocument/rename\"");
    edits().renameSymbol(5);
    waitFor([] { return false; }, 0.3);
    EXPECT_EQ(serverLog().count("textDocument/rename\""), renames);
}

TEST_F(EditorLanguageEditsTest, CodeActionsListTheUsableActionsAndApplyTheChosenOne)
{
    useScript("code-actions.json");
    const QUrl main = writeFile(QStringLiteral("main.c"), "int count;\n");
    showWithServer(main);
    QList<QAction*> items;
    EditorLanguageEdits::codeActionMenuShownForTesting = [&](QMenu& menu) { items = menu.actions(); };

    edits().menuCodeActions();
    ASSERT_TRUE(waitFor([&] { return !items.isEmpty(); }));
    // The malformed entries (no title, not an object) are dropped alone.
    ASSERT_EQ(items.size(), 3);
    const QStringList kinds{QStringLiteral("quickfix"), QStringLiteral("source"), QStringLiteral("refactor")};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(items[i]->data().toInt(), i);
        EXPECT_EQ(items[i]->toolTip(), kinds[i]);
    }

    // An edit wins over the command that comes with it.
    items[0]->trigger();
    EXPECT_EQ(view().textStorage()->text(), QStringLiteral("int total;\n"));
    items[1]->trigger();
    ASSERT_TRUE(waitFor([&] { return serverLog().contains("tool.run"); }));
    EXPECT_FALSE(serverLog().contains("never.run"));

    // A resolve answer with neither edit nor command changes nothing.
    items[2]->trigger();
    ASSERT_TRUE(waitFor([&] { return serverLog().contains("codeAction/resolve"); }));
    ASSERT_TRUE(waitFor([&] { return beeps == 1; }));
    EXPECT_EQ(view().textStorage()->text(), QStringLiteral("int total;\n"));

    // A choice past the current list does nothing.
    edits().applyCodeAction(QVariant(7));
    edits().applyCodeAction(QVariant(-1));
    edits().applyCodeAction(QVariant(QStringLiteral("x")));
    EXPECT_EQ(view().textStorage()->text(), QStringLiteral("int total;\n"));
}

// The list pops up with its first fix chosen: the one Return a user presses
// applies it (a list with nothing chosen took that Return to choose).
TEST_F(EditorLanguageEditsTest, OneReturnAppliesTheFirstCodeAction)
{
    useScript("code-actions.json");
    showWithServer(writeFile(QStringLiteral("main.c"), "int count;\n"));
    QWidget* shown = editor->view();
    shown->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown, eventWaitLimitMs));

    edits().menuCodeActions();
    ASSERT_TRUE(waitFor([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_EQ(menu->activeAction(), menu->actions().value(0));
    QTest::keyClick(menu, Qt::Key_Return);
    EXPECT_EQ(view().textStorage()->text(), QStringLiteral("int total;\n"));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// A server that offers its fix only for a diagnostic it is given back (as
// clangd does), as a bare command whose edit comes back as a request to apply.
TEST_F(EditorLanguageEditsTest, AFixForADiagnosticOfNoWidthIsOfferedAndAppliedAsOneUndoStep)
{
    useScript("code-action-fix.json");
    showWithServer(writeFile(QStringLiteral("fix.c"), "int zz = 1\n"));
    ASSERT_TRUE(waitFor([&] { return !EditorFeatures::of<EditorLanguageFeature>(*editor).lspDiagnostics().isEmpty(); }));
    QList<QAction*> items;
    EditorLanguageEdits::codeActionMenuShownForTesting = [&](QMenu& menu) { items = menu.actions(); };

    view().setSelectedRange({3, 0});
    edits().menuCodeActions();
    ASSERT_TRUE(waitFor([&] { return !items.isEmpty(); }));
    // The request gives the diagnostic back as the server published it.
    QJsonObject request;
    for (const QByteArray& line : serverLog().split('\n')) {
        const QJsonObject message = QJsonDocument::fromJson(line).object();
        if (message.value(u"method").toString() == u"textDocument/codeAction")
            request = message;
    }
    const QJsonArray given = request.value(u"params")[u"context"][u"diagnostics"].toArray();
    ASSERT_EQ(given.size(), 1);
    const QJsonObject diagnostic = given[0].toObject();
    EXPECT_EQ(diagnostic.value(u"code"), QJsonValue(QStringLiteral("invalid_token_after_toplevel_declarator")));
    EXPECT_EQ(diagnostic.value(u"source"), QJsonValue(QStringLiteral("clang")));
    EXPECT_EQ(diagnostic.value(u"message"), QJsonValue(QStringLiteral("Expected ';' after top level declarator (fix available)")));
    EXPECT_EQ(diagnostic.value(u"range")[u"start"][u"line"], QJsonValue(1));
    EXPECT_EQ(diagnostic.value(u"range")[u"end"][u"character"], QJsonValue(0));

    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Apply fix: insert ';'"));
    items[0]->trigger();
    ASSERT_TRUE(waitFor([&] { return view().textStorage()->text() == QStringLiteral("int zz = 1;\n"); }));
    ASSERT_TRUE(waitFor([&] { return serverLog().contains("\"applied\":true"); }));
    editor->currentUndoManager()->undo();
    EXPECT_EQ(view().textStorage()->text(), QStringLiteral("int zz = 1\n"));
}

TEST_F(EditorLanguageEditsTest, ClangdInsertsTheMissingSemicolonItOffers)
{
    if (!LSPServerRegistry::executable(QStringLiteral("clangd")))
        GTEST_SKIP() << "clangd is not installed";
    EditorLanguageFeature::clientFactory() = [](const QUrl& url, const Platform::TextRope& text) {
        return LanguageServerClient::create(url, text);
    };
    showFile(writeNested(QStringLiteral("plain/zz.c"), "int zz = 1\n"));
    ASSERT_TRUE(waitFor([&] { return !EditorFeatures::of<EditorLanguageFeature>(*editor).lspDiagnostics().isEmpty(); })) << "no diagnostic from clangd";
    QList<QAction*> items;
    EditorLanguageEdits::codeActionMenuShownForTesting = [&](QMenu& menu) { items = menu.actions(); };
    view().setSelectedRange({0, 0});
    edits().menuCodeActions();
    ASSERT_TRUE(waitFor([&] { return !items.isEmpty(); }));
    QAction* fix = nullptr;
    for (QAction* item : std::as_const(items)) {
        if (item->text() == QStringLiteral("Apply fix: insert ';'"))
            fix = item;
    }
    ASSERT_TRUE(fix);
    fix->trigger();
    ASSERT_TRUE(waitFor([&] { return view().textStorage()->text() == QStringLiteral("int zz = 1;\n"); }));
    editor->currentUndoManager()->undo();
    EXPECT_EQ(view().textStorage()->text(), QStringLiteral("int zz = 1\n"));
}

TEST_F(EditorLanguageEditsTest, FormattingAppliesOnlyAnswersThatFitTheText)
{
    struct Case {
        const char* script;
        const char* expected;
        QStringList alerts;
        int beeps;
    };
    const Case cases[] = {
        {"format-ok.json", "int x;\n", {}, 0},
        // One edit outside the text spoils the whole answer: nothing is half-formatted.
        {"format-out-of-range.json", "int   x;\n", {Localization::string(QStringLiteral("沒有套用任何變更"))}, 0},
        {"format-malformed.json", "int   x;\n", {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EditorLanguageFeature::failedLanguages().clear();
        useScript(c.script);
        alertsShown.clear();
        beeps = 0;
        QFile::remove(path(QStringLiteral("log.jsonl")));
        showWithServer(writeFile(QStringLiteral("f.c"), "int   x;\n"));
        edits().menuFormatDocument();
        ASSERT_TRUE(waitFor([&] { return serverLog().contains("textDocument/formatting"); }));
        // The answer follows the request's arrival at the server.
        waitFor([&] {
            return view().textStorage()->text() == QString::fromLatin1(c.expected) && alertsShown == c.alerts
                && beeps == c.beeps;
        });
        EXPECT_EQ(view().textStorage()->text(), QString::fromLatin1(c.expected));
        EXPECT_EQ(alertsShown, c.alerts);
        EXPECT_EQ(beeps, c.beeps);
        EXPECT_EQ(readFile(QStringLiteral("f.c")), "int   x;\n");
        showText(QString());
    }
}

TEST_F(EditorLanguageEditsTest, CommandsWithoutAServerChangeNothing)
{
    showFile(writeFile(QStringLiteral("plain.c"), "int count;\n"));
    bool prompted = false;
    RenamePrompt::answerForTesting = [&](const QString& field) {
        prompted = true;
        return std::pair{field, true};
    };
    edits().menuRenameSymbol();
    edits().menuCodeActions();
    edits().menuFormatDocument();
    EXPECT_FALSE(prompted);
    EXPECT_EQ(beeps, 3);
    EXPECT_TRUE(alertsShown.isEmpty());
    EXPECT_EQ(view().textStorage()->text(), QStringLiteral("int count;\n"));
}

TEST_F(EditorLanguageEditsTest, ClangdRenamesAcrossTwoFilesAndFormats)
{
    if (!LSPServerRegistry::executable(QStringLiteral("clangd"))) {
        std::cout << "clangd is not installed: the end-to-end rename and formatting test is skipped\n";
        GTEST_SKIP() << "clangd is not installed";
    }
    EditorLanguageFeature::clientFactory() = [](const QUrl& url, const Platform::TextRope& text) {
        return LanguageServerClient::create(url, text);
    };
    writeNested(QStringLiteral("project/util.h"), "int helper(int a);\n");
    writeNested(QStringLiteral("project/util.cpp"), "#include \"util.h\"\nint helper(int a) { return a * 2; }\n");
    const QUrl main = writeNested(QStringLiteral("project/main.cpp"),
                                "#include \"util.h\"\nint main() {   return helper(2); }\n");
    QJsonArray commands;
    for (const char* name : {"main.cpp", "util.cpp"})
        commands.append(QJsonObject{{QStringLiteral("directory"), path(QStringLiteral("project"))},
                                    {QStringLiteral("file"), path(QStringLiteral("project/") + QString::fromLatin1(name))},
                                    {QStringLiteral("command"), QStringLiteral("c++ -std=c++17 -c ") + QString::fromLatin1(name)}});
    writeNested(QStringLiteral("project/compile_commands.json"), QJsonDocument(commands).toJson());
    showFile(main);
    ASSERT_TRUE(waitFor([&] { return EditorFeatures::of<EditorLanguageFeature>(*editor).isClientReady(); })) << "clangd did not start";
    // Let the server index the project, so that references reach the other files.
    // Its background index writes a shard for each file (the two sources and the
    // header they include) once that file is done; a fixed pause was too short on
    // a busy machine.
    const QDir shards(path(QStringLiteral("project/.cache/clangd/index")));
    waitFor([&] { return shards.entryList({QStringLiteral("*.idx")}, QDir::Files).size() >= 3; });
    waitFor([] { return false; }, 1);

    RenamePrompt::answerForTesting = [](const QString&) { return std::pair{QStringLiteral("twice"), true}; };
    alertAnswers = {Platform::Alert::firstButtonReturn};
    const qsizetype call = view().textStorage()->text().indexOf(QStringLiteral("helper"));
    edits().renameSymbol(call + 1);
    ASSERT_TRUE(waitFor([&] { return !previews.isEmpty(); })) << "no rename preview";
    waitFor([&] { return readFile(QStringLiteral("project/util.h")).contains("twice"); });
    EXPECT_TRUE(view().textStorage()->text().contains(QStringLiteral("return twice(2)")));
    EXPECT_EQ(readFile(QStringLiteral("project/util.h")), "int twice(int a);\n");
    EXPECT_TRUE(previews[0].contains(QStringLiteral("helper → twice")));

    edits().menuFormatDocument();
    ASSERT_TRUE(waitFor([&] { return !view().textStorage()->text().contains(QStringLiteral("{   return")); }));
    EXPECT_TRUE(editor->document()->isModified);
}

// A server's own request to apply an edit, sent as soon as it hears of the
// document: what reaches the disk, what the user is asked, and what the server
// is told. The window has the folder "work" open; "elsewhere" beside it holds a
// file of the user's that no edit may change unasked, also reached from inside
// through a link to it and a link to its folder.
TEST_F(EditorLanguageEditsTest, AServersEditStaysInTheOpenFolderUnlessTheUserAgreesAndTheAnswerSaysWhatHappened)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("work"))));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("elsewhere"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("elsewhere/victim.c")), path(QStringLiteral("work/link.c"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("elsewhere")), path(QStringLiteral("work/linked"))));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("elsewhere/sub"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("elsewhere/sub")), path(QStringLiteral("work/deep"))));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("work/pipe.c"))).constData(), 0600), 0);
    FolderSidebar sidebar(path(QStringLiteral("work")));
    editor->setSidebarController(&sidebar);
    writeFile(QStringLiteral("elsewhere/victim.c"), "value = 2;\n");
    const QString victim = QFileInfo(path(QStringLiteral("elsewhere/victim.c"))).canonicalFilePath();
    const QString question = Localization::string(QStringLiteral("要變更資料夾之外的檔案嗎？"));
    // The question's two answers: keep the files as they are, or change them.
    constexpr int keep = Platform::Alert::firstButtonReturn;
    constexpr int change = Platform::Alert::secondButtonReturn;

    const auto replaceFirstWord = [](const QString& uri, int line = 0) {
        return QStringLiteral(R"({"textDocument":{"uri":"%1","version":null},"edits":[{"range":{"start":{"line":%2,"character":0},"end":{"line":%2,"character":5}},"newText":"total"}]})")
            .arg(uri)
            .arg(line);
    };
    const auto uriOf = [this](const QString& name) { return QUrl::fromLocalFile(path(name)).toString(QUrl::FullyEncoded); };
    const struct {
        const char* what;
        QStringList changes;          // documentChanges entries
        QList<int> answers;           // to the question, when one comes
        bool asked;                   // the question came, naming the file outside
        QStringList changedFiles;     // files whose first word became "total"
        std::optional<QString> refusalMentions;  // none: answered applied: true
    } cases[] = {
        {"a file inside", {replaceFirstWord(uriOf(QStringLiteral("work/inside.c")))}, {}, false,
         {QStringLiteral("work/inside.c")}, std::nullopt},
        {"a file outside, declined", {replaceFirstWord(uriOf(QStringLiteral("elsewhere/victim.c")))}, {keep}, true, {},
         QStringLiteral("declined")},
        {"a file outside, agreed to", {replaceFirstWord(uriOf(QStringLiteral("elsewhere/victim.c")))},
         {change}, true, {QStringLiteral("elsewhere/victim.c")}, std::nullopt},
        {"a ../ path out of the folder",
         {replaceFirstWord(QUrl::fromLocalFile(path(QStringLiteral("work"))).toString(QUrl::FullyEncoded)
                           + QStringLiteral("/../elsewhere/victim.c"))},
         {keep}, true, {}, QStringLiteral("declined")},
        {"a link inside to a file outside", {replaceFirstWord(uriOf(QStringLiteral("work/link.c")))}, {}, false, {},
         QStringLiteral("link.c")},
        {"a file under a linked folder inside", {replaceFirstWord(uriOf(QStringLiteral("work/linked/victim.c")))}, {},
         false, {}, QStringLiteral("victim.c")},
        // "work/deep/.." is "elsewhere" to the system, which follows the link
        // first; read as text it would be "work".
        {"a ../ after a linked folder inside, out of the folder",
         {replaceFirstWord(uriOf(QStringLiteral("work/deep")) + QStringLiteral("/../victim.c"))}, {}, false, {},
         QStringLiteral("victim.c")},
        {"inside and outside, declined: nothing at all",
         {replaceFirstWord(uriOf(QStringLiteral("work/inside.c"))), replaceFirstWord(uriOf(QStringLiteral("elsewhere/victim.c")))},
         {keep}, true, {}, QStringLiteral("declined")},
        {"inside and missing: partly applied",
         {replaceFirstWord(uriOf(QStringLiteral("work/inside.c"))), replaceFirstWord(uriOf(QStringLiteral("work/missing.c")))},
         {}, false, {QStringLiteral("work/inside.c")}, QStringLiteral("missing.c")},
        {"a pipe", {replaceFirstWord(uriOf(QStringLiteral("work/pipe.c")))}, {}, false, {}, QStringLiteral("pipe.c")},
        {"past the end of the file", {replaceFirstWord(uriOf(QStringLiteral("work/inside.c")), 9)}, {}, false, {},
         QStringLiteral("inside.c")},
        {"a web address", {replaceFirstWord(QStringLiteral("http://example.com/inside.c"))}, {}, false, {},
         QStringLiteral("inside.c")},
        {"a file to create first",
         {QStringLiteral(R"({"kind":"create","uri":"%1"})").arg(uriOf(QStringLiteral("work/new.c"))),
          replaceFirstWord(uriOf(QStringLiteral("work/inside.c")))},
         {}, false, {}, QStringLiteral("create")},
    };
    int id = 900;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++id;
        writeFile(QStringLiteral("work/inside.c"), "value = 1;\n");
        writeFile(QStringLiteral("elsewhere/victim.c"), "value = 2;\n");
        const QByteArray request = QJsonDocument(QJsonObject{
            {QStringLiteral("jsonrpc"), QStringLiteral("2.0")}, {QStringLiteral("id"), id},
            {QStringLiteral("method"), QStringLiteral("workspace/applyEdit")},
            {QStringLiteral("params"),
             QJsonObject{{QStringLiteral("edit"),
                          QJsonObject{{QStringLiteral("documentChanges"),
                                       QJsonDocument::fromJson(('[' + c.changes.join(u',') + ']').toUtf8()).array()}}}}}})
                                       .toJson(QJsonDocument::Compact);
        useScriptText(R"({"capabilities":{},"afterNotification":{"textDocument/didOpen":)" + request + "}}");
        alertsShown.clear();
        alertDetails.clear();
        alertAnswers = c.answers;
        showWithServer(writeFile(QStringLiteral("work/main%1.c").arg(id), "int main;\n"));

        QJsonObject answer;
        ASSERT_TRUE(waitFor([&] {
            for (const QByteArray& line : serverLog().split('\n')) {
                const QJsonObject message = QJsonDocument::fromJson(line).object();
                if (message.value(u"id").toInt() == id && message.contains(u"result") && !message.contains(u"method"))
                    answer = message.value(u"result").toObject();
            }
            return !answer.isEmpty();
        })) << "no answer to the request";

        EXPECT_EQ(alertsShown.contains(question), c.asked);
        if (c.asked)
            EXPECT_TRUE(alertDetails[alertsShown.indexOf(question)].contains(victim)) << alertDetails.join(u'\n').toStdString();
        EXPECT_EQ(answer.value(u"applied").toBool(), !c.refusalMentions);
        if (c.refusalMentions) {
            EXPECT_TRUE(answer.value(u"failureReason").toString().contains(*c.refusalMentions))
                << answer.value(u"failureReason").toString().toStdString();
        } else {
            EXPECT_FALSE(answer.contains(u"failureReason"));
        }
        for (const QString& name : {QStringLiteral("work/inside.c"), QStringLiteral("elsewhere/victim.c")}) {
            const QByteArray expected = c.changedFiles.contains(name)
                ? "total = " + QByteArray(name.startsWith(u'w') ? "1" : "2") + ";\n"
                : "value = " + QByteArray(name.startsWith(u'w') ? "1" : "2") + ";\n";
            EXPECT_EQ(readFile(name), expected) << name.toStdString();
        }
        EXPECT_TRUE(QFileInfo(path(QStringLiteral("work/link.c"))).isSymLink());
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("work/new.c"))));
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("work/victim.c"))));
    }
    editor->setSidebarController(nullptr);
}

// A server's edit lands where the system would write it, and an open document
// takes it in memory whatever name reaches its file. "work" is the open folder
// and holds the shown document, modified and unsaved; "elsewhere" lies beside it.
// Each case checks every file on disk inside and outside, the tab's text, that
// one undo gives the typing back, the question and what the server is told
// (the failure reason the window's applier answers with; none is "applied").
TEST_F(EditorLanguageEditsTest, AServersEditReachesTheFileTheSystemWouldWriteAndAnOpenDocumentByAnyName)
{
    for (const char* folder : {"work/sub/deeper", "elsewhere/sub"})
        ASSERT_TRUE(QDir().mkpath(path(QString::fromLatin1(folder))));
    // Two linked folders whose ".." the system takes from the link's target.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("work/sub/deeper")), path(QStringLiteral("work/inner"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("elsewhere/sub")), path(QStringLiteral("work/outer"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("work")), path(QStringLiteral("work/self"))));
    FolderSidebar sidebar(path(QStringLiteral("work")));
    editor->setSidebarController(&sidebar);
    const QString question = Localization::string(QStringLiteral("要變更資料夾之外的檔案嗎？"));
    constexpr int change = Platform::Alert::secondButtonReturn;
    // Every file but the shown one, with its first word: each has its own number.
    const QStringList others{QStringLiteral("work/victim.c"), QStringLiteral("elsewhere/victim.c"),
                             QStringLiteral("work/x.c"), QStringLiteral("work/sub/x.c")};

    enum class Setup { none, replaceByLinkOut };
    const struct {
        const char* what;
        QString target;            // relative to the scratch folder; "%1" is the shown file's number
        Setup setup;
        QList<int> answers;
        bool asked;
        bool tabChanged;           // the shown document took the edit
        QString changedFile;       // the one other file whose first word became "total"
        std::optional<QString> refusalMentions;
    } cases[] = {
        {"a symbolic link to the open document", QStringLiteral("work/sym%1.c"), Setup::none, {}, false, true, {}, {}},
        {"a hard link to it", QStringLiteral("work/hard%1.c"), Setup::none, {}, false, true, {}, {}},
        {"a path through a linked folder to it", QStringLiteral("work/self/main%1.c"), Setup::none, {}, false, true, {}, {}},
        {"its own name after its file was replaced by a link out of the folder", QStringLiteral("work/main%1.c"),
         Setup::replaceByLinkOut, {}, false, true, {}, {}},
        {"the file that link leads to, by its own name", QStringLiteral("elsewhere/victim.c"), Setup::replaceByLinkOut,
         {change}, true, false, QStringLiteral("elsewhere/victim.c"), {}},
        {"a ../ after a linked folder that stays inside", QStringLiteral("work/inner/../x.c"), Setup::none, {}, false,
         false, QStringLiteral("work/sub/x.c"), {}},
        {"a ../ after a linked folder that leads out", QStringLiteral("work/outer/../victim.c"), Setup::none, {}, false,
         false, {}, QStringLiteral("victim.c")},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++number;
        for (qsizetype i = 0; i < others.size(); ++i)
            writeNested(others[i], QStringLiteral("value = %1;\n").arg(i + 1).toUtf8());
        const QString mainName = QStringLiteral("work/main%1.c").arg(number);
        showFile(writeFile(mainName, "value = 0;\n"));
        ASSERT_TRUE(QFile::link(path(mainName), path(QStringLiteral("work/sym%1.c").arg(number))));
        ASSERT_EQ(::link(QFile::encodeName(path(mainName)).constData(),
                         QFile::encodeName(path(QStringLiteral("work/hard%1.c").arg(number))).constData()),
                  0);
        view().setSelectedRange({0, 0});
        type(QStringLiteral("// typed\n"));
        editor->currentUndoManager()->breakCoalescing();
        if (c.setup == Setup::replaceByLinkOut) {
            // Another program puts a link where the file was (its bytes gone with it).
            ASSERT_TRUE(QFile::remove(path(mainName)));
            ASSERT_TRUE(QFile::link(path(QStringLiteral("elsewhere/victim.c")), path(mainName)));
        }
        alertsShown.clear();
        alertAnswers = c.answers;

        LSPWorkspaceEdit edit;
        const QString target = c.target.contains(u"%1") ? c.target.arg(number) : c.target;
        // Built as text: a URL made from a path would lose its "..".
        const QString root = QDir::cleanPath(path(QStringLiteral(".")));
        const QUrl url(QUrl::fromLocalFile(root).toString() + u'/' + target);
        ASSERT_EQ(url.toLocalFile(), root + u'/' + target);
        edit.editsByURL[url] = {LSPTextEdit{{c.tabChanged ? 1 : 0, 0}, {c.tabChanged ? 1 : 0, 5}, QStringLiteral("total")}};
        const std::optional<QString> answer = edits().applyWorkspaceEdit(edit).failureReason();

        EXPECT_EQ(alertsShown.contains(question), c.asked);
        EXPECT_EQ(answer.has_value(), c.refusalMentions.has_value()) << answer.value_or(QString()).toStdString();
        if (c.refusalMentions && answer) {
            EXPECT_TRUE(answer->contains(*c.refusalMentions)) << answer->toStdString();
        }
        EXPECT_EQ(view().textStorage()->text(),
                  c.tabChanged ? QStringLiteral("// typed\ntotal = 0;\n") : QStringLiteral("// typed\nvalue = 0;\n"));
        for (qsizetype i = 0; i < others.size(); ++i) {
            const QByteArray word = others[i] == c.changedFile ? "total" : "value";
            EXPECT_EQ(readFile(others[i]), word + QStringLiteral(" = %1;\n").arg(i + 1).toUtf8()) << others[i].toStdString();
        }
        if (c.setup == Setup::none) {
            EXPECT_EQ(readFile(mainName), "value = 0;\n");
            EXPECT_TRUE(QFileInfo(path(QStringLiteral("work/sym%1.c").arg(number))).isSymLink());
        } else {
            EXPECT_TRUE(QFileInfo(path(mainName)).isSymLink());
        }
        EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("victim.c"))));
        // The edit is one step of the tab's own history, above the typing.
        if (c.tabChanged) {
            editor->currentUndoManager()->undo();
            EXPECT_EQ(view().textStorage()->text(), QStringLiteral("// typed\nvalue = 0;\n"));
            EXPECT_TRUE(editor->document()->isModified);
        }
    }
    editor->setSidebarController(nullptr);
}

// The rename without a server walks the whole project, whose root marker may lie
// above the folder the window has open: "proj" is the project, "proj/work" the
// open folder, "proj/lib/util.c" a project file outside it. Beside the project,
// "elsewhere" holds files of the user's that a link inside the open folder (to a
// file, and to their folder) leads to.
TEST_F(EditorLanguageEditsTest, TheRenameAcrossTheProjectAsksBeforeChangingFilesOutsideTheOpenFolder)
{
    useScript("rename-fallback.json");
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("proj/.git"))));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("proj/work"))));
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("elsewhere"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("elsewhere/victim.c")), path(QStringLiteral("proj/work/link.c"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("elsewhere")), path(QStringLiteral("proj/work/linked"))));
    FolderSidebar sidebar(path(QStringLiteral("proj/work")));
    editor->setSidebarController(&sidebar);
    RenamePrompt::answerForTesting = [](const QString&) { return std::pair{QStringLiteral("total"), true}; };
    const QString question = Localization::string(QStringLiteral("要變更資料夾之外的檔案嗎？"));
    constexpr int keep = Platform::Alert::firstButtonReturn;
    constexpr int change = Platform::Alert::secondButtonReturn;

    const QByteArray mainText = "int count;\n";
    const QByteArray insideText = "count = 1;\n";
    const QByteArray outsideText = "return count + counter;\n";
    const QByteArray victimText = "count = 2;\n";
    const QUrl main = writeNested(QStringLiteral("proj/work/main.c"), mainText);
    // The open document under a second name: changed in the tab, once, never on disk.
    ASSERT_EQ(::link(QFile::encodeName(path(QStringLiteral("proj/work/main.c"))).constData(),
                     QFile::encodeName(path(QStringLiteral("proj/work/main-hard.c"))).constData()),
              0);
    writeNested(QStringLiteral("proj/work/inside.c"), insideText);
    writeNested(QStringLiteral("proj/lib/util.c"), outsideText);
    writeFile(QStringLiteral("elsewhere/victim.c"), victimText);
    const QString outside = QFileInfo(path(QStringLiteral("proj/lib/util.c"))).canonicalFilePath();
    showWithServer(main);

    // Declined: not even the files inside the open folder change.
    alertsShown.clear();
    alertAnswers = {keep};
    edits().renameSymbol(5);
    ASSERT_TRUE(waitFor([&] { return alertsShown.contains(question); })) << alertsShown.join(u'\n').toStdString();
    const QString details = alertDetails[alertsShown.indexOf(question)];
    EXPECT_TRUE(details.contains(outside)) << details.toStdString();
    for (const char* unnamed : {"inside.c", "main.c", "victim.c", "link.c"})
        EXPECT_FALSE(details.contains(QLatin1String(unnamed))) << unnamed << ": " << details.toStdString();
    EXPECT_EQ(readFile(QStringLiteral("proj/work/inside.c")), insideText);
    EXPECT_EQ(readFile(QStringLiteral("proj/lib/util.c")), outsideText);
    EXPECT_EQ(readFile(QStringLiteral("elsewhere/victim.c")), victimText);
    EXPECT_EQ(view().textStorage()->text(), QString::fromUtf8(mainText));
    EXPECT_EQ(alertsShown.size(), 1) << "a declined question needs no further word: " << alertsShown.join(u'\n').toStdString();

    // Agreed to: the file outside changes with the rest, but nothing is written
    // through the links, which stay links.
    alertsShown.clear();
    alertAnswers = {change};
    edits().renameSymbol(5);
    ASSERT_TRUE(waitFor([&] {
        return readFile(QStringLiteral("proj/lib/util.c")) != outsideText
            && readFile(QStringLiteral("proj/work/inside.c")) != insideText;
    })) << alertsShown.join(u'\n').toStdString();
    EXPECT_TRUE(alertsShown.contains(question));
    EXPECT_EQ(readFile(QStringLiteral("proj/lib/util.c")), "return total + counter;\n");
    EXPECT_EQ(readFile(QStringLiteral("proj/work/inside.c")), "total = 1;\n");
    EXPECT_EQ(view().textStorage()->text(), QStringLiteral("int total;\n"));
    EXPECT_EQ(readFile(QStringLiteral("proj/work/main.c")), mainText);
    EXPECT_EQ(readFile(QStringLiteral("elsewhere/victim.c")), victimText);
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("proj/work/link.c"))).isSymLink());
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("proj/work/linked"))).isSymLink());
    EXPECT_EQ(QDir(path(QStringLiteral("elsewhere"))).entryList(QDir::Files), QStringList{QStringLiteral("victim.c")});
    editor->setSidebarController(nullptr);
}
