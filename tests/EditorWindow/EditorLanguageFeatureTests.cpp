#include <tests/support/EventWait.h>
#include "EditorWindowFixture.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <tests/support/AlertAnswers.h>
#include <Korvex/Editor/Language/CompletionTableView.h>
#include <Korvex/Appearance/EditorTheme.h>
#include <Korvex/Editor/EditorEvents.h>
#include <Korvex/Editor/EditorHighlightFeature.h>
#include <Korvex/Editor/Language/EditorLanguageFeature.h>
#include <Korvex/Editor/EditorOverlayLayer.h>
#include <Korvex/Editor/Language/LanguageListPanelController.h>
#include <Korvex/Editor/StatusBarTextView.h>
#include <Korvex/Editor/Language/LanguageDecorations.h>
#include <Korvex/Highlighting/SyntaxHighlighter.h>
#include <Korvex/Highlighting/TopLevelRegions.h>
#include <Korvex/Highlighting/TreeSitterHighlighter.h>
#include <Korvex/Language/LanguageServerClient.h>
#include <Korvex/Editor/EditorStatusBar.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>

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
        EditorLanguageFeature::clientFactory() = [this](const QUrl& url, const Platform::TextRope& text) -> std::shared_ptr<LanguageServerClient> {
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
    }

    EditorLanguageFeature& language() { return EditorFeatures::of<EditorLanguageFeature>(*editor); }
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
    // Shows `text` in a file called `name` and returns the text its server's client was made with.
    QString showWithServer(const QString& name, const QString& text)
    {
        QString opened;
        bool started = false;
        const auto factory = EditorLanguageFeature::clientFactory();
        EditorLanguageFeature::clientFactory() = [&opened, &started, factory](const QUrl& url, const Platform::TextRope& rope) {
            opened = rope.toString();
            started = true;
            return factory(url, rope);
        };
        showFile(writeFile(name, text.toUtf8()));
        waitFor([&] { return started; });
        EditorLanguageFeature::clientFactory() = factory;
        return opened;
    }
    std::vector<Platform::Overlay> underlines() { return view().layoutManager().overlays(EditorOverlayLayer::diagnostics); }
    QString statusText()
    {
        const StatusBarTextView* bar = EditorFeatures::of<EditorStatusBar>(*editor).view();
        return bar ? bar->string() : QString();
    }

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
    ASSERT_TRUE(waitFor([&] { return client() != nullptr; }));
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
    ASSERT_TRUE(waitFor([&] { return !language().textSendPendingForTesting(); }));
    EXPECT_TRUE(written.contains("int y = 0;"));
    EXPECT_EQ(written.count("textDocument/didChange"), 1);

    // An answer computed against a longer text is clamped to this one, and
    // a character past its line's end to that end, never the next line.
    publish({problem(lspRange(3, 0, 4, 50), 2, "far away")});
    ASSERT_EQ(underlines().size(), 1u);
    EXPECT_EQ(underlines()[0].range.end(), view().textStorage()->length());
    publish({problem(lspRange(3, 0, 3, 50), 2, "far away")});
    ASSERT_EQ(underlines().size(), 1u);
    EXPECT_EQ(underlines()[0].range, (TextRange{38, 1}));
    publish({});
    EXPECT_TRUE(underlines().empty());
}

TEST_F(EditorLanguageFeatureTest, SemanticTokensPaintOverTheGrammarAndOnlyForTheirOwnText)
{
    showFile(writeFile(QStringLiteral("a.cpp"), "namespace n {}\n"));
    ASSERT_TRUE(waitFor([&] { return client() != nullptr && statusText().contains(QStringLiteral("LSP")); }));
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

// An answer that changed in one span is painted there alone: the layer
// elsewhere already shows the same tokens, moved with the edits. A layer that
// no longer shows the last tokens (an answer left out while typing waited to
// be sent) is painted whole whatever span the next answer names.
TEST_F(EditorLanguageFeatureTest, TokensChangedInASpanArePaintedThereAloneWhileTheLayerShowsTheLastOnes)
{
    const QString text = QStringLiteral("int alpha;\nint beta;\nint gamma;\n");
    showFile(writeFile(QStringLiteral("span.c"), text.toUtf8()));
    ASSERT_TRUE(waitFor([&] { return client() != nullptr; }));
    const ThemeColors colors = EditorViewController::resolvedEditorTheme().colors;
    const QColor variable = *LanguageDecorations::semanticTokenColor(QStringLiteral("variable"), colors);
    const QColor function = *LanguageDecorations::semanticTokenColor(QStringLiteral("function"), colors);
    ASSERT_NE(variable, function);
    const auto tokensAs = [&](const QString& type) {
        QList<LSPSemanticToken> tokens;
        for (const char* name : {"alpha", "beta", "gamma"})
            tokens.append({TextRange{view().string().indexOf(QLatin1String(name)), qsizetype(qstrlen(name))}, type});
        return tokens;
    };
    const auto colourOf = [&](const char* name) {
        const qsizetype at = view().string().indexOf(QLatin1String(name));
        const auto runs = view().layoutManager().overlaysInRange(EditorOverlayLayer::semanticTokens, {at, 1});
        return runs.empty() ? QColor() : runs.front().style.foreground;
    };
    language().semanticTokensArrived(tokensAs(QStringLiteral("variable")));
    const TextRange betaLine{text.indexOf(QLatin1String("int beta")), 9};

    // The answer names beta's line: the other names keep what they show.
    language().semanticTokensArrived(tokensAs(QStringLiteral("function")), betaLine);
    EXPECT_EQ(colourOf("alpha"), variable);
    EXPECT_EQ(colourOf("beta"), function);
    EXPECT_EQ(colourOf("gamma"), variable);

    // Typed and not sent: the answer is left out, and the next one is painted
    // everywhere.
    view().setSelectedRange({0, 0});
    type(QStringLiteral(" "));
    ASSERT_TRUE(language().textSendPendingForTesting());
    language().semanticTokensArrived(tokensAs(QStringLiteral("variable")), betaLine);
    EXPECT_EQ(colourOf("alpha"), variable);
    language().sendPendingText();
    language().semanticTokensArrived(tokensAs(QStringLiteral("function")), TextRange{betaLine.location + 1, 9});
    EXPECT_EQ(colourOf("alpha"), function);
    EXPECT_EQ(colourOf("beta"), function);
    EXPECT_EQ(colourOf("gamma"), function);
}

TEST_F(EditorLanguageFeatureTest, TextTypedInABlockCommentTakesItsColourWhateverTokensTheServerSendsMeanwhile)
{
    // A licence comment with an empty line, and code right after it.
    const QString before = QStringLiteral("/* licence\n\n*/ int value;\n");
    const qsizetype emptyLine = before.indexOf(QLatin1String("\n\n")) + 1;
    showFile(writeFile(QStringLiteral("licence.c"), before.toUtf8()));
    pump(0.05);
    ASSERT_TRUE(client());
    // The colour a character shows: the highest colouring layer's.
    const auto shownColour = [&](qsizetype offset) {
        QColor colour;
        for (const int layer : {EditorOverlayLayer::syntax, EditorOverlayLayer::treeSitter, EditorOverlayLayer::semanticTokens})
            for (const Platform::Overlay& run : view().layoutManager().overlaysInRange(layer, {offset, 1}))
                if (run.range.location <= offset && offset < run.range.end() && run.style.foreground.isValid())
                    colour = run.style.foreground;
        return colour;
    };
    const auto typedTakesTheCommentsColour = [&](const QString& typed) {
        const QColor comment = shownColour(0);
        for (qsizetype i = 0; i < typed.size(); ++i)
            if (shownColour(emptyLine + i) != comment)
                return false;
        return comment.isValid();
    };
    const auto tokensOf = [](const QString& text) {
        return QList<LSPSemanticToken>{{TextRange{text.indexOf(QLatin1String("value")), 5}, QStringLiteral("variable")}};
    };
    language().semanticTokensArrived(tokensOf(before));

    // Typed, not sent yet: the server's answer to the text before the typing
    // arrives. Painted on the text as it is now, it would colour the typed
    // letters where "value" was.
    const QString typed = QStringLiteral("Copyright");
    const int passes = EditorFeatures::of<EditorHighlightFeature>(*editor).syntaxPassesPaintedForTesting();
    view().setSelectedRange({emptyLine, 0});
    for (const QChar unit : typed)
        type(QString(unit));
    ASSERT_TRUE(language().textSendPendingForTesting());
    language().semanticTokensArrived(tokensOf(before));
    // Both grammar layers coloured the edited text again.
    ASSERT_TRUE(waitFor([&] {
        return EditorFeatures::of<EditorHighlightFeature>(*editor).syntaxPassesPaintedForTesting() > passes && !EditorFeatures::of<EditorHighlightFeature>(*editor).isTreeSitterParsing()
               && !EditorFeatures::of<EditorHighlightFeature>(*editor).treeSitterTokens().empty();
    }));
    EXPECT_TRUE(typedTakesTheCommentsColour(typed));

    // The answer to the text sent colours the name where it now is.
    language().sendPendingText();
    const QString after = view().string();
    language().semanticTokensArrived(tokensOf(after));
    const auto painted = view().layoutManager().overlays(EditorOverlayLayer::semanticTokens);
    ASSERT_EQ(painted.size(), 1u);
    EXPECT_EQ(painted[0].range, (TextRange{after.indexOf(QLatin1String("value")), 5}));
    EXPECT_TRUE(typedTakesTheCommentsColour(typed));
}

namespace {

// A C text long enough to be parsed region by region, one function to a
// region, and one block comment far below the function the test types in.
QString regionedCText()
{
    QString text = QStringLiteral("struct widget { int size; };\n\n");
    for (int i = 0; i < 800; ++i) {
        text += QStringLiteral("int first%1(struct widget *w)\n{\n\treturn w->size + %1;\n}\n\n").arg(i);
        if (i == 210)
            text += QStringLiteral("/* the end of what a stray opener swallows */\n\n");
    }
    return text;
}

// What a server sends for `text`: its names outside comments.
QList<LSPSemanticToken> serverTokensOf(const QString& text)
{
    std::vector<TextRange> comments;
    for (qsizetype open = text.indexOf(QLatin1String("/*")); open >= 0; open = text.indexOf(QLatin1String("/*"), open + 2)) {
        const qsizetype close = text.indexOf(QLatin1String("*/"), open + 2);
        comments.push_back(TextRange::fromBounds(open, close < 0 ? text.size() : close + 2));
        if (close < 0)
            break;
        open = close;
    }
    QList<LSPSemanticToken> tokens;
    static const QRegularExpression names(QStringLiteral("\\b(first\\d+|w|size)\\b"));
    for (auto it = names.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        const TextRange range{match.capturedStart(), match.capturedLength()};
        if (std::ranges::any_of(comments, [&](const TextRange& comment) { return comment.contains(range); }))
            continue;
        const QString name = match.captured();
        tokens.append({range, name == u"w" ? QStringLiteral("parameter")
                              : name == u"size" ? QStringLiteral("property")
                                                : QStringLiteral("function")});
    }
    return tokens;
}

} // namespace

TEST_F(EditorLanguageFeatureTest, AnOpenedCommentTakesTheGrammarsColoursOverTheServersNamesAtOnce)
{
    const QString text = regionedCText();
    const auto regions = TopLevelRegions::cut(QStringLiteral("c"), text);
    ASSERT_TRUE(regions && regions->size() > 100);
    showFile(writeFile(QStringLiteral("widgets.c"), text.toUtf8()));
    ASSERT_TRUE(waitFor([&] { return client() != nullptr; }));
    EditorHighlightFeature& highlighting = EditorFeatures::of<EditorHighlightFeature>(*editor);
    ASSERT_TRUE(waitFor([&] {
        return highlighting.wholeSyntaxPassesPaintedForTesting() > 0 && !highlighting.isTreeSitterParsing()
               && !highlighting.treeSitterTokens().empty();
    }));
    const ThemeColors colors = EditorViewController::resolvedEditorTheme().colors;
    ASSERT_NE(LanguageDecorations::semanticTokenColor(QStringLiteral("parameter"), colors),
              LanguageDecorations::semanticTokenColor(QStringLiteral("comment"), colors));
    language().semanticTokensArrived(serverTokensOf(text));

    // The colour each unit shows (the highest colouring layer's), and the one
    // a fresh highlight gives: both grammar layers, the server's tokens over them.
    const auto unitColours = [](qsizetype length, const auto& runs, std::vector<QRgb>& units) {
        for (const auto& run : runs)
            for (qsizetype i = run.range.location; i < std::min(length, run.range.end()); ++i)
                units[std::size_t(i)] = run.style.foreground.rgba();
    };
    const auto asOverlays = [](const ColorRuns& runs) {
        std::vector<Platform::Overlay> overlays;
        for (const ColorRun& run : runs) {
            Platform::OverlayStyle style;
            style.foreground = run.color;
            overlays.push_back({run.range, style});
        }
        return overlays;
    };
    const auto shown = [&] {
        const qsizetype length = view().textStorage()->length();
        std::vector<QRgb> units(std::size_t(length), 0);
        for (const int layer : {EditorOverlayLayer::syntax, EditorOverlayLayer::treeSitter, EditorOverlayLayer::semanticTokens})
            unitColours(length, view().layoutManager().overlays(layer), units);
        return units;
    };
    const auto fresh = [&](const QList<LSPSemanticToken>& server) {
        const QString now = view().string();
        std::vector<QRgb> units(std::size_t(now.size()), 0);
        unitColours(now.size(), asOverlays(SyntaxHighlighter::highlight(now, QStringLiteral("c"), colors)->runs), units);
        const auto tokens = TreeSitterHighlighter::shared().highlight(now, QStringLiteral("c"), std::nullopt, 200'000);
        unitColours(now.size(), asOverlays(TreeSitterHighlighter::colorRuns(tokens, now.size(), {0, now.size()}, colors)), units);
        unitColours(now.size(), LanguageDecorations::semanticTokenOverlays(server, now.size(), colors), units);
        return units;
    };
    const auto firstDifference = [&](const std::vector<QRgb>& expected, const std::vector<QRgb>& actual, TextRange span) {
        for (qsizetype i = span.location; i < span.end(); ++i)
            if (expected[std::size_t(i)] != actual[std::size_t(i)])
                return view().string().mid(i, 30).toStdString();
        return std::string();
    };
    // Types `keys` one by one at `offset`, runs `meanwhile`, and waits for both
    // grammar layers' results.
    const auto typeAndWait = [&](qsizetype offset, const QString& keys, const std::function<void()>& meanwhile = {}) {
        QSignalSpy recoloured(editor->events(), &EditorEvents::grammarRecoloured);
        const int passes = highlighting.syntaxPassesPaintedForTesting();
        view().setSelectedRange({offset, 0});
        for (const QChar key : keys)
            type(QString(key));
        if (meanwhile)
            meanwhile();
        return waitFor([&] {
            return highlighting.syntaxPassesPaintedForTesting() > passes && !recoloured.isEmpty()
                   && !highlighting.isTreeSitterParsing();
        });
    };

    // "/*" opened in a function: everything down to the comment far below is
    // a comment now, where the server's answer for it is seconds away.
    const qsizetype opened = text.indexOf(QLatin1String("\treturn w->size + 200;")) + 1;
    const qsizetype closedAt = text.indexOf(QLatin1String("*/"), opened) + 2;
    const qsizetype farName = text.indexOf(QLatin1String("first400"));
    ASSERT_TRUE(typeAndWait(opened, QStringLiteral("/*")));
    const TextRange comment = TextRange::fromBounds(opened, closedAt + 2);
    EXPECT_EQ(firstDifference(fresh({}), shown(), comment), "");
    // The server's names outside it keep their colours until it answers.
    EXPECT_FALSE(view().layoutManager().overlaysInRange(EditorOverlayLayer::semanticTokens, {farName + 2, 8}).empty());

    // The server answers for the commented text, then "*/" closes the comment on
    // its own line: the code after it shows the grammar's colours at once.
    language().sendPendingText();
    language().semanticTokensArrived(serverTokensOf(view().string()));
    const qsizetype lineEnd = view().string().indexOf(u'\n', opened);
    ASSERT_TRUE(typeAndWait(lineEnd, QStringLiteral("*/")));
    const TextRange reopened = TextRange::fromBounds(lineEnd + 2, closedAt + 4);
    EXPECT_EQ(firstDifference(fresh({}), shown(), reopened), "");

    // The server's colours of the text as it is stay wherever they lie, a
    // comment token of its own over a grammar comment too (a branch left out).
    const qsizetype farComment = view().string().indexOf(QLatin1String("/* the end"));
    QList<LSPSemanticToken> answer;
    ASSERT_TRUE(typeAndWait(farComment + 3, QStringLiteral("x"), [&] {
        language().sendPendingText();
        answer = serverTokensOf(view().string());
        answer.append({TextRange{farComment, 10}, QStringLiteral("comment")});
        language().semanticTokensArrived(answer);
    }));
    EXPECT_FALSE(view().layoutManager().overlaysInRange(EditorOverlayLayer::semanticTokens, {farComment, 10}).empty());
    EXPECT_EQ(firstDifference(fresh(answer), shown(), TextRange::fromBounds(lineEnd, farComment + 40)), "");
}

TEST_F(EditorLanguageFeatureTest, AServerThatEndsLeavesTheEditorWorkingAndIsReportedOnce)
{
    showFile(writeFile(QStringLiteral("b.cpp"), "int a;\n"));
    ASSERT_TRUE(waitFor([&] { return client() != nullptr; }));
    const auto first = client();
    // Nonsense on the wire ends the client.
    first->receiveForTesting("Content-Length: 5\r\n\r\n{{{{{");
    waitFor([&] { return !client() && language().serverStopped(); });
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
    const QHash<QUrl, QList<WorkspaceDiagnostic>>& reported = host.reportedDiagnostics;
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
    while (received.isEmpty() && timer.elapsed() < eventWaitLimitMs)
        pump(0.05);
    ASSERT_FALSE(received.isEmpty());
    EXPECT_EQ(received[0].name, QStringLiteral("add"));
    EXPECT_TRUE(received[0].detail.has_value());
    EXPECT_TRUE(received[0].children.isEmpty());

    QStringList arrivedFirstNames;
    language().onOutline = [&](const QList<LSPDocumentSymbol>& outline) {
        received = outline;
        arrivedFirstNames.append(outline.isEmpty() ? QString() : outline[0].name);
    };
    auto markdown = showFile(writeFile(QStringLiteral("d.md"), "# One\n## Two\n"));
    ASSERT_TRUE(waitFor([&] { return arrivedFirstNames.contains(QStringLiteral("One")); }));
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].name, QStringLiteral("One"));
    ASSERT_EQ(received[0].children.size(), 1);

    // An edit, then a switch within the delay: only the new document's outline arrives.
    arrivedFirstNames.clear();
    view().setSelectedRange({0, 0});
    type(QStringLiteral("# Zero\n"));
    showFile(writeFile(QStringLiteral("e.md"), "# Other\n"));
    ASSERT_TRUE(waitFor([&] { return arrivedFirstNames.contains(QStringLiteral("Other")); }));
    EXPECT_EQ(arrivedFirstNames, QStringList{QStringLiteral("Other")});
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].name, QStringLiteral("Other"));
}

// A flat copy taken for the outline would be kept by the storage until the
// next edit: for a long file, a second copy of all of its text while idle.
TEST_F(EditorLanguageFeatureTest, TheOutlineLeavesNoFlatCopyOfTheTextBehind)
{
    serverCapabilities.reset();
    // Past the length tree-sitter parses, no outline is made from a parse of its own.
    const QByteArray longSource = "int sub(int a, int b) { return a - b; }\n"
                                  + QByteArray("// filler\n").repeated(EditorHighlightFeature::treeSitterTextLimit / 10);
    const struct {
        const char* name;
        QByteArray text;
        bool hasOutline;
    } files[] = {
        {"notes.txt", "int add(int a, int b) { return a + b; }\n", false},
        {"g.cpp", "int sub(int a, int b) { return a - b; }\n", true},
        {"long.cpp", longSource, false},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        std::optional<QList<LSPDocumentSymbol>> received;
        language().onOutline = [&](const QList<LSPDocumentSymbol>& outline) { received = outline; };
        // The request the document switch scheduled, then one asked for.
        showFile(writeFile(QString::fromLatin1(file.name), file.text));
        ASSERT_TRUE(waitFor([&] { return received.has_value(); }));
        EXPECT_EQ(!received->isEmpty(), file.hasOutline);
        received.reset();
        language().requestOutlineUpdate();
        ASSERT_TRUE(waitFor([&] { return received.has_value(); }));
        EXPECT_EQ(!received->isEmpty(), file.hasOutline);
        EXPECT_FALSE(view().textStorage()->holdsFlatCopyForTesting());
    }
}

TEST_F(EditorLanguageFeatureTest, ServerOutlineIsUsedWhenTheServerHasOne)
{
    serverCapabilities = QJsonObject{{QStringLiteral("documentSymbolProvider"), true}};
    QList<LSPDocumentSymbol> received;
    language().onOutline = [&](const QList<LSPDocumentSymbol>& outline) { received = outline; };
    showFile(writeFile(QStringLiteral("f.cpp"), "struct S {};\n"));
    ASSERT_TRUE(waitFor([&] { return client() != nullptr; }));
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

    // A pause in typing asks the server for the outline only while it is on
    // screen; its owner asks for it when it shows it.
    for (const bool shown : {false, true}) {
        int asked = 0;
        language().isOutlineShown = [&asked, shown] {
            ++asked;
            return shown;
        };
        written.clear();
        type(QStringLiteral("y"));
        ASSERT_TRUE(waitFor([&] { return asked > 0; })) << shown;
        EXPECT_EQ(written.contains("textDocument/documentSymbol"), shown) << shown;
    }
    language().isOutlineShown = {};
}

TEST_F(EditorLanguageFeatureTest, HintAnswersForAnEditedTextAreDropped)
{
    serverCapabilities = QJsonObject{{QStringLiteral("inlayHintProvider"), true}};
    showFile(writeFile(QStringLiteral("h.cpp"), "int f(int a);\nint v = f(1);\n"));
    ASSERT_TRUE(waitFor([&] { return client() != nullptr; }));
    const auto answer = [&](qint64 id, int character) {
        const QJsonArray hints{QJsonObject{
            {QStringLiteral("position"), QJsonObject{{QStringLiteral("line"), 1}, {QStringLiteral("character"), character}}},
            {QStringLiteral("label"), QStringLiteral("a:")}}};
        client()->receiveForTesting(frame({{QStringLiteral("jsonrpc"), QStringLiteral("2.0")}, {QStringLiteral("id"), id},
                                           {QStringLiteral("result"), hints}}));
    };
    language().requestLSPHints();
    answer(client()->pendingRequestIDsForTesting().last(), 10);
    ASSERT_EQ(language().inlayHints.size(), 1);
    EXPECT_EQ(language().inlayHints[0].offset, 24);

    // Placed against the text before the next key, the answer would put the
    // hint one character off; the hints shown stay until the edit's own answer.
    language().requestLSPHints();
    const qint64 stale = client()->pendingRequestIDsForTesting().last();
    view().setSelectedRange({14, 0});
    type(QStringLiteral("x"));
    answer(stale, 11);
    ASSERT_EQ(language().inlayHints.size(), 1);
    EXPECT_EQ(language().inlayHints[0].offset, 24);

    language().requestLSPHints();
    answer(client()->pendingRequestIDsForTesting().last(), 11);
    ASSERT_EQ(language().inlayHints.size(), 1);
    EXPECT_EQ(language().inlayHints[0].offset, 25);
    EXPECT_EQ(language().inlineHints().size(), 1u);

    // Another text shown: the hints placed in this one take no room in it.
    showText(QStringLiteral("a text of another tab, long enough for offset 25\n"));
    EXPECT_TRUE(language().inlineHints().empty());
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
    EXPECT_TRUE(waitFor([&] { return language().inlayHints.isEmpty() && language().codeLenses.isEmpty(); }));
}

TEST_F(EditorLanguageFeatureTest, TogglingHintsStoresTheSettingAndDropsOnlyHints)
{
    showText(QStringLiteral("abc"));
    language().inlayHints = {LSPInlayHint{{0, 1}, 1, QStringLiteral("hint"), std::nullopt, false, false}};
    language().codeLenses = {LSPCodeLens{TextRange{0, 1}, std::nullopt, std::nullopt, {}}};
    language().menuToggleInlayHints();
    EXPECT_FALSE(editor->showInlayHints());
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
    while (!language().languageListPanel() && timer.elapsed() < eventWaitLimitMs)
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

// A project without folders says so, naming where it looked, instead of only beeping.
TEST_F(EditorLanguageFeatureTest, FolderNameSearchSaysWhenThereIsNoFolder)
{
    AlertAnswers answers;
    QDir().mkpath(path(QStringLiteral("flat/.git")));
    showFile(writeFile(QStringLiteral("flat/main.cpp"), "int a;\n"));
    language().menuSearchFolderNames();
    QElapsedTimer timer;
    timer.start();
    while (answers.alerts.empty() && timer.elapsed() < eventWaitLimitMs)
        pump(0.02);
    ASSERT_EQ(answers.alerts.size(), 1u);
    EXPECT_EQ(answers.alerts[0].message, QStringLiteral("沒有可列出的資料夾"));
    EXPECT_TRUE(answers.alerts[0].informative.contains(path(QStringLiteral("flat")))) << answers.alerts[0].informative.toStdString();
    EXPECT_FALSE(language().languageListPanel());
}

namespace {

// The document as a server keeps it: the text the client was made with, then
// every didChange the client wrote applied in order, whole or by ranges.
struct ServerCopy {
    QString text;
    int changeMessages = 0;
    int rangeChanges = 0;
    int wholeChanges = 0;
    qsizetype largestMessage = 0;
    bool positionsValid = true;

    qsizetype offset(const QJsonObject& position)
    {
        const qint64 line = position.value(u"line").toInteger(-1);
        const qint64 character = position.value(u"character").toInteger(-1);
        qsizetype start = 0;
        for (qint64 i = 0; i < line && start >= 0; ++i) {
            const qsizetype feed = text.indexOf(u'\n', start);
            start = feed < 0 ? -1 : feed + 1;
        }
        const qsizetype lineEnd = start < 0 ? -1 : (text.indexOf(u'\n', start) < 0 ? text.size() : text.indexOf(u'\n', start));
        if (start < 0 || character < 0 || start + character > lineEnd) {
            positionsValid = false;
            return std::clamp<qsizetype>(start < 0 ? text.size() : start + character, 0, text.size());
        }
        return start + character;
    }

    void read(QByteArray written)
    {
        while (!written.isEmpty()) {
            const qsizetype headerEnd = written.indexOf("\r\n\r\n");
            const qsizetype length = written.mid(16, headerEnd - 16).toLongLong();
            const QJsonObject message = QJsonDocument::fromJson(written.mid(headerEnd + 4, length)).object();
            written.remove(0, headerEnd + 4 + length);
            if (message.value(u"method").toString() != u"textDocument/didChange")
                continue;
            ++changeMessages;
            largestMessage = std::max(largestMessage, length);
            for (const QJsonValueConstRef value : message.value(u"params").toObject().value(u"contentChanges").toArray()) {
                const QJsonObject change = value.toObject();
                if (!change.contains(u"range")) {
                    ++wholeChanges;
                    text = change.value(u"text").toString();
                    continue;
                }
                ++rangeChanges;
                const QJsonObject range = change.value(u"range").toObject();
                const qsizetype start = offset(range.value(u"start").toObject());
                const qsizetype end = offset(range.value(u"end").toObject());
                text.replace(start, std::max<qsizetype>(0, end - start), change.value(u"text").toString());
            }
        }
    }
};

} // namespace

// Every kind of edit reaches the server's copy of the text: one caret and
// several, across lines, characters outside the BMP, a transaction of edits far
// apart, undo and redo, bursts sent as one change; by ranges for a server that
// takes them, whole for one that asks for the whole text.
TEST_F(EditorLanguageFeatureTest, TheServersCopyOfTheTextFollowsEveryEdit)
{
    QString lines;
    for (int i = 0; i < 200; ++i)
        lines += QStringLiteral("int value_%1 = %1; // line %1\n").arg(i);

    struct Edit {
        const char* name;
        std::function<void(EditorTextView&)> run;
    };
    const auto caretAtLine = [](EditorTextView& view, qsizetype line, qsizetype column) {
        view.setSelectedRange({view.textStorage()->lineStart(line) + column, 0});
    };
    const std::vector<Edit> edits = {
        {"typing in the middle", [&](EditorTextView& view) { caretAtLine(view, 100, 4); view.insertText(QStringLiteral("unsigned ")); }},
        {"a burst of keys", [&](EditorTextView& view) {
             caretAtLine(view, 50, 0);
             for (const QChar c : QStringLiteral("abc def"))
                 view.insertText(QString(c));
         }},
        {"a line break", [&](EditorTextView& view) { caretAtLine(view, 10, 8); view.insertText(QStringLiteral("\n")); }},
        {"backspace joining lines", [&](EditorTextView& view) { caretAtLine(view, 20, 0); view.deleteBackward(); }},
        {"a selection across lines replaced", [&](EditorTextView& view) {
             const auto storage = view.textStorage();
             view.setSelectedRange({storage->lineStart(30) + 3, storage->lineStart(33) + 5 - storage->lineStart(30) - 3});
             view.insertText(QStringLiteral("x\ny"));
         }},
        {"outside the BMP", [&](EditorTextView& view) { caretAtLine(view, 60, 2); view.insertText(QStringLiteral("\U0001F600 \u00e9")); }},
        {"carets far apart", [&](EditorTextView& view) {
             caretAtLine(view, 5, 1);
             const auto storage = view.textStorage();
             view.setExtraCursorsForTesting({storage->lineStart(90) + 2, storage->lineStart(180) + 3});
             view.insertText(QStringLiteral("zz"));
             view.deleteBackward();
             view.clearExtraCursors();
         }},
        {"undo twice", [&](EditorTextView& view) { view.undo(); view.undo(); }},
        {"redo", [&](EditorTextView& view) { view.redo(); }},
        {"a transaction with edits at both ends", [&](EditorTextView& view) {
             Platform::TextStorage& storage = *view.textStorage();
             Platform::TextStorage::Transaction transaction(storage);
             ASSERT_TRUE(storage.replace({storage.length() - 5, 3}, QStringLiteral("end")).has_value());
             ASSERT_TRUE(storage.replace({0, 3}, QStringLiteral("long")).has_value());
         }},
        {"everything deleted", [&](EditorTextView& view) { view.selectAll(); view.deleteBackward(); }},
        {"text into an empty document", [&](EditorTextView& view) { view.insertText(QStringLiteral("a\r\nb\n")); }},
    };

    const std::pair<const char*, QJsonValue> servers[] = {
        {"incremental, in options", QJsonObject{{QStringLiteral("openClose"), true}, {QStringLiteral("change"), 2}}},
        {"incremental, as a number", 2},
        {"whole text", 1},
        {"no sync kind", QJsonValue()},
    };
    for (const auto& [serverName, sync] : servers) {
        SCOPED_TRACE(serverName);
        QJsonObject capabilities{{QStringLiteral("hoverProvider"), true}};
        if (!sync.isUndefined())
            capabilities.insert(QStringLiteral("textDocumentSync"), sync);
        serverCapabilities = capabilities;
        QString opened = showWithServer(QStringLiteral("sync.cpp"), lines);
        ASSERT_TRUE(client());
        const bool incremental = sync.isObject() || sync.toInt() == 2;
        EXPECT_EQ(client()->acceptsIncrementalChanges(), incremental);
        for (const Edit& edit : edits) {
            SCOPED_TRACE(edit.name);
            written.clear();
            edit.run(view());
            // Nothing goes out during a burst; one message after it.
            EXPECT_FALSE(written.contains("didChange"));
            ASSERT_TRUE(waitFor([&] { return !language().textSendPendingForTesting(); }));
            ServerCopy server{opened};
            server.read(written);
            opened = view().textStorage()->text();
            EXPECT_EQ(server.changeMessages, 1);
            EXPECT_TRUE(server.positionsValid);
            EXPECT_EQ(server.text, view().textStorage()->text());
            EXPECT_EQ(client()->documentText().toString(), view().textStorage()->text());
            EXPECT_EQ(server.rangeChanges > 0, incremental);
            EXPECT_EQ(server.wholeChanges > 0, !incremental);
            if (incremental && std::string_view(edit.name) == "typing in the middle")
                EXPECT_LT(server.largestMessage, 400);
        }
    }
}

// Edits far apart in a long text reach the server as changes of their own:
// folded into one span they would carry all the text between them. Whatever
// the order, near ones still go together and the server's copy stays right.
TEST_F(EditorLanguageFeatureTest, EditsFarApartNeverSendTheTextBetweenThem)
{
    QString lines;
    for (int i = 0; i < 20'000; ++i)
        lines += QStringLiteral("int value_%1 = %1; // line %1\n").arg(i);
    struct Case {
        const char* name;
        std::vector<std::pair<qsizetype, const char*>> edits; // line (negative: from the end), text
        int messages;
    };
    const Case cases[] = {
        {"near ones together", {{100, "a"}, {101, "b"}, {99, "\n"}}, 1},
        {"the start, then the end", {{0, "a"}, {-1, "z"}}, 1},
        {"the end, then the start", {{-1, "z"}, {0, "a\n"}}, 1},
        {"back and forth", {{0, "a"}, {-1, "b"}, {1, "c"}, {-2, "d"}, {10'000, "e"}}, 3},
        {"a burst far from the edit before", {{5, "x"}, {15'000, "a"}, {15'000, "b"}, {15'000, "c"}}, 2},
    };
    serverCapabilities = QJsonObject{{QStringLiteral("textDocumentSync"), 2}};
    QString opened = showWithServer(QStringLiteral("far.cpp"), lines);
    ASSERT_TRUE(client());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        written.clear();
        for (const auto& [line, text] : c.edits) {
            const auto storage = view().textStorage();
            const qsizetype at = line < 0 ? storage->lineCount() - 1 + line : line;
            view().setSelectedRange({storage->lineStart(at) + 3, 0});
            view().insertText(QString::fromLatin1(text));
        }
        ASSERT_TRUE(waitFor([&] { return !language().textSendPendingForTesting(); }));
        ServerCopy server{opened};
        server.read(written);
        opened = view().textStorage()->text();
        EXPECT_EQ(server.changeMessages, c.messages);
        EXPECT_TRUE(server.positionsValid);
        EXPECT_EQ(server.text, view().textStorage()->text());
        EXPECT_EQ(client()->documentText().toString(), view().textStorage()->text());
        EXPECT_EQ(server.wholeChanges, 0);
        EXPECT_LT(server.largestMessage, 1'000);
    }
}

// The server's copy of a long text is the document's own chunks but for the
// few an edit touched: never a second whole text, neither after the start nor
// after edits, nor after the whole text was sent again to mend a mismatch.
TEST_F(EditorLanguageFeatureTest, TheServersCopySharesTheDocumentsChunks)
{
    QString lines;
    for (int i = 0; i < 20'000; ++i)
        lines += QStringLiteral("int value_%1 = %1; // line %1\n").arg(i);
    serverCapabilities = QJsonObject{{QStringLiteral("textDocumentSync"), 2}};
    showFile(writeFile(QStringLiteral("shared.cpp"), lines.toUtf8()));
    ASSERT_TRUE(waitFor([&] { return client() != nullptr; }));
    const auto sharedChunks = [this] {
        const Platform::TextRope document = view().textStorage()->snapshot().rope();
        EXPECT_EQ(client()->documentText().toString(), document.toString());
        return std::pair(client()->documentText().chunksSharedWithForTesting(document), document.chunkCountForTesting());
    };
    const auto [sharedAtStart, chunks] = sharedChunks();
    ASSERT_GT(chunks, 50);
    EXPECT_EQ(sharedAtStart, chunks);

    for (const qsizetype line : {10, 19'000, 10'000, 11}) {
        view().setSelectedRange({view().textStorage()->lineStart(line), 0});
        type(QStringLiteral("x\n"));
    }
    ASSERT_TRUE(waitFor([&] { return !language().textSendPendingForTesting(); }));
    const auto [sharedAfterEdits, chunksAfterEdits] = sharedChunks();
    EXPECT_GE(sharedAfterEdits, chunksAfterEdits - 8);

    client()->updateDocument(view().textStorage()->snapshot().rope());
    const auto [sharedAfterResend, chunksAfterResend] = sharedChunks();
    EXPECT_EQ(sharedAfterResend, chunksAfterResend);
}

// Windows appear after their first document is shown: the server that document
// started stays, rather than being stopped for a second one that parses it all again.
TEST_F(EditorLanguageFeatureTest, AWindowAppearingAfterItsDocumentKeepsTheServerItHas)
{
    showFile(writeFile(QStringLiteral("w.cpp"), "int w;\n"));
    ASSERT_TRUE(waitFor([&] { return client() != nullptr; }));
    const auto first = client();
    Q_EMIT editor->events()->appeared();
    pump(0.05); // a restart would be scheduled on the event loop
    EXPECT_EQ(client(), first);
    EXPECT_EQ(clients.size(), 1);
}
