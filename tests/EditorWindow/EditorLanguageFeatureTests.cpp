#include "EditorWindowFixture.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Editor/CompletionTableView.h>
#include <Korvex/Editor/EditorLanguageFeature.h>
#include <Korvex/Editor/EditorOverlayLayer.h>
#include <Korvex/Editor/LanguageListPanelController.h>
#include <Korvex/Editor/StatusBarTextView.h>
#include <Korvex/Language/LanguageServerClient.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using Platform::TextRange;

namespace {

QByteArray frame(const QJsonObject& message)
{
    const QByteArray body = QJsonDocument(message).toJson(QJsonDocument::Compact);
    return "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QJsonObject lspRange(int line, int character, int endLine, int endCharacter)
{
    return {{QStringLiteral("start"), QJsonObject{{QStringLiteral("line"), line}, {QStringLiteral("character"), character}}},
            {QStringLiteral("end"), QJsonObject{{QStringLiteral("line"), endLine}, {QStringLiteral("character"), endCharacter}}}};
}

// An editor whose language servers are fakes that answer what the test says.
class EditorLanguageFeatureTest : public EditorWindowTest {
protected:
    void SetUp() override
    {
        EditorWindowTest::SetUp();
        savedFactory = EditorLanguageFeature::clientFactory();
        savedReveal = EditorLanguageFeature::revealFolder;
        EditorLanguageFeature::failedLanguages().clear();
        EditorLanguageFeature::clientFactory() = [this](const QUrl& url, const QString& text) -> std::shared_ptr<LanguageServerClient> {
            if (!serverCapabilities)
                return nullptr;
            auto client = LanguageServerClient::makeForTesting(
                url, text, [this](const QByteArray& bytes) { written += bytes; }, *serverCapabilities);
            clients.append(client);
            return client;
        };
    }
    void TearDown() override
    {
        EditorWindowTest::TearDown();
        EditorLanguageFeature::clientFactory() = savedFactory;
        EditorLanguageFeature::revealFolder = savedReveal;
        EditorLanguageFeature::failedLanguages().clear();
        EditorShell::updateWorkspaceDiagnostics = {};
    }

    EditorLanguageFeature& language() { return editor->language(); }
    std::shared_ptr<LanguageServerClient> client() { return language().lspClient(); }

    void publish(const QJsonArray& diagnostics)
    {
        client()->receiveForTesting(frame(
            {{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
             {QStringLiteral("method"), QStringLiteral("textDocument/publishDiagnostics")},
             {QStringLiteral("params"), QJsonObject{{QStringLiteral("uri"), client()->fileURL().toString(QUrl::FullyEncoded)},
                                                    {QStringLiteral("diagnostics"), diagnostics}}}}));
    }
    static QJsonObject problem(QJsonObject range, int severity, const char* message)
    {
        return {{QStringLiteral("range"), range}, {QStringLiteral("severity"), severity},
                {QStringLiteral("message"), QString::fromLatin1(message)}};
    }
    std::vector<Platform::Overlay> underlines() { return view().layoutManager().overlays(EditorOverlayLayer::diagnostics); }
    QString statusText() { return editor->statusBarTextView ? editor->statusBarTextView->string() : QString(); }

    std::optional<QJsonObject> serverCapabilities = QJsonObject{{QStringLiteral("hoverProvider"), true}};
    QByteArray written;
    QList<std::shared_ptr<LanguageServerClient>> clients;
    EditorLanguageFeature::ClientFactory savedFactory;
    std::function<void(const QUrl&)> savedReveal;
};

} // namespace

TEST_F(EditorLanguageFeatureTest, ServerDiagnosticsAreUnderlinedFollowEditsAndNeverTouchTheText)
{
    const QUrl file = writeFile(QStringLiteral("main.cpp"), "int main() {\n  return x;\n}\n");
    showFile(file);
    pump(0.05);
    ASSERT_TRUE(client());
    publish({problem(lspRange(1, 9, 1, 10), 1, "use of undeclared identifier 'x'")});

    ASSERT_EQ(underlines().size(), 1u);
    EXPECT_EQ(underlines()[0].range, (TextRange{22, 1}));
    EXPECT_EQ(underlines()[0].style.underline, Platform::UnderlineStyle::Thick);
    EXPECT_EQ(language().allDiagnostics().size(), 1);
    EXPECT_FALSE(editor->currentUndoManager()->canUndo());

    // Typing before it moves the underline and the diagnostic with the text.
    written.clear();
    view().setSelectedRange({13, 0});
    type(QStringLiteral("  int y = 0;\n"));
    ASSERT_EQ(underlines().size(), 1u);
    EXPECT_EQ(underlines()[0].range, (TextRange{35, 1}));
    EXPECT_EQ(language().lspDiagnostics()[0].range, (TextRange{35, 1}));
    EXPECT_EQ(view().textStorage()->substring({35, 1}), QStringLiteral("x"));
    // The server is sent the whole new text once the burst of typing pauses.
    EXPECT_FALSE(written.contains("int y = 0;"));
    pump(0.15);
    EXPECT_TRUE(written.contains("int y = 0;"));
    EXPECT_EQ(written.count("textDocument/didChange"), 1);

    // An answer computed against a longer text is clamped to this one.
    publish({problem(lspRange(3, 0, 3, 50), 2, "far away")});
    ASSERT_EQ(underlines().size(), 1u);
    EXPECT_EQ(underlines()[0].range.end(), view().textStorage()->length());
    publish({});
    EXPECT_TRUE(underlines().empty());
}

TEST_F(EditorLanguageFeatureTest, SemanticTokensPaintOverTheGrammarAndOnlyForTheirOwnText)
{
    showFile(writeFile(QStringLiteral("a.cpp"), "namespace n {}\n"));
    pump(0.05);
    language().semanticTokensArrived({{TextRange{10, 1}, QStringLiteral("namespace")}, {TextRange{90, 3}, QStringLiteral("class")}});
    auto painted = view().layoutManager().overlays(EditorOverlayLayer::semanticTokens);
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted[0].range, (TextRange{10, 1}));
    EXPECT_GT(EditorOverlayLayer::semanticTokens, EditorOverlayLayer::treeSitter);
    EXPECT_TRUE(statusText().contains(QStringLiteral("LSP")));

    // A switch to another document drops the language state with its colours.
    showText(QStringLiteral("plain"));
    EXPECT_TRUE(view().layoutManager().overlays(EditorOverlayLayer::semanticTokens).empty());
    EXPECT_FALSE(client());
    EXPECT_TRUE(language().lspTokens.isEmpty());
}

TEST_F(EditorLanguageFeatureTest, AServerThatEndsLeavesTheEditorWorkingAndIsReportedOnce)
{
    showFile(writeFile(QStringLiteral("b.cpp"), "int a;\n"));
    pump(0.05);
    ASSERT_TRUE(client());
    const auto first = client();
    // Nonsense on the wire ends the client.
    first->receiveForTesting("Content-Length: 5\r\n\r\n{{{{{");
    pump(0.05);
    EXPECT_FALSE(client());
    EXPECT_TRUE(language().serverStopped());
    EXPECT_TRUE(statusText().contains(Localization::string(QStringLiteral("   ·   語言伺服器已停止"))));
    EXPECT_TRUE(alertsShown.isEmpty());
    type(QStringLiteral("int b;\n"));
    EXPECT_TRUE(view().textStorage()->text().startsWith(QStringLiteral("int b;")));
    EXPECT_EQ(clients.size(), 1);
}

TEST_F(EditorLanguageFeatureTest, MarkdownLintIsUnderlinedAtOnceAndCountedForUntitledDocuments)
{
    auto document = showText(QStringLiteral("# Title\n"));
    document->untitledName = QStringLiteral("notes.md");
    editor->switchToDocument(document);
    view().setSelectedRange({8, 0});
    type(QStringLiteral("### Jump\n"));
    ASSERT_EQ(underlines().size(), 1u);
    EXPECT_EQ(underlines()[0].range.location, 8);
    EXPECT_TRUE(statusText().contains(Localization::format(QStringLiteral("   ·   %d 診斷"), {1})));
    type(QStringLiteral("x"));
    EXPECT_EQ(underlines().size(), 1u);
}

TEST_F(EditorLanguageFeatureTest, AFilesFindingsReachTheWorkspaceListUntilTheLastIsFixed)
{
    QHash<QUrl, QList<WorkspaceDiagnostic>> reported;
    EditorShell::updateWorkspaceDiagnostics = [&](const QUrl& url, const QList<WorkspaceDiagnostic>& list) {
        if (list.isEmpty())
            reported.remove(url);
        else
            reported.insert(url, list);
    };
    const QUrl file = writeFile(QStringLiteral("notes.md"), "# A\n### C\n");
    showFile(file);
    ASSERT_EQ(reported.value(file).size(), 1);
    EXPECT_EQ(reported.value(file)[0].line, 2);
    EXPECT_EQ(reported.value(file)[0].column, 1);
    // Saving does not reset the state of the same file.
    editor->saveDocument();
    EXPECT_EQ(underlines().size(), 1u);

    view().setSelectedRange({4, 1});
    type(QString());
    EXPECT_TRUE(underlines().empty());
    EXPECT_FALSE(reported.contains(file));
}

TEST_F(EditorLanguageFeatureTest, OutlineComesFromHeadingsTreeSitterOrTheServerAndDropsStaleAnswers)
{
    QList<LSPDocumentSymbol> received;
    language().onOutline = [&](const QList<LSPDocumentSymbol>& outline) { received = outline; };

    serverCapabilities.reset();
    showFile(writeFile(QStringLiteral("c.cpp"), "int add(int a, int b) { return a + b; }\n"));
    // The grammar's outline is computed in the background: wait for it.
    QElapsedTimer timer;
    timer.start();
    while (received.isEmpty() && timer.elapsed() < 10'000)
        pump(0.05);
    ASSERT_FALSE(received.isEmpty());
    EXPECT_EQ(received[0].name, QStringLiteral("add"));
    EXPECT_TRUE(received[0].detail.has_value());
    EXPECT_TRUE(received[0].children.isEmpty());

    auto markdown = showFile(writeFile(QStringLiteral("d.md"), "# One\n## Two\n"));
    pump(0.6);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].name, QStringLiteral("One"));
    ASSERT_EQ(received[0].children.size(), 1);

    // An edit, then a switch within the delay: only the new document's outline arrives.
    view().setSelectedRange({0, 0});
    type(QStringLiteral("# Zero\n"));
    showFile(writeFile(QStringLiteral("e.md"), "# Other\n"));
    pump(0.6);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].name, QStringLiteral("Other"));
}

TEST_F(EditorLanguageFeatureTest, ServerOutlineIsUsedWhenTheServerHasOne)
{
    serverCapabilities = QJsonObject{{QStringLiteral("documentSymbolProvider"), true}};
    QList<LSPDocumentSymbol> received;
    language().onOutline = [&](const QList<LSPDocumentSymbol>& outline) { received = outline; };
    showFile(writeFile(QStringLiteral("f.cpp"), "struct S {};\n"));
    pump(0.05);
    ASSERT_TRUE(client());
    written.clear();
    language().requestOutlineUpdate();
    const QList<qint64> pending = client()->pendingRequestIDsForTesting();
    ASSERT_FALSE(pending.isEmpty());
    const QJsonArray symbols{QJsonObject{{QStringLiteral("name"), QStringLiteral("S")}, {QStringLiteral("kind"), 23},
                                         {QStringLiteral("range"), lspRange(0, 0, 0, 11)},
                                         {QStringLiteral("selectionRange"), lspRange(0, 7, 0, 8)}}};
    client()->receiveForTesting(frame({{QStringLiteral("jsonrpc"), QStringLiteral("2.0")}, {QStringLiteral("id"), pending.last()},
                                       {QStringLiteral("result"), symbols}}));
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].kind, 23);

    // An answer to a request made before the next edit is dropped.
    received.clear();
    language().requestOutlineUpdate();
    const qint64 stale = client()->pendingRequestIDsForTesting().last();
    type(QStringLiteral("x"));
    client()->receiveForTesting(frame({{QStringLiteral("jsonrpc"), QStringLiteral("2.0")}, {QStringLiteral("id"), stale},
                                       {QStringLiteral("result"), symbols}}));
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(EditorLanguageFeatureTest, DotSchedulesCompletionAndHintsClearWithoutAClient)
{
    serverCapabilities.reset();
    showFile(writeFile(QStringLiteral("g.cpp"), "v\n"));
    view().setSelectedRange({1, 0});
    type(QStringLiteral("x"));
    EXPECT_FALSE(language().autoCompletionPendingForTesting());
    type(QStringLiteral("."));
    EXPECT_TRUE(language().autoCompletionPendingForTesting());

    language().inlayHints = {LSPInlayHint{{0, 0}, 0, QStringLiteral(": int"), std::nullopt, false, false}};
    language().codeLenses = {LSPCodeLens{TextRange{0, 1}, std::nullopt, std::nullopt, {}}};
    type(QStringLiteral("y"));
    pump(0.45);
    EXPECT_TRUE(language().inlayHints.isEmpty());
    EXPECT_TRUE(language().codeLenses.isEmpty());
}

TEST_F(EditorLanguageFeatureTest, TogglingHintsStoresTheSettingAndDropsOnlyHints)
{
    showText(QStringLiteral("abc"));
    language().inlayHints = {LSPInlayHint{{0, 1}, 1, QStringLiteral("hint"), std::nullopt, false, false}};
    language().codeLenses = {LSPCodeLens{TextRange{0, 1}, std::nullopt, std::nullopt, {}}};
    language().menuToggleInlayHints();
    EXPECT_FALSE(editor->showInlayHints);
    EXPECT_EQ(Platform::UserDefaults::standard().object(QStringLiteral("ShowInlayHints")), QJsonValue(false));
    EXPECT_TRUE(language().inlayHints.isEmpty());
    EXPECT_EQ(language().codeLenses.size(), 1);
}

TEST_F(EditorLanguageFeatureTest, FolderNameSearchListsTheProjectsFoldersAndRevealsTheChosenOne)
{
    for (const char* folder : {"proj/.git", "proj/TargetFolder/SubFolder", "proj/node_modules/SkipFolder", "proj/.config/x"})
        QDir().mkpath(path(QString::fromLatin1(folder)));
    showFile(writeFile(QStringLiteral("proj/main.cpp"), "int a;\n"));
    QList<QUrl> revealed;
    EditorLanguageFeature::revealFolder = [&](const QUrl& folder) { revealed.append(folder); };
    language().menuSearchFolderNames();
    QElapsedTimer timer;
    timer.start();
    while (!language().languageListPanel() && timer.elapsed() < 5000)
        pump(0.02);
    LanguageListPanelController* panel = language().languageListPanel();
    ASSERT_TRUE(panel);
    QStringList rows;
    for (const LanguageListEntry& entry : panel->entries())
        rows.append(entry.detail);
    EXPECT_EQ(rows, (QStringList{QStringLiteral("TargetFolder"), QStringLiteral("TargetFolder/SubFolder")}));
    panel->tableView()->setCurrentRow(1);
    panel->confirmSelection();
    ASSERT_EQ(revealed.size(), 1);
    EXPECT_EQ(revealed[0].toLocalFile(), path(QStringLiteral("proj/TargetFolder/SubFolder")));
}
