/*
 * Measures whether resident memory keeps growing when large files are repeatedly loaded into the
 * compare window and the editor, then closed again. The run writes two generated text files to a
 * scratch folder, drives the real windows through the application delegate, and waits by pumping
 * the event loop in short slices. After a cycle it trims the heap and takes a reading, which a
 * Series collects along with any failure. The compare series runs first, the editor series second,
 * and the audit passes only if both do.
 */
#include "MemoryAuditRunner.h"

#include "IsolatedSettings.h"
#include "RunnerOutput.h"
#include "ScratchFolder.h"
#include "ScratchStores.h"

#include <Korvex/App/AppDelegate.h>
#include <Korvex/App/DocumentWindow.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/SecurityScopedBookmarks.h>
#include <Korvex/Editor/EditorViewController.h>

#include <CompareCore/CompareDocument.h>
#include <CompareUI/CompareTextPane.h>
#include <CompareUI/CompareViewController.h>
#include <CompareUI/CompareWindowController.h>

#include <Platform/Foundation/AtomicFile.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QTimer>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int defaultFixtureLines = 60000;
// Serves both as the longest single slice in pump() and as the interval at which pumpUntil() tests
// its condition again.
constexpr int sliceMilliseconds = 20;

// Rounding before the zero test is what catches the sign: -0.04 becomes -0.4, rounds to negative
// zero, and that compares equal to 0. Only printed text passes through here; the verdict tests the
// unrounded growth.
QString megabytes(double value)
{
    // A tiny negative growth must not print as "-0.0".
    const double rounded = std::round(value * 10) / 10;
    return QString::number(rounded == 0 ? 0.0 : rounded, 'f', 1);
}

// Hands freed heap pages back to the system so that the next reading sees them gone.
void relieveAllocatorPressure()
{
    malloc_trim(0);
}

// Both series take their readings through this function, so a reader set for testing replaces the
// process figures everywhere at once.
std::optional<double> readMemory()
{
    return MemoryAuditRunner::memoryReaderForTesting ? MemoryAuditRunner::memoryReaderForTesting()
                                                     : MemoryAuditRunner::residentMegabytes();
}

struct Fixtures {
    QUrl left;
    QUrl right;
    int lines = 0;
    // One value serves both files because the two texts differ only in letter case, never in
    // length.
    qsizetype length = 0;  // characters of each file
};

// One measured series. A reading that could not be taken or a cycle that did not
// load its fixtures makes the series fail: its growth would mean nothing.
struct Series {
    // The two failure flags are never cleared once set. A failed warmup therefore fails the whole
    // series, although warmup readings are not added to the list.
    QString name;
    std::optional<double> base;
    QList<double> readings;
    bool unreadable = false;
    bool incomplete = false;

    // A reading, or none after the line "MEM FAIL <what>: resident memory could
    // not be read".
    std::optional<double> take(const QString& what)
    {
        // A failed reading does not stop the audit: the flag is set, later cycles still run and
        // print, and the verdict turns to FAIL at the end.
        const std::optional<double> value = readMemory();
        if (!value) {
            unreadable = true;
            RunnerOutput::line(QStringLiteral("MEM FAIL %1: resident memory could not be read").arg(what));
        }
        return value;
    }

    // The same, printing `line` with the megabytes for its last placeholder.
    std::optional<double> read(const QString& line, const QString& what)
    {
        const std::optional<double> value = take(what);
        if (value)
            RunnerOutput::line(QString(line).arg(megabytes(*value)));
        return value;
    }

    // An empty problem means the cycle loaded what it should. Otherwise the text is printed at
    // once, and the cycle's memory is still read afterwards by the caller.
    void noteCycle(const std::optional<QString>& problem, const QString& what)
    {
        if (!problem)
            return;
        incomplete = true;
        RunnerOutput::line(QStringLiteral("MEM FAIL %1: %2").arg(what, *problem));
    }

    void printFigures() const
    {
        if (unreadable || !base) {
            RunnerOutput::line(QStringLiteral("MEM %1 figures unavailable: a memory reading failed").arg(name));
            return;
        }
        const MemoryAuditRunner::Figures f = MemoryAuditRunner::figures(*base, readings);
        RunnerOutput::line(QStringLiteral("MEM %1 high-water=%2 steady=%3 last=%4 growth=%5 MB")
                               .arg(name, megabytes(f.highWater), megabytes(f.steady), megabytes(f.last),
                                    megabytes(f.growth)));
    }

    // The limit in the printed text is a literal, while the test inside figures() uses
    // growthLimitMegabytes, so the two have to be changed together.
    bool printVerdict() const
    {
        const bool passed = !unreadable && !incomplete && base && MemoryAuditRunner::figures(*base, readings).passed;
        RunnerOutput::line(QStringLiteral("MEM %1 %2 growth <= 32 MB").arg(passed ? "PASS" : "FAIL", name));
        return passed;
    }
};

// Whether the compare window shows both fixtures in full, diffed.
std::optional<QString> compareProblem(const AppDelegate& delegate, const Fixtures& fixtures)
{
    const CompareWindowController* controller = delegate.compareWindowController();
    if (!controller)
        return QStringLiteral("no compare window");
    const CompareViewController& view = *controller->compareViewController();
    if (!view.hasBothDocuments() || view.isComparingForTesting())
        return QStringLiteral("the fixtures were not compared within %1 s").arg(MemoryAuditRunner::eventWaitLimitSeconds);
    if (view.leftURL() != fixtures.left || view.rightURL() != fixtures.right)
        return QStringLiteral("the compare window shows other files");
    // The test is "fewer than", not "different from", so an extra empty line after the final
    // newline does no harm.
    for (const CompareTextPane* pane : {view.leftPaneForTesting(), view.rightPaneForTesting()}) {
        if (!pane || pane->document().sourceLines().size() < fixtures.lines)
            return QStringLiteral("the compare window holds fewer than %1 lines").arg(fixtures.lines);
    }
    return std::nullopt;
}

// Returns the problem found while the documents were still open, or nothing. The result of the
// first wait is not used, because compareProblem() looks at the window again and also supplies the
// message for a timeout.
std::optional<QString> runCompareCycle(AppDelegate& delegate, const Fixtures& fixtures)
{
    delegate.openCompare(fixtures.left, fixtures.right);
    MemoryAuditRunner::pumpUntil([&delegate] {
        const CompareWindowController* controller = delegate.compareWindowController();
        return controller && controller->compareViewController()->hasDocuments()
            && !controller->compareViewController()->isComparingForTesting();
    });
    // Has to come before the close below, which releases the documents this check looks at.
    const std::optional<QString> problem = compareProblem(delegate, fixtures);
    MemoryAuditRunner::pump(0.15);
    // The window's own close, which releases both documents.
    if (CompareWindowController* controller = delegate.compareWindowController(); controller && controller->window())
        controller->window()->close();
    // Waiting for the window to empty matters to the next cycle too: documents left over from this
    // one could satisfy its load wait before the new ones arrive.
    MemoryAuditRunner::pumpUntil([&delegate] {
        const CompareWindowController* controller = delegate.compareWindowController();
        return controller && !controller->compareViewController()->hasDocuments();
    });
    MemoryAuditRunner::pump(0.1);
    // Comes last because the caller reads memory right after this returns; pages freed by the
    // close but still held by the allocator would count as growth.
    relieveAllocatorPressure();
    return problem;
}

// Whether the editor shows the left fixture, all of it.
std::optional<QString> editorProblem(const EditorViewController& editor, const Fixtures& fixtures)
{
    const std::shared_ptr<Document>& document = editor.document();
    if (!document || document->fileURL != fixtures.left)
        return QStringLiteral("%1 is not the shown document").arg(fixtures.left.fileName());
    if (document->content().size() != fixtures.length)
        return QStringLiteral("%1 shows %2 of %3 characters")
            .arg(fixtures.left.fileName())
            .arg(document->content().size())
            .arg(fixtures.length);
    return std::nullopt;
}

std::optional<QString> runEditorCycle(AppDelegate& delegate, const Fixtures& fixtures)
{
    // Stands as the result if no window could be created; otherwise it is overwritten below.
    std::optional<QString> problem = QStringLiteral("no document window");
    // A guarded pointer, since events handled while pumping may delete the window. The editor
    // reference is taken from the window and must not be used after the close.
    QPointer<DocumentWindow> window = delegate.createNewDocumentWindow();
    if (window) {
        EditorViewController& editor = window->editor();
        editor.openDocumentInTab(fixtures.left);
        // The same check acts first as the wait condition, where no problem means loaded, and then
        // again after the settling time to give the final answer.
        MemoryAuditRunner::pumpUntil([&] { return !editorProblem(editor, fixtures); });
        MemoryAuditRunner::pump(0.25);
        problem = editorProblem(editor, fixtures);
        // Nothing is edited; should anything mark the fixture modified, the
        // audit must not wait for an answer.
        editor.setCloseConfirmationHandlerForTesting([](const Document&) { return true; });
        window->close();
    }
    // Gives deferred deletions that follow the close time to run before the heap is trimmed and
    // the caller takes its reading.
    MemoryAuditRunner::pump(0.25);
    relieveAllocatorPressure();
    return problem;
}

} // namespace

// Returns true only if both series pass. The early returns happen before any window is opened, and
// the scratch folder is then released by its owner.
bool MemoryAuditRunner::run(AppDelegate& delegate)
{
    // Declared first, so it outlives the other locals of this function.
    const IsolatedSettings settings;

    auto folder = std::make_unique<ScratchFolder>(QStringLiteral("memory"));
    if (!folder->isValid()) {
        RunnerOutput::line(QStringLiteral("MEM FAIL could not create fixtures: cannot create ") + folder->path());
        return false;
    }
    // Every window the audit closes saves the session and clears sidecars and
    // recovery copies: in the fixture folder, never over the user's own.
    const ScratchStores stores(folder->filePath(QStringLiteral("stores")));

    Fixtures fixtures;
    // A variable that is set but empty is passed on as an empty string, which does not parse as a
    // number and so gives the default count.
    fixtures.lines = fixtureLineCount(qEnvironmentVariableIsSet("KORVEX_MEMORY_LINES")
                                          ? std::optional(qEnvironmentVariable("KORVEX_MEMORY_LINES"))
                                          : std::nullopt);
    RunnerOutput::line(QStringLiteral("MEM fixture lines=%1").arg(fixtures.lines));

    fixtures.left = QUrl::fromLocalFile(folder->filePath(QStringLiteral("memory-left.txt")));
    fixtures.right = QUrl::fromLocalFile(folder->filePath(QStringLiteral("memory-right.txt")));
    for (const auto& [url, isRight] : {std::pair{fixtures.left, false}, std::pair{fixtures.right, true}}) {
        const QByteArray text = fixtureText(fixtures.lines, isRight);
        fixtures.length = text.size();  // ASCII: one character per byte
        const Platform::Result<void> written = Platform::writeFileAtomically(url.toLocalFile(), text);
        if (!written) {
            RunnerOutput::line(QStringLiteral("MEM FAIL could not write fixtures: ") + written.error().description);
            return false;
        }
    }

    Series compare{QStringLiteral("compare")};
    Series editor{QStringLiteral("editor")};
    // Taken before the audit opens its first window. In the figures this base can only affect the
    // high-water mark, not the growth.
    compare.base = compare.read(QStringLiteral("MEM baseline %1 MB"), QStringLiteral("baseline"));

    // These readings are printed but not appended, so memory that is claimed once in the first
    // loads stays out of the growth figure.
    for (int cycle = 1; cycle <= 4; ++cycle) {
        const QString what = QStringLiteral("compare warmup %1").arg(cycle);
        compare.noteCycle(runCompareCycle(delegate, fixtures), what);
        compare.read(QStringLiteral("MEM %1: %2 MB").arg(what), what);
    }
    for (int cycle = 1; cycle <= 5; ++cycle) {
        const QString what = QStringLiteral("compare cycle %1").arg(cycle);
        compare.noteCycle(runCompareCycle(delegate, fixtures), what);
        // A reading is left out of the list only when it failed, and that has already marked the
        // series unreadable. An empty list therefore cannot lead to a pass, even though figures()
        // reports no growth for it.
        if (const std::optional<double> reading = compare.read(QStringLiteral("MEM %1: %2 MB").arg(what), what))
            compare.readings.append(*reading);
    }

    editor.noteCycle(runEditorCycle(delegate, fixtures), QStringLiteral("editor warmup"));
    editor.read(QStringLiteral("MEM editor warmup: %1 MB"), QStringLiteral("editor warmup"));
    // A second, unprinted reading, taken after the warmup so that the editor's first-use costs lie
    // below the base.
    editor.base = editor.take(QStringLiteral("editor base"));
    for (int cycle = 1; cycle <= 4; ++cycle) {
        const QString what = QStringLiteral("editor cycle %1").arg(cycle);
        editor.noteCycle(runEditorCycle(delegate, fixtures), what);
        if (const std::optional<double> reading = editor.read(QStringLiteral("MEM %1: %2 MB").arg(what), what))
            editor.readings.append(*reading);
    }

    compare.printFigures();
    editor.printFigures();
    // Both verdicts are stored before they are combined; calling them inside the && would drop the
    // editor line whenever compare fails.
    const bool comparePassed = compare.printVerdict();
    const bool editorPassed = editor.printVerdict();

    for (const QUrl& url : {fixtures.left, fixtures.right})
        SecurityScopedBookmarks::shared().forget(url);
    folder.reset();
    return comparePassed && editorPassed;
}

// Runs the event loop for at least the given time, rounded up to whole milliseconds; zero,
// negative and NaN values return at once. The last slice is shortened: 0.15 s is nominally seven
// slices of 20 ms and one of 10 ms. Slow handlers count towards the total, since the clock is read
// again after each slice.
void MemoryAuditRunner::pump(double seconds)
{
    if (!(seconds > 0))
        return;
    QElapsedTimer clock;
    clock.start();
    const qint64 total = qint64(std::ceil(seconds * 1000));
    for (qint64 elapsed = 0; elapsed < total; elapsed = clock.elapsed()) {
        QEventLoop slice;
        QTimer::singleShot(int(std::min<qint64>(sliceMilliseconds, total - elapsed)), Qt::PreciseTimer, &slice,
                           &QEventLoop::quit);
        slice.exec();
        // Outside a running event loop Qt would keep deleteLater() objects alive
        // until the loop starts; a pump must release them like the loop does.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The condition is tested before the first pump, so one that already holds costs no time. The
// deadline is looked at only between slices, and a slow handler can overrun it.
bool MemoryAuditRunner::pumpUntil(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(qint64(eventWaitLimitSeconds * 1000));
    while (!done() && !deadline.hasExpired())
        pump(sliceMilliseconds / 1000.0);
    // Asked once more so that a condition met during the last slice still counts as success.
    return done();
}

std::optional<double> MemoryAuditRunner::residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> fields = statm.readAll().simplified().split(' ');
    bool ok = false;
    // The second field of statm is the resident set, counted in pages. With fewer fields `ok`
    // stays false and the reading is rejected below.
    const qint64 pages = fields.size() > 1 ? fields.at(1).toLongLong(&ok) : 0;
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (!ok || pages <= 0 || pageSize <= 0)
        return std::nullopt;
    // For example, 51200 pages of 4096 bytes give 200 MB, with 1048576 bytes to the megabyte.
    return double(pages) * double(pageSize) / 1048576.0;
}

// Growth runs from the second reading to the last, leaving the first cycle out. With base 200 and
// readings 210, 214, 216, 215 the high water is 216, steady 214, last 215 and growth 1. A single
// reading is both steady and last, so its growth is 0.
MemoryAuditRunner::Figures MemoryAuditRunner::figures(double base, const QList<double>& readings)
{
    Figures result;
    result.highWater = readings.isEmpty() ? base : std::max(base, *std::max_element(readings.begin(), readings.end()));
    result.steady = readings.isEmpty() ? base : readings.at(std::min<qsizetype>(1, readings.size() - 1));
    result.last = readings.isEmpty() ? base : readings.last();
    result.growth = result.last - result.steady;
    result.passed = result.growth <= growthLimitMegabytes;
    return result;
}

int MemoryAuditRunner::fixtureLineCount(const std::optional<QString>& environmentValue)
{
    if (!environmentValue)
        return defaultFixtureLines;
    bool ok = false;
    const int value = environmentValue->toInt(&ok);
    // Zero is accepted as a count. Negative, non-numeric and overflowing values fall back to the
    // default.
    return ok && value >= 0 ? value : defaultFixtureLines;
}

QByteArray MemoryAuditRunner::fixtureText(int lines, bool right)
{
    QByteArray text;
    // A line with a five-digit number takes 35 bytes with its newline, so 36 also covers six
    // digits. Longer numbers only make the array grow.
    text.reserve(qsizetype(lines) * 36 + 1);
    for (int i = 0; i < lines; ++i) {
        if (i > 0)
            text.append('\n');
        text.append("line ").append(QByteArray::number(i));
        text.append(right && i % 997 == 0 ? ": alpha BETA gamma delta" : ": alpha beta gamma delta");
    }
    // Ends the last line; with a count of zero this newline is the whole text.
    text.append('\n');
    return text;
}
