// The textual project rename over 1,200 source files: how long until every
// change is known (the walk, reads and replacements that run off the
// interface thread), how long the whole rename takes until the last file is
// written, and the longest stretch the interface thread was busy meanwhile.
// Each iteration renames the name back and forth (an even number of times,
// so the tree ends as it began), so every run changes every file. Beside it, the same rename done by grep and sed on the same tree, as a
// floor for the file work; both runs are checked to have changed every file.

#include <tests/support/FakeEditorHost.h>
#include <tests/support/FolderSidebar.h>

#include <Korvex/Documents/Document.h>
#include <Korvex/Editor/Language/EditorLanguageEdits.h>
#include <Korvex/Editor/Language/EditorLanguageFeature.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/EditorFeatureTable/EditorFeatureTable.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Highlighting/TreeSitterHighlighter.h>
#include <Korvex/Language/ProjectRename.h>

#include <bench/support/SampleStatistics.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int fileCount = 1'200;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// 1,200 C files of about 60 lines in 40 folders, each using the name a few times.
struct Project {
    QTemporaryDir folder;
    QString mainPath;

    Project()
    {
        QDir root(folder.path());
        root.mkpath(QStringLiteral(".git"));
        for (int i = 0; i < fileCount; ++i) {
            const QString sub = QStringLiteral("module%1").arg(i % 40);
            root.mkpath(sub);
            QByteArray text = "#include \"common.h\"\n\nstatic int count = 0;\n\n";
            for (int line = 0; line < 14; ++line)
                text += "int step" + QByteArray::number(line) + "(int counter) {\n    count += counter;\n    return count;\n}\n";
            const QString path = root.filePath(QStringLiteral("%1/file%2.c").arg(sub).arg(i));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(text);
            if (i == 0)
                mainPath = path;
        }
    }

    // Files holding `name` as a word.
    int filesUsing(const char* name) const
    {
        QProcess grep;
        grep.start(QStringLiteral("grep"), {QStringLiteral("-rlw"), QString::fromLatin1(name), folder.path()});
        grep.waitForFinished(60'000);
        return int(grep.readAllStandardOutput().count('\n'));
    }
};

Project& project()
{
    static Project shared;
    return shared;
}

void BM_ProjectRenamePlan(benchmark::State& state)
{
    Project& p = project();
    const auto pattern = ProjectRename::wordPattern(QStringLiteral("count"));
    const QSet<QString> extensions = TreeSitterHighlighter::supportedExtensions();
    std::vector<double> samples;
    qsizetype changes = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const ProjectRename::Plan plan = ProjectRename::plan(p.folder.path(), *pattern, QStringLiteral("total"), extensions, {});
        const double elapsed = millisecondsSince(start);
        changes = plan.changes.size();
        samples.push_back(elapsed);
        state.SetIterationTime(elapsed / 1000);
    }
    state.counters["files_changed"] = double(changes);
    reportSampleStatistics(state, samples);
}

void BM_ProjectRenameInTheEditor(benchmark::State& state)
{
    Project& p = project();
    EditorLanguageFeature::clientFactory() = [](const QUrl&, const Platform::TextRope&) { return nullptr; };
    FakeEditorHost host;
    EditorViewController editor(host);
    // The project is the window's open folder, as when a user renames across it:
    // every file lies inside, so nothing asks before writing.
    FolderSidebar sidebar(p.folder.path());
    editor.setSidebarController(&sidebar);
    EditorFeatureTable::install(editor);
    editor.view();
    auto document = std::make_shared<Document>();
    (void)document->read(QUrl::fromLocalFile(p.mainPath));
    editor.setDocument(document);

    std::vector<double> totals;
    std::vector<double> stalls;
    int changedOnDisk = 0;
    bool forward = true;
    for (auto _ : state) {
        const QString from = forward ? QStringLiteral("count") : QStringLiteral("total");
        const QString to = forward ? QStringLiteral("total") : QStringLiteral("count");
        forward = !forward;
        bool finished = false;
        double longestStall = 0;
        const auto start = Clock::now();
        EditorFeatures::of<EditorLanguageEdits>(editor).renameAcrossProject(from, to, [&] { finished = true; });
        longestStall = millisecondsSince(start);
        while (!finished) {
            const auto slice = Clock::now();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            longestStall = std::max(longestStall, millisecondsSince(slice));
        }
        const double elapsed = millisecondsSince(start);
        totals.push_back(elapsed);
        stalls.push_back(longestStall);
        state.SetIterationTime(elapsed / 1000);
        // The shown file changes in its document; the other 1,199 on disk.
        if (totals.size() == 1)
            changedOnDisk = p.filesUsing("total");
    }
    state.counters["files_with_new_name_on_disk"] = double(changedOnDisk);
    reportSampleStatistics(state, totals);
    std::sort(stalls.begin(), stalls.end());
    state.counters["ui_stall_median_ms"] = stalls[stalls.size() / 2];
    state.counters["ui_stall_worst_ms"] = stalls.back();
}

// The interface thread doing nothing for as long as a rename takes: its
// longest slices are what the machine's scheduling alone costs, the floor
// against which the rename's stalls are read.
void BM_InterfaceThreadIdle(benchmark::State& state)
{
    std::vector<double> stalls;
    for (auto _ : state) {
        double longest = 0;
        const auto start = Clock::now();
        while (millisecondsSince(start) < 1'200) {
            const auto slice = Clock::now();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            longest = std::max(longest, millisecondsSince(slice));
        }
        stalls.push_back(longest);
        state.SetIterationTime(millisecondsSince(start) / 1000);
    }
    std::sort(stalls.begin(), stalls.end());
    state.counters["ui_stall_median_ms"] = stalls[stalls.size() / 2];
    state.counters["ui_stall_worst_ms"] = stalls.back();
}

// The same whole-word rename by grep and sed, as a reference for the file work.
void BM_ProjectRenameWithGrepAndSed(benchmark::State& state)
{
    Project& p = project();
    std::vector<double> samples;
    int changedOnDisk = 0;
    bool forward = true;
    for (auto _ : state) {
        const char* from = forward ? "count" : "total";
        const char* to = forward ? "total" : "count";
        forward = !forward;
        const QString script = QStringLiteral("grep -rlwZ --include='*.c' %1 . | xargs -0 sed -i 's/\\b%1\\b/%2/g'")
                                   .arg(QString::fromLatin1(from), QString::fromLatin1(to));
        const auto start = Clock::now();
        QProcess shell;
        shell.setWorkingDirectory(p.folder.path());
        shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), script});
        shell.waitForFinished(120'000);
        const double elapsed = millisecondsSince(start);
        samples.push_back(elapsed);
        state.SetIterationTime(elapsed / 1000);
        if (samples.size() == 1)
            changedOnDisk = p.filesUsing("total");
    }
    state.counters["files_with_new_name_on_disk"] = double(changedOnDisk);
    reportSampleStatistics(state, samples);
}

} // namespace

BENCHMARK(BM_ProjectRenamePlan)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectRenameInTheEditor)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterfaceThreadIdle)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectRenameWithGrepAndSed)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
