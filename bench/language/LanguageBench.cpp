// Typing into a C++ file of 5,000 lines with the C++ server of the registry
// running (diagnostics underlined, semantic colours painted) and without it:
// the time of each keystroke through the editor's whole edit dispatch up to the
// repaint, and how long the editor takes to paint a diagnostics answer once the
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

#include <chrono>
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

void typeIntoTheFile(benchmark::State& state, bool withServer)
{
    if (withServer && !LSPServerRegistry::executable(QStringLiteral("clangd"))) {
        state.SkipWithError("clangd is not installed");
        return;
    }
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("main.cpp"));
    QFile file(source);
    if (!file.open(QIODevice::WriteOnly) || file.write(fiveThousandLines()) < 0)
        state.SkipWithError("cannot write the source file");
    file.close();
    QFile commands(folder.filePath(QStringLiteral("compile_commands.json")));
    if (commands.open(QIODevice::WriteOnly)) {
        commands.write(QJsonDocument(QJsonArray{QJsonObject{{QStringLiteral("directory"), folder.path()},
                                                            {QStringLiteral("file"), source},
                                                            {QStringLiteral("command"), QStringLiteral("c++ -std=c++17 -c main.cpp")}}})
                           .toJson());
        commands.close();
    }
    EditorLanguageFeature::failedLanguages().clear();
    EditorLanguageFeature::clientFactory() = [withServer](const QUrl& url, const Platform::TextRope& text) {
        return withServer ? LanguageServerClient::create(url, text) : nullptr;
    };

    for (auto _ : state) {
        FakeEditorHost host;
        EditorViewController editor(host);
        EditorFeatures::install(editor);
        editor.fileWatching().applicationIsActive = [] { return true; };
        EditorRootView* root = editor.view();
        root->resize(1200, 800);
        root->show();
        auto document = std::make_shared<Document>();
        if (!document->read(QUrl::fromLocalFile(source)).has_value()) {
            state.SkipWithError("cannot read the source file");
            return;
        }
        editor.setDocument(document);
        EditorLanguageFeature& language = editor.language();
        EditorTextView* view = editor.editorTextView();
        std::vector<double> paints;
        if (withServer) {
            if (!waitFor([&] { return language.isClientReady(); }, 30)
                || !waitFor([&] { return !language.lspDiagnostics().isEmpty() && !language.lspTokens.isEmpty(); }, 60)) {
                state.SkipWithError("clangd gave no diagnostics or colours");
                return;
            }
            // From the decoded answer to the underlines in the view, repaint included.
            auto client = language.lspClient();
            auto painted = client->onDiagnostics;
            client->onDiagnostics = [&paints, painted, view](const QList<LSPDiagnostic>& diagnostics) {
                const Clock::time_point start = Clock::now();
                painted(diagnostics);
                view->repaint();
                paints.push_back(millisecondsSince(start));
            };
        } else {
            pump(500);
        }

        std::vector<double> keystrokes;
        const qsizetype at = view->textStorage()->text().indexOf(QStringLiteral("return sum;"));
        view->setSelectedRange({at, 0});
        for (int i = 0; i < 150; ++i) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
            const Clock::time_point start = Clock::now();
            QApplication::sendEvent(view, &press);
            view->repaint();
            keystrokes.push_back(millisecondsSince(start));
            pump(40);
        }
        pump(withServer ? 3000 : 500);
        reportSampleStatistics(state, keystrokes);
        state.counters["lines"] = double(view->textStorage()->lineCount());
        state.counters["diagnostics"] = double(language.allDiagnostics().size());
        state.counters["semantic_tokens"] = double(language.lspTokens.size());
        if (!paints.empty()) {
            std::sort(paints.begin(), paints.end());
            state.counters["diagnostics_answers"] = double(paints.size());
            state.counters["diagnostics_paint_median_ms"] = paints[paints.size() / 2];
            state.counters["diagnostics_paint_worst_ms"] = paints.back();
        }
        state.SetIterationTime(keystrokes.empty() ? 0 : keystrokes[keystrokes.size() / 2] / 1000);
        root->hide();
    }
}

void BM_TypingWithTheCppServer(benchmark::State& state)
{
    typeIntoTheFile(state, true);
}
void BM_TypingWithoutAServer(benchmark::State& state)
{
    typeIntoTheFile(state, false);
}
BENCHMARK(BM_TypingWithoutAServer)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypingWithTheCppServer)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
