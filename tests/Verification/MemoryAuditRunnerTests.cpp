#include <Korvex/Verification/MemoryAuditRunner.h>

#include <Korvex/App/AppDelegate.h>

#include <CompareUI/CompareViewController.h>
#include <CompareUI/CompareWindowController.h>

#include <Platform/Foundation/UserDefaults.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(PumpTest, ZeroReturnsAtOnceWithoutRunningTheLoop)
{
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    MemoryAuditRunner::pump(0);
    MemoryAuditRunner::pump(-1);
    EXPECT_FALSE(ran);
    MemoryAuditRunner::pump(0.05);  // leaves nothing queued for later tests
    EXPECT_TRUE(ran);
}

TEST(PumpTest, RunsPendingWorkAndTakesItsTime)
{
    int fired = 0;
    QTimer::singleShot(0, [&fired] { ++fired; });
    QTimer::singleShot(30, [&fired] { ++fired; });
    QElapsedTimer clock;
    clock.start();
    MemoryAuditRunner::pump(0.05);
    EXPECT_GE(clock.elapsed(), 50);
    EXPECT_EQ(fired, 2);
}

TEST(PumpTest, ReleasesObjectsScheduledForDeletion)
{
    QPointer<QObject> before = new QObject;
    before->deleteLater();
    MemoryAuditRunner::pump(0.05);
    EXPECT_TRUE(before.isNull());

    // Scheduled by work that runs inside a pump, as window closing does.
    QPointer<QObject> during = new QObject;
    QTimer::singleShot(0, [&during] { during->deleteLater(); });
    MemoryAuditRunner::pump(0.05);
    EXPECT_TRUE(during.isNull());
}

TEST(MemoryFiguresTest, GrowthIsMeasuredFromTheSecondReading)
{
    struct Case {
        double base;
        QList<double> readings;
        double highWater, steady, last, growth;
        bool passed;
    };
    const QList<Case> cases = {
        {100, {}, 100, 100, 100, 0, true},
        {100, {90}, 100, 90, 90, 0, true},
        {100, {110, 120, 152}, 152, 120, 152, 32, true},  // exactly the limit passes
        {100, {110, 120, 152.05}, 152.05, 120, 152.05, 32.05, false},
        {200, {190, 180, 150}, 200, 180, 150, -30, true},  // falling readings pass
        {100, {500, 120, 130}, 500, 120, 130, 10, true},   // the first cycle does not count
    };
    for (const Case& c : cases) {
        const MemoryAuditRunner::Figures f = MemoryAuditRunner::figures(c.base, c.readings);
        EXPECT_DOUBLE_EQ(f.highWater, c.highWater);
        EXPECT_DOUBLE_EQ(f.steady, c.steady);
        EXPECT_DOUBLE_EQ(f.last, c.last);
        EXPECT_NEAR(f.growth, c.growth, 1e-9);
        EXPECT_EQ(f.passed, c.passed) << c.growth;
    }
}

TEST(MemoryFixtureTest, LineCountFromTheEnvironment)
{
    EXPECT_EQ(MemoryAuditRunner::fixtureLineCount(std::nullopt), 60000);
    EXPECT_EQ(MemoryAuditRunner::fixtureLineCount(QString("abc")), 60000);
    EXPECT_EQ(MemoryAuditRunner::fixtureLineCount(QString("")), 60000);
    EXPECT_EQ(MemoryAuditRunner::fixtureLineCount(QString("-5")), 60000);
    EXPECT_EQ(MemoryAuditRunner::fixtureLineCount(QString("0")), 0);
    EXPECT_EQ(MemoryAuditRunner::fixtureLineCount(QString("1")), 1);
    EXPECT_EQ(MemoryAuditRunner::fixtureLineCount(QString("250")), 250);
}

TEST(MemoryFixtureTest, FixturesDifferInEvery997thLine)
{
    EXPECT_EQ(MemoryAuditRunner::fixtureText(0, false), "\n");
    EXPECT_EQ(MemoryAuditRunner::fixtureText(0, true), "\n");
    EXPECT_EQ(MemoryAuditRunner::fixtureText(1, false), "line 0: alpha beta gamma delta\n");
    EXPECT_EQ(MemoryAuditRunner::fixtureText(1, true), "line 0: alpha BETA gamma delta\n");

    const QByteArray left = MemoryAuditRunner::fixtureText(60000, false);
    const QByteArray right = MemoryAuditRunner::fixtureText(60000, true);
    EXPECT_EQ(left.size(), 2088890);
    EXPECT_EQ(right.size(), left.size());
    const QList<QByteArray> leftLines = left.split('\n');
    const QList<QByteArray> rightLines = right.split('\n');
    ASSERT_EQ(leftLines.size(), rightLines.size());
    int differing = 0;
    for (qsizetype i = 0; i < leftLines.size(); ++i)
        differing += leftLines.at(i) != rightLines.at(i);
    EXPECT_EQ(differing, 61);
    EXPECT_EQ(leftLines.at(997), "line 997: alpha beta gamma delta");
    EXPECT_EQ(rightLines.at(997), "line 997: alpha BETA gamma delta");
}

// Runs the audit on small fixtures in a temporary folder of its own (other runs
// on the machine make such folders too); its standard output, line by line.
struct AuditRun {
    bool passed = false;
    QStringList lines;
    bool leftFixtures = true;
};

AuditRun runAudit(AppDelegate& delegate, const char* lines = "20")
{
    qputenv("KORVEX_MEMORY_LINES", lines);
    const QTemporaryDir privateTemp;
    const QByteArray savedTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(privateTemp.path()));
    const auto restore = qScopeGuard([&] {
        qunsetenv("KORVEX_MEMORY_LINES");
        if (savedTemp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTemp);
    });
    AuditRun run;
    testing::internal::CaptureStdout();
    run.passed = MemoryAuditRunner::run(delegate);
    run.lines = QString::fromStdString(testing::internal::GetCapturedStdout()).split('\n', Qt::SkipEmptyParts);
    run.leftFixtures = !QDir(privateTemp.path()).entryList({"korvex-memory-*"}, QDir::Dirs).isEmpty();
    return run;
}

qsizetype count(const QStringList& lines, const char* pattern)
{
    return lines.filter(QRegularExpression(pattern)).size();
}

TEST(MemoryAuditTest, RunsEveryCompareAndEditorCycleAndCleansUp)
{
    AppDelegate delegate;
    const AuditRun run = runAudit(delegate);

    EXPECT_TRUE(run.passed) << run.lines.join('\n').toStdString();
    ASSERT_FALSE(run.lines.isEmpty());
    EXPECT_EQ(run.lines.first(), "MEM fixture lines=20");
    EXPECT_EQ(count(run.lines, "^MEM baseline \\d+\\.\\d MB$"), 1);
    EXPECT_EQ(count(run.lines, "^MEM compare warmup [1-4]: \\d+\\.\\d MB$"), 4);
    EXPECT_EQ(count(run.lines, "^MEM compare cycle [1-5]: \\d+\\.\\d MB$"), 5);
    EXPECT_EQ(count(run.lines, "^MEM editor warmup: \\d+\\.\\d MB$"), 1);
    EXPECT_EQ(count(run.lines, "^MEM editor cycle [1-4]: \\d+\\.\\d MB$"), 4);
    EXPECT_EQ(count(run.lines, "^MEM (compare|editor) high-water=[-\\d.]+ steady=[-\\d.]+ last=[-\\d.]+ "
                               "growth=[-\\d.]+ MB$"),
              2);
    EXPECT_EQ(count(run.lines, "FAIL"), 0);
    EXPECT_EQ(run.lines.mid(run.lines.size() - 2),
              (QStringList{"MEM PASS compare growth <= 32 MB", "MEM PASS editor growth <= 32 MB"}));
    EXPECT_TRUE(delegate.windowControllers().isEmpty());
    ASSERT_NE(delegate.compareWindowController(), nullptr);
    EXPECT_FALSE(delegate.compareWindowController()->compareViewController()->hasDocuments());
    EXPECT_FALSE(run.leftFixtures);
}

// A reading that cannot be taken is no reading of 0 MB: its series fails and
// says why, the other series is judged on its own readings.
TEST(MemoryAuditTest, UnreadableMemoryFailsItsSeries)
{
    int readings = 0;
    MemoryAuditRunner::memoryReaderForTesting = [&readings]() -> std::optional<double> {
        ++readings;
        // The 7th reading is compare cycle 2 (after the baseline and four warm-ups).
        return readings == 7 ? std::nullopt : std::optional(100.0);
    };
    const auto restore = qScopeGuard([] { MemoryAuditRunner::memoryReaderForTesting = nullptr; });
    AppDelegate delegate;
    const AuditRun run = runAudit(delegate, "5");

    EXPECT_FALSE(run.passed);
    EXPECT_TRUE(run.lines.contains("MEM FAIL compare cycle 2: resident memory could not be read"))
        << run.lines.join('\n').toStdString();
    EXPECT_EQ(count(run.lines, "^MEM compare cycle 2:"), 0);
    EXPECT_TRUE(run.lines.contains("MEM compare figures unavailable: a memory reading failed"));
    EXPECT_TRUE(run.lines.contains("MEM editor high-water=100.0 steady=100.0 last=100.0 growth=0.0 MB"));
    EXPECT_EQ(run.lines.mid(run.lines.size() - 2),
              (QStringList{"MEM FAIL compare growth <= 32 MB", "MEM PASS editor growth <= 32 MB"}));
}

TEST(MemoryAuditTest, ResidentSizeIsReadable)
{
    const std::optional<double> megabytes = MemoryAuditRunner::residentMegabytes();
    ASSERT_TRUE(megabytes.has_value());
    EXPECT_GT(*megabytes, 1.0);
    EXPECT_LT(*megabytes, 100000.0);
}

} // namespace
