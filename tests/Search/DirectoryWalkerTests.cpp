#include "SearchFolderTest.h"

#include <Korvex/Search/DirectoryWalker.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <functional>

#include <fcntl.h>
#include <unistd.h>

namespace {

class DirectoryWalkerTests : public SearchFolderTest {
protected:
    // A tree wide and deep enough that folders are listed ahead of the walk
    // while it visits others: 12 folders of 6 folders of 4 files, with files
    // and a hidden folder beside them at every level.
    void makeTree()
    {
        for (int a = 0; a < 12; ++a) {
            const QString top = QStringLiteral("d%1").arg(a, 2, 10, QChar(u'0'));
            write(top + QStringLiteral("/file.txt"), "x");
            write(top + QStringLiteral("/.hidden/inside.txt"), "x");
            for (int b = 0; b < 6; ++b) {
                const QString middle = top + QStringLiteral("/m%1").arg(b);
                for (int c = 0; c < 4; ++c)
                    write(middle + QStringLiteral("/f%1.c").arg(c), "x");
                makeFolder(middle + QStringLiteral("/empty"));
            }
        }
        write(QStringLiteral("a.txt"), "x");
        write(QStringLiteral("Z.txt"), "x");
    }

    // What a walk must visit: names in byte order in each folder, each folder
    // before what it holds, hidden names left out, nothing below a folder `skip` names.
    void expected(const QString& folder, const std::function<bool(const QString&)>& skip, QStringList& out) const
    {
        QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        std::sort(names.begin(), names.end(), [](const QString& x, const QString& y) { return x.toUtf8() < y.toUtf8(); });
        for (const QString& name : names) {
            const QString full = folder + u'/' + name;
            out.append(full);
            if (QFileInfo(full).isDir() && !skip(name))
                expected(full, skip, out);
        }
    }

    static QStringList walked(const QString& root, const std::function<DirectoryWalker::Step(const DirectoryWalker::Entry&)>& decide)
    {
        QStringList visits;
        DirectoryWalker::walk(root, DirectoryWalker::Options{true, false}, [&](const DirectoryWalker::Entry& entry) {
            visits.append(entry.path);
            return decide(entry);
        });
        return visits;
    }
};

// Whatever the helper threads list ahead, the visits come in the one serial
// order, skipped folders are not entered, and a stop ends the walk at once.
TEST_F(DirectoryWalkerTests, VisitsInSerialOrderWhateverIsListedAhead)
{
    makeTree();
    const auto enterAll = [](const DirectoryWalker::Entry&) { return DirectoryWalker::Step::enter; };
    QStringList all;
    expected(rootPath(), [](const QString&) { return false; }, all);
    all.erase(std::remove_if(all.begin(), all.end(), [](const QString& p) { return p.contains(QStringLiteral("/.")); }),
              all.end());
    ASSERT_GT(all.size(), 400);
    for (int round = 0; round < 5; ++round)
        EXPECT_EQ(walked(rootPath(), enterAll), all);

    // Every other top folder and every m3 skipped.
    const auto skipped = [](const QString& name) {
        return name == QStringLiteral("m3") || (name.startsWith(u'd') && name.mid(1).toInt() % 2 == 1);
    };
    QStringList some;
    expected(rootPath(), skipped, some);
    some.erase(std::remove_if(some.begin(), some.end(), [](const QString& p) { return p.contains(QStringLiteral("/.")); }),
               some.end());
    EXPECT_EQ(walked(rootPath(), [&](const DirectoryWalker::Entry& entry) {
                  return entry.isDirectory && skipped(entry.name) ? DirectoryWalker::Step::skip
                                                                  : DirectoryWalker::Step::enter;
              }),
              some);

    for (const qsizetype stopAt : {qsizetype(0), qsizetype(1), qsizetype(37), all.size() - 1}) {
        qsizetype seen = 0;
        const QStringList visits = walked(rootPath(), [&](const DirectoryWalker::Entry&) {
            return seen++ == stopAt ? DirectoryWalker::Step::stop : DirectoryWalker::Step::enter;
        });
        EXPECT_EQ(visits, all.mid(0, stopAt + 1)) << stopAt;
    }
}

// A file entry holds its folder open, so the file opens by its name there, but
// never more than a bounded number of folders at once: the entries beyond come
// without one (and are opened by path). Every folder closes with its last entry.
TEST_F(DirectoryWalkerTests, FileEntriesHoldTheirFolderOpenWithinABound)
{
    for (int a = 0; a < 300; ++a)
        write(QStringLiteral("f%1/x.txt").arg(a, 3, 10, QChar(u'0')), "x");
    const auto openDescriptors = [] { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files).size(); };
    const qsizetype before = openDescriptors();
    {
        std::vector<DirectoryWalker::Entry> files;
        DirectoryWalker::walk(rootPath(), DirectoryWalker::Options{true, false}, [&](const DirectoryWalker::Entry& entry) {
            if (!entry.isDirectory)
                files.push_back(entry);
            return DirectoryWalker::Step::enter;
        });
        ASSERT_EQ(files.size(), 300u);
        qsizetype held = 0;
        for (const DirectoryWalker::Entry& file : files) {
            if (!file.folder)
                continue;
            ++held;
            char byte = 0;
            const int fd = ::openat(file.folder->descriptor(), QFile::encodeName(file.name).constData(), O_RDONLY | O_CLOEXEC);
            ASSERT_GE(fd, 0) << file.path.toStdString();
            EXPECT_EQ(::read(fd, &byte, 1), 1);
            EXPECT_EQ(byte, 'x');
            ::close(fd);
        }
        EXPECT_GT(held, 0);
        EXPECT_LT(held, 300);
    }
    EXPECT_EQ(openDescriptors(), before);
}

} // namespace
