// Typing into a C++ file of 5,000 lines with the C++ server of the registry
// running (diagnostics underlined, semantic colours painted) and without it:
// the time of each keystroke through the editor's whole edit dispatch up to the
// repaint, the two editors typing in turn in one session, and how long the editor takes to paint a diagnostics answer once the
// server's message has been read. Keystrokes come 40 ms apart, so the server's
// answers arrive and are painted between them, as when a person types.

#include <tests/support/FakeEditorHost.h>

#include <Korvex/Documents/Document.h>
#include <Korvex/Editor/EditorFileWatchFeature.h>
#include <Korvex/Editor/Language/EditorLanguageFeature.h>
#include <Korvex/Editor/EditorOverlayLayer.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/EditorFeatureTable/EditorFeatureTable.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Language/LSPServerRegistry.h>
#include <Korvex/Language/LanguageServerClient.h>

#include <bench/support/SampleStatistics.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <functional>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void pump(double milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

bool waitFor(const std::function<bool()>& done, double seconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < seconds * 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// 5,000 lines of ordinary C++: 250 small classes with members and functions,
// and one undeclared name so that the server has something to report.
QByteArray fiveThousandLines()
{
    QByteArray text = "#include <vector>\n#include <string>\n\n";
    int lines = 3;
    for (int i = 0; lines < 4990; ++i) {
        const QByteArray n = QByteArray::number(i);
        text += "struct Item" + n + " {\n"
                "    int value = " + n + ";\n"
                "    std::string name;\n"
                "    std::vector<int> parts;\n"
                "    int total() const {\n"
                "        int sum = value;\n"
                "        for (int part : parts)\n"
                "            sum += part;\n"
                "        return sum;\n"
                "    }\n"
                "};\n"
                "\n"
                "int useItem" + n + "(const Item" + n + "& item) {\n"
                "    if (item.name.empty())\n"
                "        return item.total();\n"
                "    return item.total() + static_cast<int>(item.name.size());\n"
                "}\n"
                "\n"
                "static_assert(sizeof(Item" + n + ") > 0);\n"
                "\n";
        lines += 20;
    }
    text += "int main() {\n    return undeclaredName;\n}\n";
    return text;
}

// One editor typing into the file, with or without its server.
struct Typist {
    FakeEditorHost host;
    EditorViewController editor{host};
    EditorTextView* view = nullptr;
    std::vector<double> keystrokes;
    std::vector<double> paints;
};

// What one session measured of both editors.
struct Session {
    std::vector<double> without, with, paints;
    qsizetype lines = 0, diagnostics = 0, semanticTokens = 0;
    QString error;
};

// Both editors type into copies of the file in one session, a key into one
// and then into the other at every beat: the load of a shared machine, which
// swung the ratio of two runs one after the other by a tenth either way, falls
// on both alike.
Session typeIntoTheFile()
{
    Session session;
    if (!LSPServerRegistry::executable(QStringLiteral("clangd"))) {
        session.error = QStringLiteral("clangd is not installed");
        return session;
    }
    QTemporaryDir withFolder, withoutFolder;
    for (QTemporaryDir* folder : {&withFolder, &withoutFolder}) {
        const QString source = folder->filePath(QStringLiteral("main.cpp"));
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly) || file.write(fiveThousandLines()) < 0) {
            session.error = QStringLiteral("cannot write the source file");
            return session;
        }
        QFile commands(folder->filePath(QStringLiteral("compile_commands.json")));
        if (commands.open(QIODevice::WriteOnly)) {
            commands.write(QJsonDocument(QJsonArray{QJsonObject{{QStringLiteral("directory"), folder->path()},
                                                                {QStringLiteral("file"), source},
                                                                {QStringLiteral("command"), QStringLiteral("c++ -std=c++17 -c main.cpp")}}})
                               .toJson());
        }
    }
    const QUrl withURL = QUrl::fromLocalFile(withFolder.filePath(QStringLiteral("main.cpp")));
    EditorLanguageFeature::failedLanguages().clear();
    EditorLanguageFeature::clientFactory() = [withURL](const QUrl& url, const Platform::TextRope& text) {
        return url == withURL ? LanguageServerClient::create(url, text) : nullptr;
    };

    Typist with, without;
    const QUrl withoutURL = QUrl::fromLocalFile(withoutFolder.filePath(QStringLiteral("main.cpp")));
    for (auto [typist, url] : {std::pair{&with, withURL}, std::pair{&without, withoutURL}}) {
        EditorFeatureTable::install(typist->editor);
        EditorFeatures::of<EditorFileWatchFeature>(typist->editor).applicationIsActive = [] { return true; };
        EditorRootView* root = typist->editor.view();
        root->resize(1200, 800);
        root->show();
        auto document = std::make_shared<Document>();
        if (!document->read(url).has_value()) {
            session.error = QStringLiteral("cannot read the source file");
            return session;
        }
        typist->editor.setDocument(document);
        typist->view = typist->editor.editorTextView();
    }
    EditorLanguageFeature& language = EditorFeatures::of<EditorLanguageFeature>(with.editor);
    if (!waitFor([&] { return language.isClientReady(); }, 30)
        || !waitFor([&] { return !language.lspDiagnostics().isEmpty() && !language.lspTokens.isEmpty(); }, 60)) {
        session.error = QStringLiteral("clangd gave no diagnostics or colours");
        return session;
    }
    // From the decoded answer to the underlines in the view, repaint included.
    auto client = language.lspClient();
    auto painted = client->onDiagnostics;
    client->onDiagnostics = [&with, painted](const QList<LSPDiagnostic>& diagnostics) {
        const Clock::time_point start = Clock::now();
        painted(diagnostics);
        with.view->repaint();
        with.paints.push_back(millisecondsSince(start));
    };
    pump(500);

    for (Typist* typist : {&with, &without}) {
        const qsizetype at = typist->view->textStorage()->text().indexOf(QStringLiteral("return sum;"));
        typist->view->setSelectedRange({at, 0});
    }
    for (int i = 0; i < 150; ++i) {
        // Which editor goes first alternates, so that neither always types
        // just after the other's paint.
        Typist* order[] = {i % 2 ? &without : &with, i % 2 ? &with : &without};
        for (Typist* typist : order) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            const Clock::time_point start = Clock::now();
            QApplication::sendEvent(typist->view, &press);
            typist->view->repaint();
            typist->keystrokes.push_back(millisecondsSince(start));
        }
        pump(40);
    }
    pump(3000);
    session.without = std::move(without.keystrokes);
    session.with = std::move(with.keystrokes);
    session.paints = std::move(with.paints);
    session.lines = with.view->textStorage()->lineCount();
    session.diagnostics = language.allDiagnostics().size();
    session.semanticTokens = language.lspTokens.size();
    for (Typist* typist : {&with, &without})
        typist->editor.view()->hide();
    return session;
}

// The session runs once, for whichever of the two benchmarks comes first.
const Session& typingSession()
{
    static const Session session = typeIntoTheFile();
    return session;
}

void report(benchmark::State& state, bool withServer)
{
    const Session& session = typingSession();
    if (!session.error.isEmpty()) {
        state.SkipWithError(qPrintable(session.error));
        return;
    }
    const std::vector<double>& keystrokes = withServer ? session.with : session.without;
    std::vector<double> sorted = keystrokes;
    std::sort(sorted.begin(), sorted.end());
    for (auto _ : state)
        state.SetIterationTime(sorted.empty() ? 0 : sorted[sorted.size() / 2] / 1000);
    reportSampleStatistics(state, keystrokes);
    state.counters["lines"] = double(session.lines);
    if (!withServer)
        return;
    state.counters["diagnostics"] = double(session.diagnostics);
    state.counters["semantic_tokens"] = double(session.semanticTokens);
    if (!session.paints.empty()) {
        std::vector<double> paints = session.paints;
        std::sort(paints.begin(), paints.end());
        state.counters["diagnostics_answers"] = double(paints.size());
        state.counters["diagnostics_paint_median_ms"] = paints[paints.size() / 2];
        state.counters["diagnostics_paint_worst_ms"] = paints.back();
    }
}

void BM_TypingWithTheCppServer(benchmark::State& state)
{
    report(state, true);
}
void BM_TypingWithoutAServer(benchmark::State& state)
{
    report(state, false);
}
BENCHMARK(BM_TypingWithoutAServer)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypingWithTheCppServer)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
