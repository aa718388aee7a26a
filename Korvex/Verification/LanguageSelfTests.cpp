// Self-tests of the language services that need no server: the diagnostics
// context of Swift files, the compiler diagnostics parser and workspace edits.
#include "SelfTestRunner.h"

#include "RunnerOutput.h"

#include <Korvex/Language/LSPServerRegistry.h>
#include <Korvex/Language/SwiftCompilerDiagnostics.h>
#include <Korvex/Language/WorkspaceEditApplier.h>
#include <Platform/Foundation/AtomicFile.h>

#include <QCoreApplication>
#include <QDir>

// Exercises three language services with input small enough to check by hand: folders built on
// disk for the diagnostics context, a fixed compiler output for the parser, and two edits of a
// two-line source. Each test builds its own input, compares the service's answer with a known one
// and hands the outcome to check() under the name of the expectation.
void SelfTestRunner::testDiagnosticsContext()
{
    // The process id in the name keeps two runs at the same time from building in, or removing,
    // each other's folder.
    const QString scratch = QDir(QDir::tempPath()).filePath(
        QStringLiteral("korvex-diagcontext-%1").arg(QCoreApplication::applicationPid()));
    const QDir folder(scratch);
    // File.swift is not written, so the answer has to come from the address and the folders around
    // it.
    const auto fileIn = [&](const QString& subfolder) {
        return QUrl::fromLocalFile(folder.filePath(subfolder + QStringLiteral("/File.swift")));
    };

    QDir().mkpath(folder.filePath(QStringLiteral("Standalone")));
    check(hasSwiftDiagnosticsContext(fileIn(QStringLiteral("Standalone"))),
          QStringLiteral("Standalone Swift files use diagnostics"));

    QDir().mkpath(folder.filePath(QStringLiteral("Project/App.xcodeproj")));
    check(!hasSwiftDiagnosticsContext(fileIn(QStringLiteral("Project"))),
          QStringLiteral("Bare Xcode projects suppress false diagnostics"));

    QDir().mkpath(folder.filePath(QStringLiteral("Package")));
    (void)Platform::writeFileAtomically(folder.filePath(QStringLiteral("Package/Package.swift")),
                                        QByteArrayLiteral("// swift-tools-version:5.9\n"));
    check(hasSwiftDiagnosticsContext(fileIn(QStringLiteral("Package"))), QStringLiteral("SwiftPM packages use diagnostics"));

    QDir(scratch).removeRecursively();
}

void SelfTestRunner::testCompilerDiagnostics()
{
    // The two excerpt lines repeat the error text without a "<stdin>:line:column:" head, so the
    // expected count is 2 and not 3.
    const QString output = QStringLiteral(
        "<stdin>:1:18: error: cannot find 'unknownName' in scope\n"
        "1 | let value: Int = unknownName\n"
        "  |                  `- error: cannot find 'unknownName' in scope\n"
        "<stdin>:2:9: warning: variable 'x' was never used");
    const QString source = QStringLiteral("let value: Int = unknownName\nvar x = 1\n");
    const auto results = SwiftCompilerDiagnostics::parse(output, source);
    check(results.size() == 2, QStringLiteral("Compiler diagnostics parse errors and warnings"),
          [&] { return QStringLiteral("count=%1").arg(results.size()); });
    // The isEmpty() test comes first because first() must not be called on an empty list; a parse
    // without results then fails the check.
    check(!results.isEmpty() && results.first().severity == 1, QStringLiteral("Compiler error severity is preserved"));
    check(!results.isEmpty() && results.first().message == QStringLiteral("cannot find 'unknownName' in scope"),
          QStringLiteral("Compiler diagnostic message is preserved"));
    RunnerOutput::line(QStringLiteral("SKIP swiftc typecheck (external tools disabled)"));
}

void SelfTestRunner::testWorkspaceEdits()
{
    const QString source = QStringLiteral("let greeter = Greeter()\nprint(greeter.hello())\n");
    // Positions count from 0 and the end is exclusive: 4 to 11 covers the seven letters of
    // "greeter" in the first line, 6 to 13 those after "print(". The new word is one letter
    // shorter, so applying the first edit first would move the second from offset 30 to 29.
    const QList<LSPTextEdit> edits{{{0, 4}, {0, 11}, QStringLiteral("person")},
                                   {{1, 6}, {1, 13}, QStringLiteral("person")}};
    const std::optional<QString> result = WorkspaceEditApplier::apply(edits, source);
    check(result == QStringLiteral("let person = Greeter()\nprint(person.hello())\n"),
          QStringLiteral("Workspace edits apply in reverse order"),
          [&] { return result.value_or(QStringLiteral("nil")); });

    // Offset 8 lies inside "greeter", which starts at 4 and is 7 long.
    const Platform::TextRange word = WorkspaceEditApplier::wordRange(8, source);
    check(source.mid(word.location, word.length) == QStringLiteral("greeter"),
          QStringLiteral("Word range selects the symbol under the caret"));
}
