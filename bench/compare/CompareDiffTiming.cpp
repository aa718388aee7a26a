// Times the compare engine the way the compare window uses it, for the script
// that sets it beside other diff tools on the same files:
//   CompareDiffTiming --write-pairs DIR   writes NAME.left and NAME.right files
//                                         (the standard pairs and the UTF-8 one)
//   CompareDiffTiming --exit              starts and ends at once: the start-up
//                                         floor of every run below (loading the
//                                         same libraries, running the same
//                                         static initialisers), time and memory
//   CompareDiffTiming --once LEFT RIGHT   what a diff tool does, once: reads,
//                                         splits and diffs the two files
//                                         (ASCII files in place, others
//                                         decoded first), prints the lines
//                                         removed and added and ends without
//                                         freeing
//   CompareDiffTiming LEFT RIGHT [RUNS]   reads, decodes, splits and diffs the
//                                         two files RUNS times (default 15) and
//                                         prints the median CPU time (user and
//                                         system) in milliseconds of the whole
//                                         (files to rows), of the diff alone
//                                         (lines to rows, what every re-diff of
//                                         the compare window costs) and the row
//                                         statistics
// CPU time rather than wall time, so that other work on the machine disturbs
// the figures as little as it disturbs the other tools' (see compare-with-tools).
#include "ComparePairs.h"

#include <CompareCore/DiffNormalizer.h>
#include <CompareCore/TextDiffEngine.h>
#include <CompareCore/UnicodeText.h>
#include <Platform/Foundation/MemoryArenas.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

double cpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

bool writeFile(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(text.toUtf8()) >= 0;
}

// A file's bytes, mapped read-only: the system's cache pages themselves, which
// cost a fraction of the fresh memory a copy would fill (on a virtual machine
// each fresh page is a fault in the host too).
class MappedFile {
public:
    explicit MappedFile(const char* path)
    {
        const int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
        struct stat status {};
        m_ok = descriptor >= 0 && ::fstat(descriptor, &status) == 0;
        if (m_ok && status.st_size > 0) {
            // Populated at once: one call instead of a fault per run of pages.
            void* data =
                ::mmap(nullptr, std::size_t(status.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, descriptor, 0);
            m_ok = data != MAP_FAILED;
            if (m_ok)
                m_bytes = QByteArrayView(static_cast<const char*>(data), qsizetype(status.st_size));
        }
        if (descriptor >= 0)
            ::close(descriptor);
    }
    ~MappedFile()
    {
        if (!m_bytes.isEmpty())
            ::munmap(const_cast<char*>(m_bytes.data()), std::size_t(m_bytes.size()));
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool ok() const { return m_ok; }
    QByteArrayView bytes() const { return m_bytes; }
    QLatin1StringView latin1() const { return QLatin1StringView(m_bytes.data(), m_bytes.size()); }

private:
    QByteArrayView m_bytes;
    bool m_ok = false;
};

// The text of UTF-8 bytes, decoded as the editor decodes a file (an initial
// byte order mark dropped).
QString decoded(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QStringDecoder decoder(QStringDecoder::Utf8);
    text.truncate(decoder.appendToBuffer(text.data(), bytes) - text.constData());
    return text;
}

QString readFile(const char* path, bool& ok)
{
    const MappedFile file(path);
    ok = file.ok();
    return ok ? decoded(file.bytes()) : QString();
}

} // namespace

int main(int argc, char** argv)
{
    Platform::limitMemoryArenas();
    if (argc == 2 && std::strcmp(argv[1], "--exit") == 0)
        return 0;
    // A diff tool needs no application object; the engine does not either.
    if (argc == 4 && std::strcmp(argv[1], "--once") == 0) {
        const MappedFile left(argv[2]);
        const MappedFile right(argv[3]);
        if (!left.ok() || !right.ok()) {
            std::fprintf(stderr, "cannot read %s or %s\n", argv[2], argv[3]);
            return 2;
        }
        // ASCII bytes are their own text in both UTF-8 and Latin-1: the engine
        // reads them in place. Other texts are decoded first.
        const DiffResult once = UnicodeText::isAscii(left.latin1()) && UnicodeText::isAscii(right.latin1())
                                    ? TextDiffEngine().diffLatin1(left.latin1(), right.latin1(), DiffOptions::defaults())
                                    : TextDiffEngine().diffTexts(decoded(left.bytes()), decoded(right.bytes()),
                                                                 DiffOptions::defaults());
        std::printf("removed %lld added %lld rows %zu hunks %zu\n",
                    static_cast<long long>(once.stats.removals + once.stats.changes),
                    static_cast<long long>(once.stats.insertions + once.stats.changes), once.rows.size(),
                    once.hunks.size());
        std::fflush(stdout);
        // A tool that is done ends here, as the others do, without freeing what it built.
        _exit(once.hunks.empty() ? 0 : 1);
    }
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == u"--write-pairs") {
        QDir().mkpath(args[1]);
        std::vector<ComparePair> pairs = standardComparePairs();
        pairs.push_back(utf8ComparePair());
        for (const ComparePair& pair : pairs) {
            if (!writeFile(args[1] + u'/' + pair.name + QStringLiteral(".left"), pair.left)
                || !writeFile(args[1] + u'/' + pair.name + QStringLiteral(".right"), pair.right)) {
                std::fprintf(stderr, "cannot write the pairs to %s\n", qPrintable(args[1]));
                return 1;
            }
            std::printf("%s\n", qPrintable(pair.name));
        }
        return 0;
    }
    if (args.size() < 2 || args.size() > 3) {
        std::fprintf(stderr, "usage: CompareDiffTiming --write-pairs DIR | LEFT RIGHT [RUNS]\n");
        return 2;
    }
    const int runs = args.size() == 3 ? std::max(1, args[2].toInt()) : 15;
    std::vector<double> milliseconds;
    std::vector<double> diffMilliseconds;
    DiffResult result;
    for (int run = 0; run < runs; ++run) {
        const double start = cpuMilliseconds();
        bool leftOk = false;
        bool rightOk = false;
        const QString left = readFile(QFile::encodeName(args[0]).constData(), leftOk);
        const QString right = readFile(QFile::encodeName(args[1]).constData(), rightOk);
        if (!leftOk || !rightOk) {
            std::fprintf(stderr, "cannot read %s or %s\n", qPrintable(args[0]), qPrintable(args[1]));
            return 1;
        }
        const QStringList leftLines = DiffNormalizer::splitLines(left);
        const QStringList rightLines = DiffNormalizer::splitLines(right);
        const double diffStart = cpuMilliseconds();
        result = TextDiffEngine().diff(leftLines, rightLines, DiffOptions::defaults());
        diffMilliseconds.push_back(cpuMilliseconds() - diffStart);
        // Stopped before the texts are released, as a process that ends here
        // would never release them.
        milliseconds.push_back(cpuMilliseconds() - start);
    }
    std::sort(milliseconds.begin(), milliseconds.end());
    std::sort(diffMilliseconds.begin(), diffMilliseconds.end());
    std::printf("%.3f %.3f ms  rows %zu  hunks %zu  removals %lld  insertions %lld  changes %lld\n",
                milliseconds[milliseconds.size() / 2], diffMilliseconds[diffMilliseconds.size() / 2],
                result.rows.size(), result.hunks.size(),
                static_cast<long long>(result.stats.removals), static_cast<long long>(result.stats.insertions),
                static_cast<long long>(result.stats.changes));
    return 0;
}
