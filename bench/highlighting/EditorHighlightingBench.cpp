// Keystroke to the window's repaint with highlighting on, beside the
// same editor with highlighting off, in a 200,000-line C++ file, a 1 MB JSON
// file, a 300 KB C file with every editor feature on (generated, without a
// language server; and the kernel's kernel/sched/core.c, macros and all, with
// its language server running), a 20 MB JSON file on one
// line and a 1 MB minified script on one line: median and worst of typing plus
// one paint, the interface thread's CPU time in those keystrokes (on a loaded
// machine the wall time's worst is mostly waiting for a processor), the longest turn of the interface thread (its CPU time) spent on
// what the background passes bring back between keystrokes, the CPU time of the whole process (every
// thread) per keystroke, how long the process stays busy after the last key
// and until when the editor's own delays after a change and the language
// server's answers kept work coming,
// and the time from showing the file to its first colours on screen, to its
// first tree-sitter colours and to its whole tree-sitter parse. Prints one table,
// each figure beside its goal.

#include <tests/support/FakeEditorHost.h>

#include <Korvex/Documents/Document.h>
#include <Korvex/Editor/EditorHighlightFeature.h>
#include <Korvex/Editor/Language/EditorLanguageFeature.h>
#include <Korvex/Editor/EditorOverlayLayer.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/EditorFeatureTable/EditorFeatureTable.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Language/LanguageServerClient.h>
#include <Platform/Foundation/Dispatch.h>
#include <Platform/Foundation/UserDefaults.h>

#include <bench/text/TextBenchSupport.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QProcess>
#include <QScopeGuard>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <ctime>
#include <functional>
#include <vector>

namespace {

using namespace TextBench;

const bool prefixSet = [] {
    if (qEnvironmentVariableIsEmpty("KORVEX_PREFIX"))
        qputenv("KORVEX_PREFIX", KORVEX_BUILD_PREFIX);
    return true;
}();

QString json(qsizetype units)
{
    QString text = QStringLiteral("[\n");
    for (int i = 0; text.size() < units; ++i)
        text += QStringLiteral("  {\"id\": %1, \"name\": \"item %1\", \"tags\": [\"a\", \"b\"], \"ok\": true, \"v\": %1.5},\n").arg(i);
    text += QStringLiteral("  null\n]\n");
    return text;
}

double cpuMilliseconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}
// CPU time of every thread of the process, in milliseconds.
double processCpuMilliseconds() { return cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID); }


// $KORVEX_BENCH_SLOW_KEY_MS: each keystroke at least this slow, and each turn of
// the loop between keys that takes this much CPU, is printed with its span on the
// monotonic clock, which `perf record -k CLOCK_MONOTONIC` shares, so that
// `perf script --time` can show what ran in it.
const double slowKeyMilliseconds = qEnvironmentVariableIntValue("KORVEX_BENCH_SLOW_KEY_MS");

// Lets the event loop run for `ms` as an idle application does, sleeping
// until something happens (a spinning loop would count as CPU of the editor).
// Returns the interface thread's CPU time of each turn of the loop.
// Busy after the last key is read in ticks of 10 ms, summed into slices of 100 ms;
// a slice is busy above 2 ms of CPU, 2 % of a core, and above twice the
// busiest slice of the same editor at rest, read the same way for a second
// after the watch (the ticks themselves and a loaded machine's noise cost up
// to 1.5 ms in a slice; the typing comparison with the peer judges both
// editors so).
constexpr int busyWatchMs = 2'500;
constexpr int busyRestMs = 1'000;
constexpr int busyTickMs = 10;
constexpr int busySliceMs = 100;
constexpr double busyAboveMs = 2.0;
// Bursts of keys, each followed by the watch, in the cases with a goal.
constexpr int busyBursts = 5;

std::vector<double> idleFor(int ms)
{
    std::vector<double> turns;
    QTimer wake;
    wake.setSingleShot(true);
    // A coarse timer may fire a little early; waiting for more events after it
    // did waited for the caret's next blink instead, so a 40 ms pause took 200.
    wake.setTimerType(Qt::PreciseTimer);
    const auto start = Clock::now();
    for (double elapsed = 0; elapsed < ms; elapsed = millisecondsSince(start)) {
        wake.start(int(std::ceil(ms - elapsed)));
        const double before = cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
        const double monotonicStart = cpuMilliseconds(CLOCK_MONOTONIC);
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        turns.push_back(cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID) - before);
        if (slowKeyMilliseconds > 0 && turns.back() >= slowKeyMilliseconds)
            std::fprintf(stderr, "slow turn: %.1f ms of CPU, monotonic %.6f to %.6f s\n", turns.back(),
                         monotonicStart / 1e3, cpuMilliseconds(CLOCK_MONOTONIC) / 1e3);
    }
    return turns;
}

// The process's CPU time in each slice of `ms` from `from`, when it stood at
// `cpuAtFrom`, the events running meanwhile; `onTick` sees every tick with the
// milliseconds since `from`, the CPU time then and the turns of the loop in it.
std::vector<double> cpuSlices(Clock::time_point from, double cpuAtFrom, int ms,
                              const std::function<void(int, double, const std::vector<double>&)>& onTick = {})
{
    std::vector<double> slices;
    double sliceStart = cpuAtFrom;
    for (int tickMs = busyTickMs; tickMs <= ms; tickMs += busyTickMs) {
        std::vector<double> turns;
        if (const double remaining = tickMs - millisecondsSince(from); remaining > 0)
            turns = idleFor(int(std::ceil(remaining)));
        const double now = processCpuMilliseconds();
        if (onTick)
            onTick(tickMs, now, turns);
        if (tickMs % busySliceMs == 0) {
            slices.push_back(now - sliceStart);
            sliceStart = now;
        }
    }
    return slices;
}

// A C file like a scheduler source: comments, macros, structs, functions with
// nested blocks, about `units` UTF-16 units, with a few hundred declared names
// as such a file has, and top-level macro uses the C grammar cannot place (as
// the kernel's own file has: they make the grammar's tree one error node). $KORVEX_BENCH_C_FILE names a real file to use instead
// (the kernel's kernel/sched/core.c is the one the figures were first taken on).
QString cSource(qsizetype units)
{
    if (const QString path = qEnvironmentVariable("KORVEX_BENCH_C_FILE"); !path.isEmpty()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            return QString::fromUtf8(file.readAll());
        qFatal("cannot read %s", qPrintable(path));
    }
    QString text = QStringLiteral("// SPDX-License-Identifier: GPL-2.0-only\n#include <linux/sched.h>\n#include \"sched.h\"\n\n");
    for (int i = 0; text.size() < units; ++i)
        text += QStringLiteral(
            "/*\n * update_load_%1 - account for the load of one entity\n * @rq: the run queue, locked\n */\n"
            "#define LOAD_SHIFT_%1 (SCHED_FIXEDPOINT_SHIFT + %1)\n"
            "struct load_%1 {\n\tunsigned long weight;\n\tu32 inv_weight; /* cached */\n\tstruct list_head node;\n};\n\n"
            "static inline int update_load_%1(struct rq *rq, struct task_struct *p, int flags)\n{\n"
            "\tstruct load_%1 *lw = &p->se.load;\n\tint ret = 0;\n\n"
            "\tif (unlikely(!rq || flags & ENQUEUE_WAKEUP)) {\n\t\tret = -EINVAL;\n\t\tgoto out;\n\t}\n"
            "\tfor (int i = 0; i < NR_CPUS; i++)\n\t\tlw->weight += scale_load_down(rq->cpu_capacity[i] >> %1);\n"
            "\tpr_debug(\"load %lu on cpu %d\\n\", lw->weight, cpu_of(rq));\nout:\n\treturn ret;\n}\n\n"
            "static DEFINE_PER_CPU(struct load_%1, load_%1) __aligned(64);\nSCHED_WARN_ON(load_%1)\n\n").arg(i % 300);
    return text;
}

// The kernel's kernel/sched/core.c, read from the linux-source package's
// tarball ($KORVEX_BENCH_C_FILE names another file of that shape instead), or
// empty when neither is there.
QString kernelCoreSource()
{
    if (const QString path = qEnvironmentVariable("KORVEX_BENCH_C_FILE"); !path.isEmpty()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            return QString::fromUtf8(file.readAll());
        qFatal("cannot read %s", qPrintable(path));
    }
    QStringList tarballs = QDir(QStringLiteral("/usr/src")).entryList({QStringLiteral("linux-source-*.tar.xz")}, QDir::Files, QDir::Name);
    if (tarballs.isEmpty())
        return {};
    QProcess tar;
    tar.start(QStringLiteral("tar"), {QStringLiteral("-xJOf"), QStringLiteral("/usr/src/") + tarballs.last(),
                                      QStringLiteral("--wildcards"), QStringLiteral("*/kernel/sched/core.c")});
    if (!tar.waitForFinished(120'000) || tar.exitCode() != 0)
        return {};
    return QString::fromUtf8(tar.readAllStandardOutput());
}

// Minified script on one line: every token next to the next.
QString minifiedLine(qsizetype units)
{
    QString text;
    for (int i = 0; text.size() < units; ++i)
        text += QStringLiteral("function f%1(a,b){var c=a+b*%1;if(c>10){return \"s%1\"+c}else{return[a,b,{k:%1}]}};").arg(i);
    return text;
}

// JSON on one line, as an export or a minified data file comes.
QString jsonLine(qsizetype units)
{
    QString text = QStringLiteral("[");
    for (int i = 0; text.size() < units; ++i)
        text += QStringLiteral("{\"id\":%1,\"name\":\"item %1\",\"tags\":[\"a\",\"b\"],\"ok\":true,\"v\":%1.5},").arg(i);
    text += QStringLiteral("null]");
    return text;
}

struct Row {
    std::string name;
    double median = 0, p99 = 0, worst = 0, turn = 0, coloured = -1, treeSitterColoured = -1, parsed = -1;
    double cpuMedian = -1, cpuP99 = -1, cpuWorst = -1, busyAfter = -1;
    // The end of the 100 ms slice in which the last of the work the editor
    // schedules after a change ran (its delays: the minimap, the outline,
    // hints, the text and the colours asked of the server) or the server's
    // last answer came: the process cannot be idle before it.
    double scheduledUntil = -1;
    // The CPU time of the busy slices from 300 ms on: what that work cost.
    double lateBusyCpu = -1;
    // The busiest slice of the edited editor at rest, and why busy after the
    // last key could not be read (empty when it was).
    double restNoise = -1;
    std::string unmeasured;
    // Busy after the last key of each burst that could be read, and the bursts typed.
    std::vector<double> busyReadings;
    int busyBursts = 1;
    // The interface thread's CPU time in the keystroke itself: the worst wall
    // time above it is time spent waiting for a processor.
    double keyCpuP99 = -1, keyCpuWorst = -1;
    std::string goal;
};
std::vector<Row>& table()
{
    static std::vector<Row> rows;
    return rows;
}

double percentile(std::vector<double> samples, double p)
{
    std::sort(samples.begin(), samples.end());
    return samples.empty() ? 0 : samples[std::min(samples.size() - 1, size_t(double(samples.size()) * p))];
}

enum class Source { cpp, json, c, kernelC, jsonOneLine, minified };

// Each text is made once, on first use.
const QString& sourceText(Source which)
{
    static std::map<Source, QString> made;
    auto it = made.find(which);
    if (it == made.end()) {
        QString text;
        switch (which) {
        case Source::cpp: text = generatedSource(200'000); break;
        case Source::json: text = json(1'000'000); break;
        case Source::c: text = cSource(300'000); break;
        case Source::kernelC: text = kernelCoreSource(); break;
        case Source::jsonOneLine: text = jsonLine(20'000'000); break;
        case Source::minified: text = minifiedLine(1'000'000); break;
        }
        it = made.emplace(which, std::move(text)).first;
    }
    return it->second;
}

struct Case {
    std::string name;
    Source source = Source::cpp;
    QString fileName;
    bool highlighting = true;
    int keys = 150;
    // The pause after each key: a fast typist's, or a slow one's that lets
    // every background pass run between keys.
    int pauseMs = 40;
    bool everyFeature = false;
    std::string goal;
    // The file is written where the editor opens it, and the keys start once
    // its language server has answered; without one the case is skipped.
    bool languageServer = false;
};

void run(benchmark::State& state, const Case& c)
{
    QTemporaryDir folder;
    Platform::UserDefaults::setStandardFileOverride(folder.filePath(QStringLiteral("settings.json")));
    auto& defaults = Platform::UserDefaults::standard();
    defaults.set(QStringLiteral("HighlightingEnabled"), c.highlighting);
    if (c.everyFeature) {
        for (const char* key : {"ShowLineNumbers", "ShowInvisibles", "ShowMinimap", "ShowStatusBar", "AutoIndent"})
            defaults.set(QString::fromLatin1(key), true);
    }
    const QString& text = sourceText(c.source);
    if (text.isEmpty()) {
        state.SkipWithError("no kernel sources: install linux-source or set KORVEX_BENCH_C_FILE");
        return;
    }
    // A case without a language server starts none: the C and C++ files would
    // otherwise have clangd attached, its answers landing among the keys.
    const EditorLanguageFeature::ClientFactory startsServers = EditorLanguageFeature::clientFactory();
    const auto restoreServers = qScopeGuard([&] { EditorLanguageFeature::clientFactory() = startsServers; });
    if (!c.languageServer)
        EditorLanguageFeature::clientFactory() = [](const QUrl&, const Platform::TextRope&) {
            return std::shared_ptr<LanguageServerClient>();
        };
    if (c.languageServer) {
        EditorLanguageFeature::failedLanguages().clear();
        QFile file(folder.filePath(c.fileName));
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0) {
            state.SkipWithError("cannot write the source file");
            return;
        }
    }
    // The caret's blink is what the editor does at rest: busy after the last
    // key leaves it out (it did not count towards the keys either, as every key
    // restarts it).
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    Row row;
    row.name = c.name;
    row.goal = c.goal;
    for (auto _ : state) {
        FakeEditorHost host;
        EditorViewController editor(host);
        EditorFeatureTable::install(editor);
        EditorRootView* root = editor.view();
        root->resize(1000, 800);
        root->show();
        QApplication::processEvents();
        auto document = std::make_shared<Document>();
        document->setContent(text);
        document->fileURL = QUrl::fromLocalFile(folder.filePath(c.fileName));

        const auto opened = Clock::now();
        editor.setDocument(document);
        if (c.highlighting) {
            // First colours on screen: the regular-expression layer over the visible range.
            while (millisecondsSince(opened) < 20'000 && EditorFeatures::of<EditorHighlightFeature>(editor).syntaxPassesPaintedForTesting() == 0)
                QApplication::processEvents(QEventLoop::AllEvents, 1);
            row.coloured = millisecondsSince(opened);
            if (text.size() <= 1'500'000) {
                while (millisecondsSince(opened) < 20'000
                       && editor.editorTextView()->layoutManager().overlays(EditorOverlayLayer::treeSitter).empty())
                    QApplication::processEvents(QEventLoop::AllEvents, 1);
                row.treeSitterColoured = millisecondsSince(opened);
                while (millisecondsSince(opened) < 20'000 && (EditorFeatures::of<EditorHighlightFeature>(editor).isTreeSitterParsing() || EditorFeatures::of<EditorHighlightFeature>(editor).treeSitterTokens().empty()))
                    QApplication::processEvents(QEventLoop::AllEvents, 1);
                row.parsed = millisecondsSince(opened);
            }
        }
        if (c.languageServer) {
            const auto asked = Clock::now();
            while (millisecondsSince(asked) < 60'000 && !EditorFeatures::of<EditorLanguageFeature>(editor).isClientReady())
                QApplication::processEvents(QEventLoop::AllEvents, 20);
            if (!EditorFeatures::of<EditorLanguageFeature>(editor).isClientReady()) {
                state.SkipWithError("the language server did not start");
                return;
            }
            // Its first answers (diagnostics, colours) are painted before the keys.
            while (millisecondsSince(asked) < 60'000 && EditorFeatures::of<EditorLanguageFeature>(editor).lspTokens.isEmpty())
                QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        // Whatever opening left to do is done before the keys are counted.
        idleFor(1'000);
        // The server's diagnostics come unasked, after each rebuild of the file:
        // the time of the last one is noted on its way to the editor.
        Clock::time_point lastDiagnostics{};
        if (const std::shared_ptr<LanguageServerClient>& client = EditorFeatures::of<EditorLanguageFeature>(editor).lspClient(); client && client->onDiagnostics) {
            client->onDiagnostics = [&lastDiagnostics, deliver = client->onDiagnostics](const QList<LSPDiagnostic>& diagnostics) {
                lastDiagnostics = Clock::now();
                deliver(diagnostics);
            };
        }

        EditorTextView* view = editor.editorTextView();
        QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
        const auto* storage = view->textStorage().get();
        const int passesBeforeMove = EditorFeatures::of<EditorHighlightFeature>(editor).syntaxPassesPaintedForTesting();
        view->setSelectedRange({storage->lineCount() > 1 ? storage->lineStart(storage->lineCount() / 2) + 4 : storage->length() / 2, 0});
        view->setFocus();
        // The caret's new place is on screen before the first key, as it is for
        // a user who clicked there: the keys measure typing, not the move.
        view->render(&image);
        // A long text is coloured only around what is shown: the keys start in
        // the colours of the new place, as they do for a user who looked first.
        if (c.highlighting && text.size() > 400'000) {
            const auto moved = Clock::now();
            while (millisecondsSince(moved) < 20'000 && EditorFeatures::of<EditorHighlightFeature>(editor).syntaxPassesPaintedForTesting() == passesBeforeMove)
                QApplication::processEvents(QEventLoop::AllEvents, 1);
            if (EditorFeatures::of<EditorHighlightFeature>(editor).syntaxPassesPaintedForTesting() == passesBeforeMove) {
                state.SkipWithError("the new place was never coloured");
                return;
            }
        }
        idleFor(200);
        std::vector<double> samples, turns, cpu, keyCpu;
        // Busy after the last key is read after each of several bursts of
        // keys: one reading swings by a slice or more with the timers' phase
        // and the machine's load, so the figure is the median of the readings
        // taken, printed with their spread.
        std::vector<double> busyReadings, scheduledReadings, lateReadings, restReadings;
        const int bursts = c.goal.empty() ? 1 : busyBursts;
        for (int burst = 0; burst < bursts; ++burst) {
            Clock::time_point lastKey;
            double lastKeyCpu = 0;
            for (int i = 0; i < c.keys; ++i) {
                const double cpuStart = processCpuMilliseconds();
                const double threadCpuStart = cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID);
                const double monotonicStart = cpuMilliseconds(CLOCK_MONOTONIC);
                const auto start = Clock::now();
                QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
                QApplication::sendEvent(view, &press);
                // The window paints what the key made dirty, as it does on screen
                // (the status bar too, and no more of the view than changed).
                QCoreApplication::sendPostedEvents(root->window(), QEvent::UpdateRequest);
                samples.push_back(millisecondsSince(start));
                keyCpu.push_back(cpuMilliseconds(CLOCK_THREAD_CPUTIME_ID) - threadCpuStart);
                if (slowKeyMilliseconds > 0 && samples.back() >= slowKeyMilliseconds)
                    std::fprintf(stderr, "slow key %d: %.1f ms (%.1f ms of CPU), monotonic %.6f to %.6f s\n", i,
                                 samples.back(), keyCpu.back(), monotonicStart / 1e3, cpuMilliseconds(CLOCK_MONOTONIC) / 1e3);
                if (i + 1 == c.keys) {
                    lastKey = start;
                    lastKeyCpu = cpuStart;
                    break;
                }
                // A typist's pause: whatever the background passes bring back runs now.
                const std::vector<double> pauseTurns = idleFor(c.pauseMs);
                turns.insert(turns.end(), pauseTurns.begin(), pauseTurns.end());
                cpu.push_back(processCpuMilliseconds() - cpuStart);
            }
            // Busy after the last key: from the key itself to the end of its last
            // busy 100 ms, watched for 2.5 s, long enough for the work scheduled
            // after a pause in typing and the language server's answers. The last
            // key's own pause is the start of that watch.
            int lastWaitingTick = -1, lastDelayedTick = -1;
            const std::vector<double> slices = cpuSlices(lastKey, lastKeyCpu, busyWatchMs,
                                                         [&](int tickMs, double now, const std::vector<double>& tickTurns) {
                const std::shared_ptr<LanguageServerClient>& client = EditorFeatures::of<EditorLanguageFeature>(editor).lspClient();
                if (Platform::Dispatch::delayedWorkItemCount() > 0)
                    lastDelayedTick = tickMs;
                if (Platform::Dispatch::delayedWorkItemCount() > 0
                    || (client && client->awaitsAnswersForTesting()))
                    lastWaitingTick = tickMs;
                if (tickMs <= c.pauseMs)
                    turns.insert(turns.end(), tickTurns.begin(), tickTurns.end());
                if (cpu.size() < samples.size() && tickMs >= c.pauseMs)
                    cpu.push_back(now - lastKeyCpu);
            });
            // The edited editor at rest: its own noise is no work after the keys.
            const std::vector<double> resting = cpuSlices(Clock::now(), processCpuMilliseconds(), busyRestMs);
            const double restNoise = *std::max_element(resting.begin(), resting.end());
            const double busyAbove = std::max(busyAboveMs, 2 * restNoise);
            double lastBusy = 0, lateBusyCpu = 0;
            for (std::size_t slice = 0; slice < slices.size(); ++slice) {
                if (slices[slice] > busyAbove) {
                    lastBusy = double(slice + 1) * busySliceMs;
                    if (slice * busySliceMs >= 300)
                        lateBusyCpu += slices[slice];
                }
            }
            // Still waiting at the tick `lastWaitingTick`: the work began in the tick
            // after it, and ran on into the next slice when that tick ends on a
            // slice's edge (as the delays of 0.4 s do: the work starts at the edge).
            const auto sliceEnd = [](double ms) { return std::ceil(ms / busySliceMs) * busySliceMs; };
            double scheduledUntil = lastWaitingTick < 0 ? 0 : sliceEnd(lastWaitingTick + busyTickMs + 1);
            if (const double diagnosticsMs = std::chrono::duration<double, std::milli>(lastDiagnostics - lastKey).count();
                diagnosticsMs > 0 && diagnosticsMs <= busyWatchMs)
                scheduledUntil = std::max(scheduledUntil, sliceEnd(diagnosticsMs + 1));
            // A reading that cannot be right is not a figure: the editor's own
            // delayed work (a minimap picture, an outline of the whole text) costs
            // more than a busy slice's threshold, so its slice must read busy; a
            // rest as busy as work hides the work; and work still coming when the
            // watch ended has no end to read. On a loaded machine all three
            // happened, and busy after the last key then read 0 ms.
            const double ownWorkUntil = lastDelayedTick < 0 ? 0 : sliceEnd(lastDelayedTick + busyTickMs + 1);
            std::string unmeasured;
            if (restNoise > busyAboveMs)
                unmeasured = "the editor at rest was busy (" + std::to_string(int(restNoise)) + " ms a slice)";
            else if (lastBusy < ownWorkUntil)
                unmeasured = "the work of the editor's delays, until " + std::to_string(int(ownWorkUntil)) + " ms, read as idle";
            else if (scheduledUntil >= busyWatchMs)
                unmeasured = "work was still coming when the watch ended";
            restReadings.push_back(restNoise);
            scheduledReadings.push_back(scheduledUntil);
            if (unmeasured.empty()) {
                busyReadings.push_back(lastBusy);
                lateReadings.push_back(lateBusyCpu);
            } else {
                row.unmeasured = unmeasured;
            }
            if (qEnvironmentVariableIsSet("KORVEX_BENCH_PRINT_SLICES")) {
                std::fprintf(stderr, "%s: CPU ms per 100 ms after the last key:", c.name.c_str());
                for (double slice : slices)
                    std::fprintf(stderr, " %.1f", slice);
                std::fprintf(stderr, "; busy above %.1f; scheduled work until %.0f ms, the editor's own until %.0f ms%s%s\n",
                             busyAbove, scheduledUntil, ownWorkUntil, unmeasured.empty() ? "" : "; not measured: ",
                             unmeasured.c_str());
            }
        }
        row.median = percentile(samples, 0.5);
        row.p99 = percentile(samples, 0.99);
        row.worst = percentile(samples, 1.0);
        row.turn = percentile(turns, 1.0);
        row.keyCpuP99 = percentile(keyCpu, 0.99);
        row.keyCpuWorst = percentile(keyCpu, 1.0);
        row.cpuMedian = percentile(cpu, 0.5);
        row.cpuP99 = percentile(cpu, 0.99);
        row.cpuWorst = percentile(cpu, 1.0);
        row.restNoise = percentile(restReadings, 0.5);
        row.scheduledUntil = percentile(scheduledReadings, 0.5);
        row.busyReadings = busyReadings;
        row.busyBursts = bursts;
        // The figure stands where most bursts gave a reading: a median of one
        // or two readings out of five is the timer slice the rows flipped on.
        if (2 * busyReadings.size() > size_t(bursts)) {
            row.busyAfter = percentile(busyReadings, 0.5);
            row.lateBusyCpu = percentile(lateReadings, 0.5);
            row.unmeasured.clear();
        } else {
            row.unmeasured = "not measured: " + std::to_string(busyReadings.size()) + " of " + std::to_string(bursts)
                + " bursts read (" + row.unmeasured + ")";
        }
    }
    state.counters["median_ms"] = row.median;
    state.counters["p99_ms"] = row.p99;
    state.counters["worst_ms"] = row.worst;
    state.counters["longest_turn_ms"] = row.turn;
    state.counters["cpu_per_key_ms"] = row.cpuMedian;
    state.counters["cpu_per_key_p99_ms"] = row.cpuP99;
    state.counters["key_cpu_worst_ms"] = row.keyCpuWorst;
    state.counters["busy_after_ms"] = row.busyAfter;
    state.counters["scheduled_until_ms"] = row.scheduledUntil;
    state.counters["busy_after_measured"] = row.unmeasured.empty() ? 1 : 0;
    state.counters["busy_after_readings"] = double(row.busyReadings.size());
    state.counters["busy_after_bursts"] = double(row.busyBursts);
    if (!row.busyReadings.empty()) {
        state.counters["busy_after_lowest_ms"] = percentile(row.busyReadings, 0.0);
        state.counters["busy_after_highest_ms"] = percentile(row.busyReadings, 1.0);
    }
    state.counters["rest_noise_ms"] = row.restNoise;
    state.counters["late_busy_cpu_ms"] = row.lateBusyCpu;
    table().push_back(row);
}

void printTable(benchmark::State& state)
{
    for (auto _ : state) {
    }
    const auto cell = [](double value) { return value < 0 ? QByteArray("-") : QByteArray::number(value, 'f', 1); };
    // The median of the readings, with their lowest and highest where there were several.
    const auto busyCell = [&cell](const Row& row) {
        if (row.busyReadings.size() < 2)
            return cell(row.busyAfter);
        return QByteArray::number(row.busyAfter, 'f', 0) + " (" + QByteArray::number(percentile(row.busyReadings, 0.0), 'f', 0)
            + ".." + QByteArray::number(percentile(row.busyReadings, 1.0), 'f', 0) + ")";
    };
    std::printf("\n%-40s %8s %8s %8s %8s %8s %8s %9s %9s %9s %14s %9s %9s %9s %9s %10s  %s\n", "case", "median", "p99", "worst",
                "key cpu", "key cpu", "longest", "cpu/key", "cpu p99", "cpu max", "busy", "scheduled", "late cpu", "coloured",
                "t-s first", "t-s parsed", "goal");
    std::printf("%-40s %8s %8s %8s %8s %8s %8s %9s %9s %9s %14s %9s %9s %9s %9s %10s\n", "", "ms", "ms", "ms", "p99 ms", "max ms",
                "turn cpu", "ms", "ms", "ms", "after ms med", "until ms", "ms", "ms", "ms", "ms");
    for (const Row& row : table())
        std::printf("%-40s %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f %9s %9s %9s %14s %9s %9s %9s %9s %10s  %s\n", row.name.c_str(),
                    row.median, row.p99, row.worst, row.keyCpuP99, row.keyCpuWorst, row.turn,
                    cell(row.cpuMedian).constData(), cell(row.cpuP99).constData(), cell(row.cpuWorst).constData(),
                    row.unmeasured.empty() ? busyCell(row).constData() : "-", cell(row.scheduledUntil).constData(),
                    cell(row.lateBusyCpu).constData(), cell(row.coloured).constData(),
                    cell(row.treeSitterColoured).constData(), cell(row.parsed).constData(),
                    (row.goal + (row.unmeasured.empty() || row.goal.empty() ? "" : "; busy after " + row.unmeasured)).c_str());
}

const bool registered = [] {
    const std::string cpuGoal = "CPU/key < 5 ms, p99 < 16 ms, quiet <= 500 ms after the last key";
    const Case cases[] = {
        {"C++ 200,000 lines, highlighting off", Source::cpp, "big.cpp", false, 150, 40, false, ""},
        {"C++ 200,000 lines, highlighting on", Source::cpp, "big.cpp", true, 150, 40, false, ""},
        {"JSON 1 MB, highlighting off", Source::json, "big.json", false, 150, 40, false, ""},
        {"JSON 1 MB, highlighting on", Source::json, "big.json", true, 150, 40, false, ""},
        {"C 300 KB, all features, 40 ms pauses", Source::c, "core.c", true, 60, 40, true, cpuGoal},
        {"C 300 KB, all features, 250 ms pauses", Source::c, "core.c", true, 36, 250, true, cpuGoal},
        {"C core.c, all features, language server, 250 ms pauses", Source::kernelC, "core.c", true, 40, 250, true,
         cpuGoal, true},
        {"JSON 20 MB one line, highlighting off", Source::jsonOneLine, "line.json", false, 60, 40, false, ""},
        {"JSON 20 MB one line, highlighting on", Source::jsonOneLine, "line.json", true, 60, 40, false,
         "coloured < 200 ms, worst < 16 ms"},
        {"script 1 MB one line, highlighting off", Source::minified, "min.js", false, 60, 40, false, ""},
        {"script 1 MB one line, highlighting on", Source::minified, "min.js", true, 60, 40, false,
         "coloured and t-s first < 300 ms"},
    };
    for (const Case& c : cases) {
        benchmark::RegisterBenchmark(c.name.c_str(), [c](benchmark::State& state) { run(state, c); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();
BENCHMARK(printTable)->Iterations(1);

} // namespace
