/*
 * Runs the editor against a real clangd process and checks that the answers arrive in the view,
 * the outline, the status bar and the host. Each test writes a small project with a
 * compile_commands.json, shows main.cpp, waits for the client to be ready and then polls with
 * waitFor, because replies come back through the event loop. The project has to be complete on
 * disk before showFile, since the server reads it from there. Expected positions are computed with
 * indexOf on the same string that was written to main.cpp.
 */
#include "EditorWindowFixture.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/Editor/Language/EditorLanguageFeature.h>
#include <Korvex/Editor/EditorOverlayLayer.h>
#include <Korvex/Editor/StatusBarTextView.h>
#include <Korvex/Language/LSPServerRegistry.h>
#include <Korvex/Language/LanguageServerClient.h>
#include <Korvex/Editor/EditorStatusBar.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <iostream>

namespace {

// The editor with the real C++ server of the registry on a small project.
class ClangdEndToEndTest : public EditorWindowTest {
protected:
    void SetUp() override
    {
        EditorWindowTest::SetUp();
        // This set and the factory below are reached through the class, not through one editor, so
        // whatever an earlier test left in them would still be there.
        EditorLanguageFeature::failedLanguages().clear();
        EditorLanguageFeature::clientFactory() = [](const QUrl& url, const Platform::TextRope& text) {
            return LanguageServerClient::create(url, text);
        };
    }
};

} // namespace

TEST_F(ClangdEndToEndTest, OpensAProjectAndShowsDiagnosticsOutlineColoursAndHover)
{
    // GTEST_SKIP returns from the test body, so without the server nothing below runs and the test
    // counts as skipped, not failed.
    if (!LSPServerRegistry::executable(QStringLiteral("clangd"))) {
        std::cout << "clangd is not installed: the end-to-end test of the C++ server is skipped\n";
        GTEST_SKIP() << "clangd is not installed";
    }
    // The undeclared name missing is the only error in this text, so replacing that one word at
    // the end of the test can bring the diagnostics down to none.
    const QString source = QStringLiteral(
        "struct Point {\n"
        "    int x;\n"
        "    int y;\n"
        "};\n"
        "\n"
        "int add(int a, int b) { return a + b; }\n"
        "\n"
        "int main() {\n"
        "    Point p{1, 2};\n"
        "    return add(p.x, missing);\n"
        "}\n");
    QDir().mkpath(path(QStringLiteral("project")));
    const QUrl file = writeFile(QStringLiteral("project/main.cpp"), source.toUtf8());
    // clangd searches the folders above an opened source file for this database and takes the
    // compile flags from the entry that names the file.
    const QJsonArray commands{QJsonObject{{QStringLiteral("directory"), path(QStringLiteral("project"))},
                                          {QStringLiteral("file"), path(QStringLiteral("project/main.cpp"))},
                                          {QStringLiteral("command"), QStringLiteral("c++ -std=c++17 -c main.cpp")}}};
    writeFile(QStringLiteral("project/compile_commands.json"), QJsonDocument(commands).toJson());

    QList<LSPDocumentSymbol> outline;
    // Connected before showFile, so that an outline delivered while the file opens is not missed.
    // Each call replaces the list from the call before.
    EditorFeatures::of<EditorLanguageFeature>(*editor).onOutline = [&](const QList<LSPDocumentSymbol>& symbols) { outline = symbols; };
    showFile(file);
    EditorLanguageFeature& language = EditorFeatures::of<EditorLanguageFeature>(*editor);
    ASSERT_TRUE(waitFor([&] { return language.isClientReady(); })) << "clangd did not finish its start-up";

    ASSERT_TRUE(waitFor([&] { return !language.lspDiagnostics().isEmpty(); })) << "no diagnostic arrived";
    // Holds a character offset in the whole text, not a line number: missing begins at 134. An
    // underline counts only if its range starts exactly there.
    const qsizetype errorLine = source.indexOf(QStringLiteral("missing"));
    bool underlinedOnErrorLine = false;
    for (const Platform::Overlay& overlay : view().layoutManager().overlays(EditorOverlayLayer::diagnostics))
        underlinedOnErrorLine |= overlay.range.location == errorLine;
    EXPECT_TRUE(underlinedOnErrorLine);

    EXPECT_TRUE(waitFor([&] { return !language.lspTokens.isEmpty(); })) << "no semantic tokens arrived";
    EXPECT_FALSE(view().layoutManager().overlays(EditorOverlayLayer::semanticTokens).empty());

    language.requestOutlineUpdate();
    ASSERT_TRUE(waitFor([&] { return outline.size() >= 3; })) << "no outline arrived";
    QStringList names;
    for (const LSPDocumentSymbol& symbol : outline)
        names.append(symbol.name);
    EXPECT_TRUE(names.contains(QStringLiteral("Point")));
    EXPECT_TRUE(names.contains(QStringLiteral("add")));
    EXPECT_TRUE(names.contains(QStringLiteral("main")));

    std::optional<LSPHover> hover;
    // The hover itself is optional, so an empty answer would look like no answer yet. The separate
    // flag tells the two apart and ends the wait.
    bool answered = false;
    language.lspClient()->requestHover(source.indexOf(QStringLiteral("add(p")), [&](std::optional<LSPHover> answer) {
        hover = std::move(answer);
        answered = true;
    });
    ASSERT_TRUE(waitFor([&] { return answered; }));
    ASSERT_TRUE(hover.has_value());
    EXPECT_TRUE(hover->text.contains(QStringLiteral("add")));

    // Fixing the error clears its underline once the server has read the new text.
    const qsizetype at = source.indexOf(QStringLiteral("missing"));
    // Selects the seven letters of missing, so that the typing replaces them and the call becomes
    // add(p.x, p.y).
    view().setSelectedRange({at, 7});
    type(QStringLiteral("p.y"));
    EXPECT_TRUE(waitFor([&] { return language.lspDiagnostics().isEmpty(); }));
}

TEST_F(ClangdEndToEndTest, CtrlClickGoesToDefinitionsInThisAndOtherFilesAndReferencesArePlaced)
{
    if (!LSPServerRegistry::executable(QStringLiteral("clangd"))) {
        std::cout << "clangd is not installed: the end-to-end test of the C++ server is skipped\n";
        GTEST_SKIP() << "clangd is not installed";
    }
    // The checks below rest on these offsets: Point is declared at 25 and used at 60, and the two
    // calls of add are at 83 and 97.
    const QString source = QStringLiteral(
        "#include \"util.h\"\n"
        "struct Point { int x; };\n"
        "int main() {\n"
        "    Point p{1};\n"
        "    return add(p.x, 2) + add(1, 1);\n"
        "}\n");
    QDir().mkpath(path(QStringLiteral("defs")));
    writeFile(QStringLiteral("defs/util.h"), "#pragma once\nint add(int a, int b);\n");
    writeFile(QStringLiteral("defs/util.cpp"), "#include \"util.h\"\nint add(int a, int b) { return a + b; }\n");
    const QUrl file = writeFile(QStringLiteral("defs/main.cpp"), source.toUtf8());
    QJsonArray commands;
    for (const char* name : {"main.cpp", "util.cpp"})
        commands.append(QJsonObject{{QStringLiteral("directory"), path(QStringLiteral("defs"))},
                                    {QStringLiteral("file"), path(QStringLiteral("defs/") + QLatin1String(name))},
                                    {QStringLiteral("command"), QStringLiteral("c++ -std=c++17 -c ") + QLatin1String(name)}});
    writeFile(QStringLiteral("defs/compile_commands.json"), QJsonDocument(commands).toJson());

    showFile(file);
    EditorLanguageFeature& language = EditorFeatures::of<EditorLanguageFeature>(*editor);
    ASSERT_TRUE(waitFor([&] { return language.isClientReady(); })) << "clangd did not finish its start-up";

    // In the shown file: the struct's name at its declaration is selected, and the caret was not moved by the click.
    view().setSelectedRange({0, 0});
    // Clicks at offset 61, inside the name and not at its edge. The selection was emptied just
    // before, so a length above zero is the sign that the jump has happened; it should then cover
    // 5 characters from 25.
    view().onCommandClick(source.indexOf(QStringLiteral("Point p")) + 1);
    const qsizetype declaration = source.indexOf(QStringLiteral("Point {"));
    EXPECT_TRUE(waitFor([&] { return view().selectedRange().length > 0; }));
    EXPECT_EQ(view().selectedRange(), (Platform::TextRange{declaration, 5}));

    // In another file: that file opens at the line of the declaration or the definition.
    view().onCommandClick(source.indexOf(QStringLiteral("add(p")) + 1);
    ASSERT_TRUE(waitFor([&] { return !host.openedFiles.isEmpty(); }));
    const QString openedPath = host.openedFiles[0].first;
    EXPECT_TRUE(openedPath == path(QStringLiteral("defs/util.h")) || openedPath == path(QStringLiteral("defs/util.cpp")))
        << openedPath.toStdString();
    EXPECT_EQ(host.openedFiles[0].second, 2);

    // References of the function in the shown file are placed on its two calls.
    QList<LSPLocation> references;
    bool answered = false;
    language.lspClient()->requestReferences(source.indexOf(QStringLiteral("add(p")), true, [&](QList<LSPLocation> found) {
        references = std::move(found);
        answered = true;
    });
    ASSERT_TRUE(waitFor([&] { return answered; }));
    QList<qsizetype> here;
    for (const LSPLocation& reference : references) {
        // References in util.h and util.cpp carry offsets into their own texts, which must not be
        // compared with offsets in main.cpp.
        if (reference.url == file)
            here.append(reference.range.location);
    }
    EXPECT_TRUE(here.contains(source.indexOf(QStringLiteral("add(p")))) << here.size();
    EXPECT_TRUE(here.contains(source.indexOf(QStringLiteral("add(1")))) << here.size();
}

// clangd 14 offers inlay hints only through a request of its own and no code
// lenses. With the lenses on, as they are by default, that is no news on every
// file; switched on by the user, the status bar says so until the next edit,
// and never for the hints.
TEST_F(ClangdEndToEndTest, MissingCodeLensesAreToldAndClangdsHintsCount)
{
    if (!LSPServerRegistry::executable(QStringLiteral("clangd"))) {
        std::cout << "clangd is not installed: the end-to-end test of the C++ server is skipped\n";
        GTEST_SKIP() << "clangd is not installed";
    }
    const QString source = QStringLiteral(
        "int add(int a, int b) { return a + b; }\n"
        "int main() {\n"
        "    int zz = 1\n"
        "    return add(zz, 2);\n"
        "}\n");
    QDir().mkpath(path(QStringLiteral("fix")));
    const QUrl file = writeFile(QStringLiteral("fix/main.cpp"), source.toUtf8());
    const QJsonArray commands{QJsonObject{{QStringLiteral("directory"), path(QStringLiteral("fix"))},
                                          {QStringLiteral("file"), path(QStringLiteral("fix/main.cpp"))},
                                          {QStringLiteral("command"), QStringLiteral("c++ -std=c++17 -c main.cpp")}}};
    writeFile(QStringLiteral("fix/compile_commands.json"), QJsonDocument(commands).toJson());
    editor->setShowInlayHints(true);
    editor->setShowCodeLens(true);
    showFile(file);
    EditorLanguageFeature& language = EditorFeatures::of<EditorLanguageFeature>(*editor);
    ASSERT_TRUE(waitFor([&] { return language.isClientReady(); })) << "clangd did not finish its start-up";
    // The missing semicolon after 1 is there for this wait: its diagnostic shows that the server
    // has read the text before the status bar is judged.
    ASSERT_TRUE(waitFor([&] { return language.diagnosticCount() > 0; })) << "no diagnostic for the missing ';'";

    // Refreshes the bar before reading it, so that no check sees a text left over from an earlier
    // update.
    const auto status = [&] {
        editor->updateStatusBar();
        return EditorFeatures::of<EditorStatusBar>(*editor).view()->string();
    };
    const QString noLenses = Localization::string(QStringLiteral("   ·   伺服器不提供 Code Lens"));
    EXPECT_FALSE(status().contains(noLenses)) << status().toStdString();
    // Two toggles switch the lenses off and on again. The setting ends as it began, but now the
    // user has asked for it, and that is what makes the status bar report the lack.
    language.menuToggleCodeLens();
    language.menuToggleCodeLens();
    ASSERT_TRUE(editor->showCodeLens());
    // clangd's own inlay-hint request counts as offering hints; code lenses it has none.
    EXPECT_TRUE(status().contains(noLenses)) << status().toStdString();
    EXPECT_FALSE(status().contains(QStringLiteral("Inlay Hints"))) << status().toStdString();
    view().setSelectedRange({0, 0});
    type(QStringLiteral(" "));
    EXPECT_FALSE(status().contains(noLenses)) << status().toStdString();
}
