// Typing cost in a document window whose toolbar shows "Undo Last Replace in
// Files", beside the same window without that button (goal: within 1.1x), while
// the last replace's record names 20 changed files. Each key goes through the
// window's whole edit dispatch, the toolbar's refresh after it, and the repaint.
// The two windows take a key in turn at every beat, so that a shared machine's
// load falls on both alike.

#include <Korvex/App/AppDelegate.h>
#include <Korvex/App/DocumentWindow.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Search/FindInFilesEngine.h>
#include <Korvex/Search/ReplaceJournal.h>
#include <Korvex/Toolbar/FlatToolbarCatalog.h>
#include <Platform/Foundation/UserDefaults.h>
#include <Platform/UI/Alert.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Row {
    double median = 0, p99 = 0, worst = 0;
};
struct Measured {
    Row shown, hidden;
    std::optional<std::string> error;
};

Row rowOf(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return Row{samples[samples.size() / 2], samples[std::min(samples.size() - 1, samples.size() * 99 / 100)],
               samples.back()};
}

EditorTextView* openIn(AppDelegate& delegate, const QUrl& url)
{
    DocumentWindow* window = delegate.createNewDocumentWindow();
    window->editor().openDocumentInTab(url);
    const Clock::time_point start = Clock::now();
    while (Clock::now() - start < std::chrono::seconds(30)) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        const auto document = window->editor().document();
        if (document && document->fileURL == url && window->editor().editorTextView())
            return window->editor().editorTextView();
    }
    return nullptr;
}

double typeOneKey(EditorTextView* view)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    const Clock::time_point start = Clock::now();
    QApplication::sendEvent(view, &press);
    // The toolbar's refresh after a change is queued for the next turn of the loop.
    QApplication::processEvents();
    view->repaint();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

const Measured& measure()
{
    static std::optional<Measured> measured;
    if (measured)
        return *measured;
    measured.emplace();
    static QTemporaryDir scratch;
    const QString settings = scratch.filePath(QStringLiteral("settings.json"));
    Platform::UserDefaults::setStandardFileOverride(settings);
    ReplaceJournal::baseDirectoryOverride = scratch.filePath(QStringLiteral("backups"));
    Platform::Alert::answerHookForTesting = [](const Platform::Alert&) { return Platform::Alert::firstButtonReturn; };

    // The last replace changed 20 files of a few hundred kilobytes each.
    const QString tree = scratch.filePath(QStringLiteral("tree"));
    QDir().mkpath(tree);
    for (int i = 0; i < 20; ++i) {
        QFile file(tree + QString::asprintf("/f%02d.txt", i));
        if (!file.open(QIODevice::WriteOnly))
            continue;
        file.write(QByteArray("a line of the file\n").repeated(10'000) + "the needle\n");
    }
    FindInFilesOptions options;
    options.query = QStringLiteral("needle");
    const auto replaced = FindInFilesEngine::replace(QUrl::fromLocalFile(tree), options, QStringLiteral("pin"), false,
                                                     {}, {});
    if (replaced.changedFiles != 20) {
        measured->error = "the replace did not change the 20 files";
        return *measured;
    }
    const QUrl typed = QUrl::fromLocalFile(scratch.filePath(QStringLiteral("typed.txt")));
    {
        QFile file(typed.toLocalFile());
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray("some text to type into\n").repeated(2'000));
    }

    static AppDelegate delegate;
    delegate.becomeApplicationDelegate();
    // The toolbar row is read when a window is made: one window without the
    // button, then one with it.
    QList<FlatToolbarItemID> row = FlatToolbarCatalog::defaultItemIDs();
    row.removeAll(FlatToolbarItemID::undoLastReplaceInFiles);
    FlatToolbarCatalog::storeOrder(Platform::UserDefaults::standard(), row);
    EditorTextView* without = openIn(delegate, typed);
    row.append(FlatToolbarItemID::undoLastReplaceInFiles);
    FlatToolbarCatalog::storeOrder(Platform::UserDefaults::standard(), row);
    EditorTextView* with = openIn(delegate, typed);
    if (!without || !with) {
        measured->error = "the windows did not open the file";
        return *measured;
    }
    // The launch's one look at the record has answered: the button is enabled.
    ReplaceJournal::refreshUndoAvailability();
    for (int i = 0; i < 30; ++i) {
        typeOneKey(without);
        typeOneKey(with);
    }
    std::vector<double> shown, hidden;
    for (int i = 0; i < 400; ++i) {
        hidden.push_back(typeOneKey(without));
        shown.push_back(typeOneKey(with));
    }
    measured->shown = rowOf(shown);
    measured->hidden = rowOf(hidden);
    return *measured;
}

void report(benchmark::State& state, bool shown)
{
    for (auto _ : state) {
        const Measured& measured = measure();
        if (measured.error) {
            state.SkipWithError(measured.error->c_str());
            return;
        }
        const Row& row = shown ? measured.shown : measured.hidden;
        state.SetIterationTime(row.median / 1000);
        state.counters["median_ms"] = row.median;
        state.counters["p99_ms"] = row.p99;
        state.counters["worst_ms"] = row.worst;
    }
}

void BM_TypingWithTheUndoReplaceButton(benchmark::State& state)
{
    report(state, true);
}
void BM_TypingWithoutTheUndoReplaceButton(benchmark::State& state)
{
    report(state, false);
}

} // namespace

BENCHMARK(BM_TypingWithoutTheUndoReplaceButton)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypingWithTheUndoReplaceButton)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
