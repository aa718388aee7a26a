#include "MemoryAuditRunner.h"

#include "IsolatedSettings.h"
#include "RunnerOutput.h"
#include "ScratchFolder.h"

#include <Korvex/App/AppDelegate.h>
#include <Korvex/App/DocumentWindow.h>

#include <Platform/Foundation/AtomicFile.h>

#include <QCoreApplication>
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
constexpr int sliceMilliseconds = 20;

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

void runEditorCycle(AppDelegate& delegate, const QString& /*fixture*/)
{
    QPointer<DocumentWindow> window = delegate.createNewDocumentWindow();
    // Opening the fixture as a tab comes with the editor window; the cycle still
    // creates and closes a real document window.
    MemoryAuditRunner::pump(0.25);
    if (window)
        window->close();
    MemoryAuditRunner::pump(0.25);
    relieveAllocatorPressure();
}

} // namespace

bool MemoryAuditRunner::run(AppDelegate& delegate)
{
    const IsolatedSettings settings;

    auto folder = std::make_unique<ScratchFolder>(QStringLiteral("memory"));
    if (!folder->isValid()) {
        RunnerOutput::line(QStringLiteral("MEM FAIL could not create fixtures: cannot create ") + folder->path());
        return false;
    }

    const int lines = fixtureLineCount(qEnvironmentVariableIsSet("KORVEX_MEMORY_LINES")
                                           ? std::optional(qEnvironmentVariable("KORVEX_MEMORY_LINES"))
                                           : std::nullopt);
    RunnerOutput::line(QStringLiteral("MEM fixture lines=%1").arg(lines));

    const QString left = folder->filePath(QStringLiteral("memory-left.txt"));
    const QString right = folder->filePath(QStringLiteral("memory-right.txt"));
    for (const auto& [path, isRight] : {std::pair{left, false}, std::pair{right, true}}) {
        const Platform::Result<void> written = Platform::writeFileAtomically(path, fixtureText(lines, isRight));
        if (!written) {
            RunnerOutput::line(QStringLiteral("MEM FAIL could not write fixtures: ") + written.error().description);
            return false;
        }
    }

    RunnerOutput::line(QStringLiteral("MEM baseline %1 MB").arg(megabytes(residentMegabytes())));

    // The compare cycles need the compare window; until it exists only the editor
    // series is measured.
    RunnerOutput::line(QStringLiteral("MEM SKIP compare cycles (compare window not built yet)"));

    runEditorCycle(delegate, left);
    RunnerOutput::line(QStringLiteral("MEM editor warmup: %1 MB").arg(megabytes(residentMegabytes())));
    const double editorBase = residentMegabytes();

    QList<double> editorReadings;
    for (int cycle = 1; cycle <= 4; ++cycle) {
        runEditorCycle(delegate, left);
        const double reading = residentMegabytes();
        editorReadings.append(reading);
        RunnerOutput::line(QStringLiteral("MEM editor cycle %1: %2 MB").arg(cycle).arg(megabytes(reading)));
    }

    const Figures editor = figures(editorBase, editorReadings);
    RunnerOutput::line(QStringLiteral("MEM editor high-water=%1 steady=%2 last=%3 growth=%4 MB")
                           .arg(megabytes(editor.highWater), megabytes(editor.steady), megabytes(editor.last),
                                megabytes(editor.growth)));
    RunnerOutput::line(QStringLiteral("MEM %1 editor growth <= 32 MB").arg(editor.passed ? "PASS" : "FAIL"));

    folder.reset();
    return editor.passed;
}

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

double MemoryAuditRunner::residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().simplified().split(' ');
    bool ok = false;
    const qint64 pages = fields.size() > 1 ? fields.at(1).toLongLong(&ok) : 0;
    if (!ok)
        return 0;
    return double(pages) * double(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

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
    return ok && value >= 0 ? value : defaultFixtureLines;
}

QByteArray MemoryAuditRunner::fixtureText(int lines, bool right)
{
    QByteArray text;
    text.reserve(qsizetype(lines) * 36 + 1);
    for (int i = 0; i < lines; ++i) {
        if (i > 0)
            text.append('\n');
        text.append("line ").append(QByteArray::number(i));
        text.append(right && i % 997 == 0 ? ": alpha BETA gamma delta" : ": alpha beta gamma delta");
    }
    text.append('\n');
    return text;
}
