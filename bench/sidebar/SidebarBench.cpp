// The sidebar on a workspace of 10,000 files in 1,000 folders: the time from
// opening the folder to the first paint, from expanding every folder to the
// paint, and of each keystroke of a name filter typed into the expanded tree,
// each up to the repaint of the sidebar's view.

#include <Korvex/Sidebar/SidebarViewController.h>
#include <tests/support/FakeSidebarHost.h>

#include <bench/support/SampleStatistics.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>

#include <chrono>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// 1,000 folders of 10 files each, written once into the temporary folder.
QString workspace()
{
    const QString root = QDir::temp().filePath(QStringLiteral("korvex-bench-sidebar-10k"));
    const QString done = QDir(root).filePath(QStringLiteral("folder-999/file-9.txt"));
    if (QFile::exists(done))
        return root;
    for (int folder = 0; folder < 1000; ++folder) {
        const QString path = QDir(root).filePath(QStringLiteral("folder-%1").arg(folder));
        QDir().mkpath(path);
        for (int file = 0; file < 10; ++file) {
            QFile out(QDir(path).filePath(QStringLiteral("file-%1.txt").arg(file)));
            if (out.open(QIODevice::WriteOnly))
                out.write("x\n");
        }
    }
    return root;
}

// Paints the sidebar's view the way the window would.
void paint(SidebarViewController& sidebar)
{
    QWidget* view = sidebar.view();
    QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
    view->render(&image);
    benchmark::DoNotOptimize(image.bits());
}

std::unique_ptr<SidebarViewController> newSidebar()
{
    static FakeSidebarHost host;
    auto sidebar = std::make_unique<SidebarViewController>(host);
    sidebar->view()->resize(260, 900);
    return sidebar;
}

// Listings that outlast a rebuild's wait arrive through the event loop.
void settle(SidebarViewController& sidebar)
{
    while (sidebar.isListing())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The rebuild for the last arrivals is coalesced on a short timer.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 80)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void expandAll(SidebarViewController& sidebar)
{
    for (const SidebarViewController::Row& row : sidebar.rows) {
        if (row.item->isDirectory)
            sidebar.expandedPaths.insert(row.item->path());
    }
    sidebar.rebuildRows();
}

void BM_OpenWorkspaceToFirstPaint(benchmark::State& state)
{
    const QUrl root = QUrl::fromLocalFile(workspace());
    std::vector<double> samples;
    for (auto _ : state) {
        auto sidebar = newSidebar();
        const Clock::time_point start = Clock::now();
        sidebar->setRoot(root, true);
        paint(*sidebar);
        samples.push_back(millisecondsSince(start));
        state.counters["rows"] = double(sidebar->rows.size());
    }
    reportSampleStatistics(state, samples);
}

void BM_ExpandAllToPaint(benchmark::State& state)
{
    const QUrl root = QUrl::fromLocalFile(workspace());
    std::vector<double> samples;
    for (auto _ : state) {
        auto sidebar = newSidebar();
        sidebar->setRoot(root, true);
        const Clock::time_point start = Clock::now();
        expandAll(*sidebar);
        paint(*sidebar);
        samples.push_back(millisecondsSince(start));
        settle(*sidebar);
        state.counters["rows_after_settling"] = double(sidebar->rows.size());
        state.counters["rows"] = double(sidebar->rows.size());
    }
    reportSampleStatistics(state, samples);
}

void BM_FilterKeystrokeInExpandedTree(benchmark::State& state)
{
    const QUrl root = QUrl::fromLocalFile(workspace());
    auto sidebar = newSidebar();
    sidebar->setRoot(root, true);
    expandAll(*sidebar);
    settle(*sidebar);
    // Typed one key at a time, then deleted again: narrowing and widening.
    const QString typed = QStringLiteral("file-7.txt");
    std::vector<double> samples;
    for (auto _ : state) {
        for (qsizetype length = 1; length <= typed.size(); ++length) {
            const Clock::time_point start = Clock::now();
            sidebar->setFilter(typed.left(length));
            paint(*sidebar);
            samples.push_back(millisecondsSince(start));
        }
        for (qsizetype length = typed.size() - 1; length >= 0; --length) {
            const Clock::time_point start = Clock::now();
            sidebar->setFilter(typed.left(length));
            paint(*sidebar);
            samples.push_back(millisecondsSince(start));
        }
    }
    reportSampleStatistics(state, samples);
}

} // namespace

BENCHMARK(BM_OpenWorkspaceToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ExpandAllToPaint)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_FilterKeystrokeInExpandedTree)->Unit(benchmark::kMillisecond)->Iterations(5);
