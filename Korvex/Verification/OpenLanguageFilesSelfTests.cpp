// Source files of fourteen languages open through the editor's ordinary
// open-in-tab path, each in its own tab, read exactly, named for the status
// bar and, where a grammar serves them, highlighted.
#include "SelfTestHosts.h"
#include "SelfTestRunner.h"

#include "MemoryAuditRunner.h"
#include "RunnerOutput.h"
#include "ScopedOverride.h"
#include "ScratchFolder.h"

#include <Korvex/Chrome/EditorTabBarSetup.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/EditorFeatureTable/EditorFeatureTable.h>
#include <Korvex/Editor/Language/EditorLanguageFeature.h>
#include <Korvex/Editor/EditorTabStrip.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Highlighting/TreeSitterHighlighter.h>
#include <Platform/Foundation/AtomicFile.h>

void SelfTestRunner::testOpenLanguageFiles()
{
    struct Sample {
        const char* extension;
        const char* text;
        const char* language;
    };
    static const Sample samples[] = {
        {"swift", "import Foundation\nstruct A { let value: Int = 42 }\n", "Swift"},
        {"py", "import os\nvalue = 42\nprint(value)\n", "Python"},
        {"js", "const value = 42;\nconsole.log(value);\n", "JavaScript"},
        {"ts", "interface A { value: number }\nconst a: A = { value: 42 };\n", "TypeScript"},
        {"json", "{\"name\": \"Korvex\", \"value\": 42}\n", "JSON"},
        {"html", "<main><h1>Korvex</h1></main>\n", "HTML"},
        {"css", ".title { color: #f14c4c; }\n", "CSS"},
        {"c", "#include <stdio.h>\nint main(void) { return 42; }\n", "C"},
        {"cpp", "#include <iostream>\nint main() { return 42; }\n", "C++"},
        {"rs", "fn main() { let value: i32 = 42; println!(\"{}\", value); }\n", "Rust"},
        {"md", "# Title\n\nA **markdown** file.\n\n```python\nx = 1\n```\n", "Markdown"},
        {"sql", "SELECT id, name FROM users WHERE id = 42;\n", "SQL"},
        {"yaml", "name: Korvex\nvalue: 42\n", "YAML"},
        {"sh", "#!/bin/bash\nfor value in 1 2 3; do echo \"$value\"; done\n", "Shell"},
    };

    // The files are opened, not edited: no language server is started for them.
    ScopedOverride<EditorLanguageFeature::ClientFactory> noServers(
        EditorLanguageFeature::clientFactory(), [](const QUrl&, const Platform::TextRope&) { return nullptr; });
    ScratchFolder scratch(QStringLiteral("languages"));
    EditorViewController editor(SelfTestHosts::editor());
    EditorFeatureTable::install(editor);
    editor.view();
    setupTabBar(editor);
    editor.setDocument(std::make_shared<Document>());
    editor.ensureInitialTab();

    for (const Sample& sample : samples) {
        const QString extension = QString::fromLatin1(sample.extension);
        const QString text = QString::fromUtf8(sample.text);
        const QString name = QString::fromLatin1(sample.language);
        const QString file = scratch.filePath(QStringLiteral("Sample.") + extension);
        (void)Platform::writeFileAtomically(file, text.toUtf8());
        const QUrl url = QUrl::fromLocalFile(file);
        editor.openDocumentInTab(url);
        MemoryAuditRunner::pumpUntil([&] { return editor.document() && editor.document()->fileURL == url; });
        MemoryAuditRunner::pump(0.25);

        const std::shared_ptr<Document>& shown = editor.document();
        check(shown && shown->fileURL == url, QStringLiteral("Opens ") + name + QStringLiteral(" file"));
        check(shown && shown->content() == text, QStringLiteral("Reads ") + name + QStringLiteral(" content exactly"));
        const QString displayName = EditorViewController::languageDisplayName(extension);
        check(displayName == name, name + QStringLiteral(" language is detected"), [displayName] { return displayName; });

        if (!TreeSitterHighlighter::supportedExtensions().contains(extension.toLower())) {
            RunnerOutput::line(QStringLiteral("SKIP ") + name + QStringLiteral(" syntax highlighting (grammar unavailable)"));
            continue;
        }
        if (extension == QLatin1String("md")) {
            const qsizetype injections = qsizetype(TreeSitterHighlighter::shared().injectionTokens(text, extension, 10'000).size());
            check(injections >= 1, name + QStringLiteral(" syntax highlighting produces tokens"),
                  [injections] { return QStringLiteral("injections=%1").arg(injections); });
        } else {
            const qsizetype tokens =
                qsizetype(TreeSitterHighlighter::shared().highlight(text, extension, std::nullopt, 200'000).size());
            check(tokens > 2, name + QStringLiteral(" syntax highlighting produces tokens"),
                  [tokens] { return QStringLiteral("tokens=%1").arg(tokens); });
        }
    }

    const qsizetype tabs = editor.tabBarController() ? editor.tabBarController()->documents().size() : -1;
    check(tabs == qsizetype(std::size(samples)), QStringLiteral("Each language file opens in its own tab"),
          [tabs] { return QStringLiteral("tabs=%1").arg(tabs); });
    editor.prepareForWindowClose();
}
