// The compare window's own path from two file names to aligned rows, without
// its widgets: both files loaded through the application's file service (read,
// text-or-binary decision, detection, decoding), each side's document loaded
// for alignment (its lines views of the decoded text), and the engine run on
// copies of those lines with the window's default options. These are the calls
// CompareViewController::load and its first diff make, in that order.
//   CompareWindowPathTiming LEFT RIGHT
// prints one line: "removed R added A ms T peak-growth-mb G", where T is the
// wall-clock time of the path and G how far the resident high-water mark rose
// above what the process held before it began. Ends without freeing, as the
// window keeps what it built.
#include <CompareCore/CompareDocument.h>
#include <CompareCore/TextDiffEngine.h>
#include <Korvex/CompareHost/EditorCompareFileService.h>
#include <Platform/Foundation/MemoryArenas.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <utility>
#include <unistd.h>

namespace {

// A field of /proc/self/status in kilobytes ("VmRSS", "VmHWM"); 0 when unreadable.
double statusKilobytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toDouble();
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Platform::limitMemoryArenas();
    QCoreApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: CompareWindowPathTiming LEFT RIGHT\n");
        return 2;
    }
    EditorCompareFileService files;
    const double residentBefore = statusKilobytes("VmRSS");
    QElapsedTimer timer;
    timer.start();
    auto left = files.loadCompareFile(QUrl::fromLocalFile(QFile::decodeName(argv[1])));
    auto right = files.loadCompareFile(QUrl::fromLocalFile(QFile::decodeName(argv[2])));
    if (!left || !right) {
        std::fprintf(stderr, "cannot load %s or %s\n", argv[1], argv[2]);
        return 1;
    }
    CompareDocument leftDocument;
    CompareDocument rightDocument;
    leftDocument.loadForAlignment(std::move(*left));
    rightDocument.loadForAlignment(std::move(*right));
    // The window hands copies of both sides' lines to its diff queue.
    const SourceLines leftLines = leftDocument.sourceLines();
    const SourceLines rightLines = rightDocument.sourceLines();
    const DiffResult result = TextDiffEngine().diff(leftLines.views(), rightLines.views(), DiffOptions::defaults());
    const double milliseconds = double(timer.nsecsElapsed()) / 1e6;
    const double growth = (statusKilobytes("VmHWM") - residentBefore) / 1024;
    std::printf("removed %lld added %lld ms %.2f peak-growth-mb %.1f\n",
                static_cast<long long>(result.stats.removals + result.stats.changes),
                static_cast<long long>(result.stats.insertions + result.stats.changes), milliseconds, growth);
    std::fflush(stdout);
    _exit(0);
}
