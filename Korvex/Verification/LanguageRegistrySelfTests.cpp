// The language services without a running server: the registry of servers,
// the diagnostics gate, the project symbol index, the build-project lookup, the
// decoding of canned server answers and the editor's hint overlays.
#include "SelfTestHosts.h"
#include "SelfTestRunner.h"

#include "RunnerOutput.h"
#include "ScratchFolder.h"

#include <Korvex/Documents/Document.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/EditorFeatureTable/EditorFeatureTable.h>
#include <Korvex/Editor/Language/EditorLanguageFeature.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Highlighting/ProjectSymbolIndex.h>
#include <Korvex/Language/LSPServerRegistry.h>
#include <Korvex/Language/LanguageServerClient.h>
#include <Platform/Foundation/AtomicFile.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

namespace {

std::optional<QString> languageID(const QString& extension)
{
    const auto configuration = LSPServerRegistry::configuration(QUrl::fromLocalFile(QStringLiteral("/tmp/Example.") + extension));
    return configuration ? std::optional<QString>(configuration->languageID) : std::nullopt;
}

bool prefers(const QString& language, const QString& executable)
{
    const auto configuration = LSPServerRegistry::configuration(language);
    return configuration && !configuration->candidates.isEmpty()
           && configuration->candidates.first().executable == executable;
}

// A server answer as the client's reader hands it to a decoder.
QJsonValue answer(QString json, const QString& uri)
{
    const QString range = QString::fromUtf8(R"({"start": {"line": 0, "character": 7}, "end": {"line": 0, "character": 14}})");
    json.replace(QStringLiteral("$R"), range).replace(QStringLiteral("$URI"), uri);
    return QJsonDocument::fromJson(QString::fromUtf8(R"({"v": %1})").arg(json).toUtf8()).object().value(u"v");
}

} // namespace

void SelfTestRunner::testLanguageServerRegistry()
{
    // 1. Registry lookups.
    check(languageID(QStringLiteral("java")) == QStringLiteral("java"), QStringLiteral("LSP registry recognizes Java"));
    check(languageID(QStringLiteral("kt")) == QStringLiteral("kotlin") && languageID(QStringLiteral("kts")) == QStringLiteral("kotlin"),
          QStringLiteral("LSP registry recognizes Kotlin"));
    check(languageID(QStringLiteral("cs")) == QStringLiteral("csharp"), QStringLiteral("LSP registry recognizes C#"));
    check(languageID(QStringLiteral("php")) == QStringLiteral("php"), QStringLiteral("LSP registry recognizes PHP"));
    check(languageID(QStringLiteral("m")) == QStringLiteral("objective-c") && languageID(QStringLiteral("mm")) == QStringLiteral("objective-cpp"),
          QStringLiteral("LSP registry recognizes Objective-C and Objective-C++"));
    check(languageID(QStringLiteral("cpp")) == QStringLiteral("cpp") && languageID(QStringLiteral("ts")) == QStringLiteral("typescript"),
          QStringLiteral("LSP registry recognizes C++ and TypeScript"));
    check(prefers(QStringLiteral("php"), QStringLiteral("intelephense")), QStringLiteral("LSP registry prefers intelephense for PHP"));
    check(prefers(QStringLiteral("csharp"), QStringLiteral("csharp-ls")), QStringLiteral("LSP registry prefers csharp-ls for C#"));

    // An absolute path is only resolved when its program is there: take an installed server's.
    std::optional<QString> installed = LSPServerRegistry::executable(QStringLiteral("sourcekit-lsp"));
    if (!installed)
        installed = LSPServerRegistry::executable(QStringLiteral("clangd"));
    if (installed) {
        check(LSPServerRegistry::executable(*installed) == installed, QStringLiteral("LSP registry resolves absolute executables"),
              [&] { return LSPServerRegistry::executable(*installed).value_or(QStringLiteral("nil")); });
    } else {
        RunnerOutput::line(QStringLiteral("SKIP LSP registry resolves absolute executables (no language server is installed)"));
    }
    if (const auto sourcekit = LSPServerRegistry::executable(QStringLiteral("sourcekit-lsp"))) {
        const auto swift = LSPServerRegistry::configuration(QUrl::fromLocalFile(QStringLiteral("/tmp/Example.swift")));
        const auto resolved = swift ? swift->resolve() : std::nullopt;
        check(resolved && resolved->first == *sourcekit, QStringLiteral("LSP registry resolves sourcekit-lsp"),
              [&] { return resolved ? resolved->first : QStringLiteral("nil"); });
    } else {
        RunnerOutput::line(QStringLiteral("SKIP LSP registry resolves sourcekit-lsp (sourcekit-lsp is not installed)"));
    }

    // 2. The gate the editor applies to every server's diagnostics.
    check(acceptsServerDiagnostics(QUrl::fromLocalFile(QStringLiteral("/tmp/Example.java"))),
          QStringLiteral("Non-Swift language servers accept diagnostics"));

    // 3. The project symbol index.
    ScratchFolder scratch(QStringLiteral("lsp-selftest"));
    QDir().mkpath(scratch.filePath(QStringLiteral(".git")));
    (void)Platform::writeFileAtomically(scratch.filePath(QStringLiteral("Sample.py")),
                                        QByteArrayLiteral("def alpha():\n    return 1\n\nclass Beta:\n    pass\n"));
    (void)Platform::writeFileAtomically(scratch.filePath(QStringLiteral("Sample.kt")), QByteArrayLiteral("class Alpha\nfun beta() {}\n"));
    const QUrl python = QUrl::fromLocalFile(scratch.filePath(QStringLiteral("Sample.py")));
    const QUrl kotlin = QUrl::fromLocalFile(scratch.filePath(QStringLiteral("Sample.kt")));
    const std::vector<ProjectSymbolIndex::Symbol> symbols =
        ProjectSymbolIndex::symbols(QUrl::fromLocalFile(scratch.path()), 5000);
    const auto has = [&](const QString& name, const QUrl& url, std::optional<int> line) {
        return std::any_of(symbols.begin(), symbols.end(), [&](const ProjectSymbolIndex::Symbol& symbol) {
            return symbol.name == name && symbol.url == url && (!line || symbol.line == *line);
        });
    };
    const auto names = [&] {
        QStringList list;
        for (const ProjectSymbolIndex::Symbol& symbol : symbols)
            list.append(symbol.name);
        return list.join(u',');
    };
    check(has(QStringLiteral("alpha"), python, 1), QStringLiteral("Project symbol index finds tree-sitter tags"), names);
    check(has(QStringLiteral("Alpha"), kotlin, std::nullopt) && has(QStringLiteral("beta"), kotlin, std::nullopt),
          QStringLiteral("Project symbol index falls back for languages without installed tags"), names);

    // 4. The build project beside a source file.
    const QString demo = scratch.filePath(QStringLiteral("Demo"));
    QDir().mkpath(demo + QStringLiteral("/Demo.xcodeproj"));
    (void)Platform::writeFileAtomically(demo + QStringLiteral("/main.m"), QByteArrayLiteral("#import <Foundation/Foundation.h>\n"));
    const auto project = XcodeBuildServer::project(QUrl::fromLocalFile(demo + QStringLiteral("/main.m")));
    check(project && project->root.toLocalFile() == demo && project->flag == QStringLiteral("-project"),
          QStringLiteral("Xcode build-server integration detects .xcodeproj projects"), [&] {
              return QStringLiteral("root=%1 expected=%2 flag=%3")
                  .arg(project ? project->root.toLocalFile() : QStringLiteral("nil"), demo,
                       project ? project->flag : QStringLiteral("nil"));
          });

    // 5. Decoding canned answers.
    const QUrl greeter = QUrl::fromLocalFile(QStringLiteral("/tmp/Greeter.swift"));
    const QString uri = greeter.toString(QUrl::FullyEncoded);
    const QString text = QStringLiteral("struct Greeter {}\n");
    const QString item = QStringLiteral(
        R"({"name": "greet", "kind": 6, "detail": "Demo.Greeter", "uri": "$URI", "range": $R, "selectionRange": $R})");

    const auto actions = LanguageServerClient::decodeCodeActions(
        answer(QString::fromUtf8(R"([{"title": "Rename type", "kind": "quickfix", "edit": {"changes": {"$URI": [{"range": $R, "newText": "Person"}]}}},
                                  {"title": "Organize", "command": {"title": "Organize", "command": "java.organize", "arguments": []}}])"),
               uri),
        text);
    const auto renameEdits = actions.size() == 2 && actions[0].edit ? actions[0].edit->editsByURL.value(greeter) : QList<LSPTextEdit>();
    check(actions.size() == 2 && actions[0].title == QStringLiteral("Rename type") && !renameEdits.isEmpty()
              && renameEdits[0].newText == QStringLiteral("Person") && actions[1].command
              && actions[1].command->command == QStringLiteral("java.organize"),
          QStringLiteral("LSP code action decoding"));

    const auto signature = LanguageServerClient::decodeSignatureHelp(answer(
        QString::fromUtf8(R"J({"signatures": [{"label": "greet(name: String, count: Int)", "documentation": {"kind": "markdown", "value": "Greets a person."},
                           "parameters": [{"label": "name: String"}, {"label": [6, 23]}]}], "activeSignature": 0, "activeParameter": 1})J"),
        uri));
    const QString shown = signature ? signature->displayText() : QString();
    check(shown.contains(QStringLiteral("greet(")) && shown.contains(QStringLiteral("name: String"))
              && shown.contains(QStringLiteral("Greets a person.")),
          QStringLiteral("LSP signature help decoding"));

    const auto workspaceSymbols = LanguageServerClient::decodeWorkspaceSymbols(
        answer(QString::fromUtf8(R"([{"name": "Greeter", "kind": 5, "containerName": "Demo", "location": {"uri": "$URI", "range": $R}}])"), uri),
        text, greeter);
    check(workspaceSymbols.size() == 1 && workspaceSymbols[0].name == QStringLiteral("Greeter") && workspaceSymbols[0].location
              && workspaceSymbols[0].location->range.length == 7,
          QStringLiteral("LSP workspace symbol decoding"));

    const auto prepared = LanguageServerClient::decodeCallHierarchyItems(answer(QLatin1Char('[') + item + QLatin1Char(']'), uri), text);
    check(prepared.size() == 1 && prepared[0].name == QStringLiteral("greet"), QStringLiteral("LSP call hierarchy prepare decoding"));
    const auto incoming = LanguageServerClient::decodeCallHierarchyCalls(
        answer(QString::fromUtf8(R"([{"from": %1, "fromRanges": []}])").arg(item), uri), QStringLiteral("from"), text);
    check(incoming.size() == 1 && incoming[0].name == QStringLiteral("greet"), QStringLiteral("LSP incoming call decoding"));

    const auto edits = LanguageServerClient::decodeTextEdits(answer(QString::fromUtf8(R"([{"range": $R, "newText": "Person"}])"), uri), text);
    check(edits.size() == 1 && edits[0].newText == QStringLiteral("Person"), QStringLiteral("LSP formatting edit decoding"));

    const auto documentSymbols = LanguageServerClient::decodeDocumentSymbols(
        answer(QString::fromUtf8(R"([{"name": "Greeter", "kind": 5, "range": $R, "selectionRange": $R,
                                   "children": [{"name": "greet", "kind": 6, "range": $R, "selectionRange": $R}]}])"),
               uri),
        text);
    check(documentSymbols.size() == 1 && documentSymbols[0].children.size() == 1
              && documentSymbols[0].children[0].name == QStringLiteral("greet"),
          QStringLiteral("LSP document symbol decoding"));

    const QString hintText = QStringLiteral("let value = 1\n");
    const auto hints = LanguageServerClient::decodeInlayHints(
        answer(QString::fromUtf8(R"([{"position": {"line": 0, "character": 9}, "label": [{"value": ": "}, {"value": "Int"}], "kind": 1, "paddingLeft": true}])"),
               uri),
        hintText);
    check(hints.size() == 1 && hints[0].offset == 9 && hints[0].label == QStringLiteral(": Int"), QStringLiteral("LSP inlay hint decoding"));

    const auto lenses = LanguageServerClient::decodeCodeLenses(
        answer(QString::fromUtf8(R"([{"range": $R, "command": {"title": "Run", "command": "test.run", "arguments": []}}])"), uri), text);
    check(lenses.size() == 1 && lenses[0].command && lenses[0].command->command == QStringLiteral("test.run"),
          QStringLiteral("LSP code lens decoding"));

    // 6. The editor draws the decoded hints and lenses beside the text.
    EditorViewController editor(SelfTestHosts::editor());
    EditorFeatureTable::install(editor);
    editor.view()->resize(420, 120);
    auto document = std::make_shared<Document>();
    document->setContent(hintText);
    editor.setDocument(document);
    editor.ensureInitialTab();
    EditorTextView* view = editor.editorTextView();
    bool hasHint = false;
    bool hasLens = false;
    if (view) {
        view->resize(420, 120);
        EditorFeatures::of<EditorLanguageFeature>(editor).inlayHints = hints;
        EditorFeatures::of<EditorLanguageFeature>(editor).inlayHintsText = view->textStorage();
        view->updateHintLabels();
        EditorFeatures::of<EditorLanguageFeature>(editor).codeLenses = lenses;
        view->updateHintLabels();
        view->updateHintLabels();
        for (const EditorTextView::HintLabel& label : view->hintLabels()) {
            hasHint |= label.kind == EditorTextView::HintLabel::Kind::InlayHint;
            hasLens |= label.kind == EditorTextView::HintLabel::Kind::CodeLens;
        }
    }
    check(hasHint && hasLens, QStringLiteral("LSP hints render as editor overlays"),
          [&] { return QStringLiteral("hint=%1 lens=%2").arg(hasHint).arg(hasLens); });
}
