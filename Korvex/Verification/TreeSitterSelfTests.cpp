// Self-tests of the tree-sitter layer: colouring of every table language
// (pack languages through their bundled packs), the queries beside the
// highlights, incremental parses, the editor dropping stale colours, and the
// bound on the parse trees kept for sessions.
#include "SelfTestHosts.h"
#include "SelfTestRunner.h"

#include "MemoryAuditRunner.h"
#include "RunnerOutput.h"

#include <Korvex/Appearance/EditorTheme.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/EditorFeatureTable/EditorFeatureTable.h>
#include <Korvex/Editor/EditorHighlightFeature.h>
#include <Korvex/Editor/EditorOverlayLayer.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Highlighting/GrammarCatalog.h>
#include <Korvex/Highlighting/GrammarManager.h>
#include <Korvex/Highlighting/TreeSitterHighlighter.h>

#include <QCoreApplication>
#include <QSet>

#include <algorithm>
#include <memory>

namespace {

// Passed as the last argument of each highlight call in both tests, so runs that are compared,
// such as the incremental and the full parse, work under the same limit.
constexpr qsizetype tokenLimit = 200'000;
constexpr qsizetype injectionLimit = 10'000;

// One row of the table the sample loop walks. The extension is what the highlighter is asked with
// and is decoded as Latin-1, so keep it ASCII; the name only appears in the messages; the text is
// decoded as UTF-8.
struct LanguageSample {
    const char* extension;
    const char* name;
    const char* text;
};

// The languages every release colours, with a small sample each.
const LanguageSample languageSamples[] = {
    {"py", "Python", "import os\n# c\nx = 1\ntext = \"hi\"\n"},
    {"json", "JSON", "{\"name\": \"Korvex\", \"count\": 3, \"ok\": true}"},
    {"rs", "Rust", "fn main() { let x: i32 = 3; println!(\"hi\"); }\n"},
    {"js", "JavaScript", "// c\nclass A { render() { return \"x\"; } }\nconst n = 3;"},
    {"ts", "TypeScript", "interface P { x: number }\nfunction f(p: P): string { return `v: ${p.x}`; }"},
    {"tsx", "TSX", "const App = () => <div className=\"x\">hi</div>;\n"},
    {"c", "C", "#include <stdio.h>\nint main(void) { return 42; }\n"},
    {"cpp", "C++", "#include <iostream>\nint main() { return 0; }\n"},
    {"css", "CSS", ".box { color: red; margin: 4px; }\n"},
    {"go", "Go", "package main\nfunc main() { println(\"hi\", 3) }\n"},
    {"java", "Java", "class A { int x = 1; String s = \"hi\"; }\n"},
    {"kt", "Kotlin", "fun main() { val x = 1; println(\"hi\") }\n"},
    {"cs", "C#", "class A { int x = 1; string s = \"hi\"; }\n"},
    {"php", "PHP", "<?php function f($x) { return \"hi\"; }\n"},
    {"lua", "Lua", "local x = 1\nfunction f() return \"hi\" end\n"},
    {"r", "R", "f <- function(x) { return(\"hi\") }\n"},
    {"yaml", "YAML", "key: value\nlist:\n  - 1\n  - true\n"},
    {"m", "Objective-C", "#import <Foundation/Foundation.h>\n@interface A : NSObject\n@end\n"},
    {"scala", "Scala", "object A { def f(x: Int): String = \"hi\" }\n"},
    {"rb", "Ruby", "class A\n  def hello\n    \"hi\"\n  end\nend\n"},
    {"html", "HTML", "<div class=\"x\">hello</div>\n<script>const x = 1;</script>\n"},
    {"xml", "XML", "<root><item id=\"1\">text</item></root>\n"},
    {"scss", "SCSS", "$c: red;\n.box { color: $c; }\n"},
    {"toml", "TOML", "[section]\nkey = \"value\"\ncount = 3\n"},
    {"ini", "INI", "[section]\nkey=value\n"},
    {"sh", "Shell", "#!/bin/bash\nfor x in 1 2; do echo \"$x\"; done\n"},
    {"md", "Markdown", "# Title\n\n```python\nx = 1\n```\n"},
    {"sql", "SQL", "SELECT id, name FROM users WHERE id = 1;\n"},
};

// Drops positions and repeats, since the callers ask whether a kind of token occurs at all, not
// how often.
QSet<QString> tokenNames(const std::vector<TreeSitterToken>& tokens)
{
    QSet<QString> names;
    for (const TreeSitterToken& token : tokens)
        names.insert(token.token);
    return names;
}

// A QSet has no fixed iteration order, so the names are sorted to give the same failure text on
// each run: a set of string and comment reads "comment,string".
QString joinedNames(const QSet<QString>& names)
{
    QStringList sorted(names.begin(), names.end());
    sorted.sort();
    return sorted.join(u',');
}

// True when each range starts at or after 0 and ends no later than the end of the text. In a text
// of 10 units a token at 7 with length 3 ends at 10 and fits; length 4 does not. Sizes are QString
// units (UTF-16), not UTF-8 bytes. An empty list passes, so callers check the number of tokens
// separately.
bool rangesFit(const std::vector<TreeSitterToken>& tokens, const QString& text)
{
    return std::ranges::all_of(tokens, [&](const TreeSitterToken& token) {
        return token.range.location >= 0 && token.range.location + token.range.length <= text.size();
    });
}

// Order-free form of a token list: "name:location:length", sorted.
QStringList signature(const std::vector<TreeSitterToken>& tokens)
{
    QStringList lines;
    for (const TreeSitterToken& token : tokens)
        lines.append(QStringLiteral("%1:%2:%3").arg(token.token).arg(token.range.location).arg(token.range.length));
    // Two runs that give the same tokens in another order now compare equal. Repeats are kept, so
    // a token produced twice in one run and once in the other still counts as a difference.
    lines.sort();
    return lines;
}

QString tokenCount(qsizetype count)
{
    return QStringLiteral("tokens=%1").arg(count);
}

// A language of the grammar manifest whose pack is not installed.
bool packMissing(const QString& languageID)
{
    // False when no manifest is loaded or the language is not in it. Such a language is not
    // skipped as a missing pack but goes on to the grammar check in the sample loop.
    const auto& manifest = GrammarCatalog::shared().manifest();
    return manifest && manifest->languages.contains(languageID)
        && GrammarManager::shared().state(languageID) != GrammarState::installed;
}

// Builds the document in memory: the path only becomes its URL and the text is handed over
// directly, so no file has to exist there. The two callers differ in suffix, .swift and .txt,
// which is what the editor switch test turns on.
std::shared_ptr<Document> documentAt(const QString& path, const QString& text)
{
    auto document = std::make_shared<Document>();
    document->fileURL = QUrl::fromLocalFile(path);
    document->setContent(text);
    return document;
}

} // namespace

// Works from single calls on the shared highlighter, through a real editor that changes documents,
// to incremental parsing and the other queries, and ends with the sample table. Languages whose
// pack or grammar is absent print a SKIP line and do not count as failures.
void SelfTestRunner::testTreeSitter()
{
    TreeSitterHighlighter& highlighter = TreeSitterHighlighter::shared();
    const auto supports = [](const QString& extension) {
        return TreeSitterHighlighter::supportedExtensions().contains(extension);
    };

    // Holds at least one of each kind checked below: a comment, the number 42, string literals,
    // and keywords such as import, def and return. Keep one of each when changing it.
    const QString python = QStringLiteral("import os\n\n# comment\nvalue = 42\ntext = \"hello\"\ndef greet(name):\n"
                                          "    return f\"hi {name}\"");
    // No session is named here, so the result does not build on an earlier parse.
    const auto pythonTokens = highlighter.highlight(python, QStringLiteral("py"), std::nullopt, tokenLimit);
    const QSet<QString> pythonNames = tokenNames(pythonTokens);
    check(pythonTokens.size() >= 6, QStringLiteral("Tree-sitter parses Python"), [&] { return tokenCount(qsizetype(pythonTokens.size())); });
    // One check per kind, so a failure names the kind that is absent, while its detail lists the
    // kinds that were found.
    for (const auto& [name, checkName] : {std::pair{"comment", "Tree-sitter marks Python comments"},
                                       std::pair{"string", "Tree-sitter marks Python strings"},
                                       std::pair{"number", "Tree-sitter marks Python numbers"},
                                       std::pair{"keyword", "Tree-sitter marks Python keywords"}})
        check(pythonNames.contains(QString::fromLatin1(name)), QString::fromLatin1(checkName), [&] { return joinedNames(pythonNames); });
    check(rangesFit(pythonTokens, python), QStringLiteral("Tree-sitter ranges are valid"));

    const QSet<QString> jsonNames = tokenNames(highlighter.highlight(
        QStringLiteral("{\"name\": \"Korvex\", \"count\": 3, \"ok\": true}"), QStringLiteral("json"), std::nullopt, tokenLimit));
    check(jsonNames.contains(QStringLiteral("string")) && jsonNames.contains(QStringLiteral("number")),
          QStringLiteral("Tree-sitter parses JSON"));

    // The manager is asked by language ID, "rust", while the highlighter calls below take the file
    // extension, "rs".
    if (GrammarManager::shared().state(QStringLiteral("rust")) != GrammarState::installed) {
        RunnerOutput::line(QStringLiteral("SKIP Tree-sitter dynamic grammar for Rust (downloads disabled)"));
    } else {
        const auto rust = highlighter.highlight(
            QStringLiteral("// comment\nfn add(a: i32, b: i32) -> i32 { a + b }\nstruct Point { x: f64 }"),
            QStringLiteral("rs"), std::nullopt, tokenLimit);
        check(supports(QStringLiteral("rs")) && rust.size() >= 6, QStringLiteral("Tree-sitter parses Rust"),
              [&] { return tokenCount(qsizetype(rust.size())); });
    }

    // Used twice: for the direct highlight calls here and as the editor's first document further
    // down, where it must also yield tokens.
    const QString swift = QStringLiteral("import Foundation\n// comment\nstruct Greeter {\n    func hello(name: String) -> "
                                         "String { return \"Hello, \\(name)\" }\n}\nlet value = 42");
    const auto swiftTokens = highlighter.highlight(swift, QStringLiteral("swift"), std::nullopt, tokenLimit);
    // Counted apart from the highlight call, to show that the query itself yields tokens. If it
    // gives none, the detail of the check adds the query's error text, if there is one.
    const int swiftQueryTokens = highlighter.queryTokenCount(swift, QStringLiteral("swift"));
    check(supports(QStringLiteral("swift")) && swiftTokens.size() >= 6, QStringLiteral("Tree-sitter parses Swift"),
          [&] { return tokenCount(qsizetype(swiftTokens.size())); });
    check(swiftQueryTokens > 0, QStringLiteral("Swift uses a tree-sitter highlight query"), [&] {
        return tokenCount(swiftQueryTokens) + u' ' + highlighter.highlightQueryError(QStringLiteral("swift")).value_or(QString());
    });

    // An editor switching from a coloured document to plain text keeps none of the colours.
    {
        auto editor = EditorFeatureTable::makeEditor(SelfTestHosts::editor());
        // Called for its effect, before any document is set; the returned view is not needed.
        editor->view();
        editor->setDocument(documentAt(QStringLiteral("/tmp/token-switch.swift"), swift));
        editor->ensureInitialTab();
        // Reads the feature anew on each call, because the count changes while events are pumped.
        const auto treeSitterTokens = [&] { return qsizetype(EditorFeatures::of<EditorHighlightFeature>(*editor).treeSitterTokens().size()); };
        // The colours arrive only while events run, so the test waits for the first tokens. The
        // check further down decides whether any came.
        MemoryAuditRunner::pumpUntil([&] { return treeSitterTokens() > 0; });
        // Counts what is laid over the text, as opposed to the token list the feature holds; a
        // switch has to empty both. The view is fetched on each call, so no pointer is kept across
        // the change of document. Without a view the count is 0, and the test for a missing view
        // below reports that case.
        const auto treeSitterRanges = [&] {
            EditorTextView* view = editor->editorTextView();
            return view ? qsizetype(view->layoutManager().overlays(EditorOverlayLayer::treeSitter).size()) : 0;
        };
        // Precondition for the rest of the block: if there were no tokens before the switch,
        // finding none afterwards would prove nothing.
        check(treeSitterTokens() > 0, QStringLiteral("Swift document has tree-sitter tokens before switching"),
              [&] { return tokenCount(treeSitterTokens()); });

        const QString chat = QStringLiteral("[00:03:17] Marguerite Okonkwo-Lindqvist: Hey, hello.\n"
                                            "[00:03:19] Marguerite Okonkwo-Lindqvist: Hey, Tobias.");
        editor->setDocument(documentAt(QStringLiteral("/tmp/token-switch.txt"), chat));
        // A fixed wait rather than pumpUntil. The count may be 0 right after the switch, and
        // waiting for 0 would then return at once, before a late result for the Swift document had
        // the chance to bring its colours back.
        MemoryAuditRunner::pump(0.6);
        check(treeSitterTokens() == 0 && treeSitterRanges() == 0,
              QStringLiteral("Switching to .txt clears stale tree-sitter tokens"),
              [&] { return QStringLiteral("tokens=%1 ranges=%2").arg(treeSitterTokens()).arg(treeSitterRanges()); });

        EditorTextView* view = editor->editorTextView();
        const qsizetype length = view ? view->textStorage()->length() : 0;
        // An empty view would have nothing coloured and pass the colour check for the wrong
        // reason, so it is counted as a failure here.
        if (!view || length == 0) {
            RunnerOutput::line(QStringLiteral("FAIL Plain-text text view is available"));
            ++failures;
        } else {
            // The theme's normal text colour, or #d4d4d4 if the theme has no foreground entry. An
            // overlay in this colour looks like plain text and is not counted.
            const QColor plain(EditorViewController::resolvedEditorTheme().colors.value(QStringLiteral("foreground"),
                                                                                      QStringLiteral("#d4d4d4")));
            // Every colour layer below the server's: what a grammar painted.
            qsizetype coloured = 0;
            for (const int layer : {EditorOverlayLayer::syntax, EditorOverlayLayer::treeSitter}) {
                for (const Platform::Overlay& overlay : view->layoutManager().overlays(layer)) {
                    // An overlay without a valid foreground leaves the text colour alone, so it is
                    // passed over.
                    if (overlay.style.foreground.isValid() && overlay.style.foreground != plain)
                        coloured += overlay.range.length;
                }
            }
            // The sum adds the length of each overlay, so overlapping ones count more than once:
            // two overlays on the same 5 characters give 10. Only zero passes.
            check(coloured == 0, QStringLiteral("Plain text has no stale token foreground colors"),
                  [&] { return QStringLiteral("colored=%1/%2").arg(coloured).arg(length); });
        }
    }

    // The process ID keeps this name apart from fixed session names such as those in
    // testParseTreePruning, which clears the remaining sessions before it counts.
    const QString session = QStringLiteral("selftest-%1").arg(QCoreApplication::applicationPid());
    const QString edited = QStringLiteral("import os\nx = 2\nprint(x)\n");
    // The order matters: this call gives the session its first text, and the next one passes the
    // edited text under the same name. The edit turns the 1 at offset 14 into 2 and adds the 9
    // characters of the print line at offset 16.
    const auto base = highlighter.highlight(QStringLiteral("import os\nx = 1\n"), QStringLiteral("py"), session, tokenLimit);
    const auto incremental = highlighter.highlight(edited, QStringLiteral("py"), session, tokenLimit);
    const auto fresh = highlighter.highlight(edited, QStringLiteral("py"), std::nullopt, tokenLimit);
    // Two empty lists have equal signatures, so both results must hold tokens before the
    // comparison means anything.
    check(!base.empty() && !incremental.empty() && signature(incremental) == signature(fresh),
          QStringLiteral("Incremental tree-sitter parse matches a full parse"));

    // One text for three queries: nested blocks to fold, a function named outer for the tags, and
    // a variable that is set and then read for the locals.
    const QString outline = QStringLiteral("def outer():\n    if True:\n        value = 1\n    return value\n");
    check(!highlighter.injectionTokens(QStringLiteral("<script>const x = 1;</script>\n<style>.a { color: red; }</style>"),
                                       QStringLiteral("html"), injectionLimit).empty(),
          QStringLiteral("HTML injects JavaScript and CSS parsing"));
    check(!highlighter.injectionTokens(QStringLiteral("# Title\n\n```python\nx = 1\nprint(x)\n```\n"), QStringLiteral("md"),
                                       injectionLimit).empty(),
          QStringLiteral("Markdown injects fenced code parsing"));
    check(!highlighter.foldRanges(outline, QStringLiteral("py")).empty(),
          QStringLiteral("Tree-sitter folds query returns foldable ranges"));
    const auto symbols = highlighter.symbols(outline, QStringLiteral("py"));
    // Other symbols may be returned as well; it is enough that outer is among them.
    check(std::ranges::any_of(symbols, [](const auto& symbol) { return symbol.name == QStringLiteral("outer"); }),
          QStringLiteral("Tree-sitter tags query returns symbols"), [&] {
              QStringList names;
              for (const auto& symbol : symbols)
                  names.append(symbol.name);
              return names.join(u',');
          });
    check(highlighter.localTokenCount(outline, QStringLiteral("py")) > 0,
          QStringLiteral("Tree-sitter locals query returns local definitions/references"));

    for (const LanguageSample& sample : languageSamples) {
        const QString extension = QString::fromLatin1(sample.extension);
        const QString name = QString::fromUtf8(sample.name);
        const QString text = QString::fromUtf8(sample.text);
        // Asked before the grammar test, so a pack that is only not installed gets its own
        // message. An extension without a language ID falls through to that test.
        if (const auto id = TreeSitterHighlighter::languageID(extension); id && packMissing(*id)) {
            RunnerOutput::line(QStringLiteral("SKIP Tree-sitter dynamic grammar for ") + name
                               + QStringLiteral(" (downloads disabled)"));
            continue;
        }
        // A language this build has no grammar for (INI) cannot be checked;
        // saying so is not a pass.
        if (!TreeSitterHighlighter::language(extension)) {
            RunnerOutput::line(QStringLiteral("SKIP Tree-sitter parses ") + name
                               + QStringLiteral(" (no grammar for it in this build)"));
            continue;
        }
        const auto tokens = highlighter.highlight(text, extension, std::nullopt, tokenLimit);
        // The minimum of three tokens also covers the empty list, which rangesFit alone would
        // accept.
        check(tokens.size() >= 3 && rangesFit(tokens, text), QStringLiteral("Tree-sitter parses ") + name, [&] {
            return tokenCount(qsizetype(tokens.size())) + u' ' + highlighter.parseDescription(text, extension);
        });
        const int queryTokens = highlighter.queryTokenCount(text, extension);
        check(queryTokens > 0, QStringLiteral("Tree-sitter query works for ") + name, [&] {
            return tokenCount(queryTokens) + u' ' + highlighter.highlightQueryError(extension).value_or(QString());
        });
    }
}

// Opens one session more than may be kept and counts what is left. It works on the shared
// highlighter, so it also drops sessions that other code has open there.
void SelfTestRunner::testParseTreePruning()
{
    TreeSitterHighlighter& highlighter = TreeSitterHighlighter::shared();
    const auto forgetSessions = [&] {
        for (const QString& session : highlighter.sessionOrderForTesting())
            highlighter.clearSession(session);
    };
    // Sessions left by earlier tests, such as the incremental one in testTreeSitter, would
    // otherwise be part of the count.
    forgetSessions();
    // The tokens are discarded; the calls are made for the parse tree each named session leaves
    // behind. The names must differ, or the calls would share one session.
    for (const char* session : {"prune-a", "prune-b", "prune-c"})
        (void)highlighter.highlight(QStringLiteral("let value = 1\n"), QStringLiteral("swift"), QString::fromLatin1(session),
                                    tokenLimit);
    // With the bound working, the third session pushes the count back to 2 or less; if nothing
    // were dropped it would be 3 and the check would fail.
    const qsizetype kept = highlighter.sessionCountForTesting();
    check(kept < 3, QStringLiteral("Background tabs keep at most two parse trees"),
          [&] { return QStringLiteral("count=%1").arg(highlighter.sessionCountForTesting()); });
    // Leaves none of the test's sessions in the shared highlighter for whatever runs next.
    forgetSessions();
}
