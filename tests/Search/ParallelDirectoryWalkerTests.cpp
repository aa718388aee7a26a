/*
 * Compares the walk on several threads with the one-by-one walk of DirectoryWalker. The fixture
 * builds one awkward tree and walks it both ways with the same decisions, recording the files
 * kept, their order and the scope each folder passed down. Further tests end the walk early by a
 * stop or a cancel. The last ones run FindInFilesEngine over whole folders and check its list of
 * files, its counters past the match limit and its cancellation.
 */
#include "SearchFolderTest.h"

#include <Korvex/Search/DirectoryWalker.h>
#include <Korvex/Search/FindInFilesEngine.h>
#include <Korvex/Search/GitIgnoreStack.h>
#include <Korvex/Search/ParallelDirectoryWalker.h>
#include <Korvex/Search/SearchCancellation.h>

#include <QDir>
#include <QFile>

#include <atomic>
#include <mutex>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file's place in the walk and the scope its folder handed down: the path
// of the deepest folder on the way whose name starts with "s".
using Visit = std::pair<QString, QString>;

// Holds the tree, the decisions shared by both walks and the code that records what each walk saw.
// A test calls makeTree first; the walks only read the tree, so they can be repeated on it.
class ParallelDirectoryWalkerTests : public SearchFolderTest {
protected:
    void TearDown() override
    {
        // Unreadable folders would outlive the scratch folder's removal.
        for (const QString& folder : m_locked)
            ::chmod(QFile::encodeName(folder).constData(), 0755);
    }

    // Nested folders of uneven width, names that sort differently by bytes
    // and by case, hidden names, links to files, folders, nowhere and outside
    // the root, a FIFO, and an unreadable folder and file.
    void makeTree()
    {
        // Folder number a holds a + 1 middle folders, and middle folder b holds 3 * b + 1 files.
        // So d2 has sub0 with f0.c, m1 with f0.c to f3.c, and sub2 with f0.c to f6.c.
        for (int a = 0; a < 9; ++a) {
            const QString top = (a % 3 == 0 ? QStringLiteral("s%1") : QStringLiteral("d%1")).arg(a);
            write(top + QStringLiteral("/Readme"), "x");
            write(top + QStringLiteral("/.hidden/inside.c"), "x");
            for (int b = 0; b < a + 1; ++b) {
                // The first letter matters to scopeOf: a "sub" folder opens a scope of its own, an
                // "m" folder keeps its parent's. Files in d1/m1 thus have the empty root scope,
                // those in s3/m1 the scope of s3.
                const QString middle = top + (b % 2 ? QStringLiteral("/m%1") : QStringLiteral("/sub%1")).arg(b);
                for (int c = 0; c < 3 * b + 1; ++c)
                    write(middle + QStringLiteral("/f%1.c").arg(c), "x");
                // The walks do not enter "skip", so the file two levels further down must not
                // appear either.
                if (b == 2)
                    write(middle + QStringLiteral("/skip/deep/never.c"), "x");
                makeFolder(middle + QStringLiteral("/empty"));
            }
        }
        write(QStringLiteral("a.txt"), "x");
        write(QStringLiteral("Z.txt"), "x");
        write(QStringLiteral("\u00e9t\u00e9.txt"), "x");
        write(QStringLiteral("skip/top.c"), "x");
        writeAt(outside(QStringLiteral("elsewhere/far.c")), "x");
        link(QStringLiteral("d1/Readme"), QStringLiteral("d2/link-to-file"));
        link(QStringLiteral("d4"), QStringLiteral("d2/link-to-folder"));
        link(QStringLiteral("nowhere"), QStringLiteral("d2/dangling"));
        link(outside(QStringLiteral("elsewhere")), QStringLiteral("s3/outside-folder"));
        link(outside(QStringLiteral("elsewhere/far.c")), QStringLiteral("s3/outside-file.c"));
        // Neither a folder nor a regular file, so kept turns it down.
        ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("d5/pipe"))).constData(), 0600), 0);
        write(QStringLiteral("d7/locked/hidden-by-mode.c"), "x");
        write(QStringLiteral("d7/unreadable.c"), "x");
        // Locked only after their contents are written, since nothing could be created in the
        // folder afterwards.
        lock(QStringLiteral("d7/locked"), 0);
        lock(QStringLiteral("d7/unreadable.c"), 0);
    }

    void link(const QString& target, const QString& at) const
    {
        // Relative targets are taken from the root of the tree, not from the folder of the link.
        // The target need not exist, which is how the dangling link is made.
        const QString targetPath = QDir::isAbsolutePath(target) ? target : path(target);
        ASSERT_TRUE(QFile::link(targetPath, path(at))) << qPrintable(at);
    }

    void lock(const QString& relative, mode_t mode)
    {
        // Noted before the mode changes, so that TearDown opens the entry again even if the
        // assertion leaves this function.
        m_locked.append(path(relative));
        ASSERT_EQ(::chmod(QFile::encodeName(path(relative)).constData(), mode), 0);
    }

    static bool entered(const DirectoryWalker::Entry& folder) { return folder.name != QStringLiteral("skip"); }
    // Links to regular files pass this test as well: d2/link-to-file is expected in the list.
    static bool kept(const DirectoryWalker::Entry& file) { return file.isRegularFile && !file.name.startsWith(u'Z'); }
    static QString scopeOf(const DirectoryWalker::Entry& folder, const QString& parent)
    {
        return folder.name.startsWith(u's') ? folder.path : parent;
    }

    static bool enterWithScope(const DirectoryWalker::Entry& folder, ParallelDirectoryWalker::Scope& scope)
    {
        // A skipped folder leaves the scope as it was. An entered one gets a new string instead of
        // a change to the old one, which is const and may still be held for other folders.
        if (!entered(folder))
            return false;
        scope = std::make_shared<const QString>(scopeOf(folder, *std::static_pointer_cast<const QString>(scope)));
        return true;
    }

    // The reference: DirectoryWalker's serial walk with the same decisions.
    QList<Visit> serialWalk() const
    {
        QList<Visit> visits;
        // Two stacks kept in step, one element for each folder currently open, beginning with the
        // root and its empty scope. Their last elements belong to the folder whose entries are
        // being visited.
        QStringList scopes{QString()};
        QStringList folders{rootPath()};
        DirectoryWalker::walk(rootPath(), DirectoryWalker::Options{true, false}, [&](const DirectoryWalker::Entry& entry) {
            // Leave the folders the walk has left.
            while (!entry.path.startsWith(folders.back() + u'/')) {
                // The slash in the test keeps a folder "m1" from passing as the parent of "m10/f".
                // The root is a prefix of every visited path, so it stays and the stacks never run
                // empty.
                folders.removeLast();
                scopes.removeLast();
            }
            if (entry.isDirectory) {
                if (!entered(entry))
                    return DirectoryWalker::Step::skip;
                folders.append(entry.path);
                scopes.append(scopeOf(entry, scopes.back()));
                return DirectoryWalker::Step::enter;
            }
            if (kept(entry))
                visits.append({entry.path, scopes.back()});
            return DirectoryWalker::Step::enter;
        });
        return visits;
    }

    // What one parallel walk did. The flag gathers every broken rule of the callbacks: a file
    // worked on twice, a thread number out of range, or a file delivered without its own result.
    struct ParallelRun {
        QList<Visit> visits;
        ParallelDirectoryWalker::Ending ending = ParallelDirectoryWalker::Ending::finished;
        int worked = 0;
        bool workedTwiceOrOutOfTurn = false;
    };

    // `stopAfter` files in order end the walk; `cancelAfter` tasks cancel it.
    ParallelRun parallelWalk(std::size_t threads, int stopAfter = -1, int cancelAfter = -1) const
    {
        ParallelRun run;
        std::mutex lock;
        std::atomic<int> tasks{0};
        ParallelDirectoryWalker::Visitor visitor;
        visitor.enterFolder = enterWithScope;
        visitor.keepFile = [](const DirectoryWalker::Entry& file, const ParallelDirectoryWalker::Scope& scope) {
            // The scope must be a real pointer. The root's is an empty string, not null, so a
            // scope lost on the way would drop files and show up as a difference in the list.
            return kept(file) && std::static_pointer_cast<const QString>(scope);
        };
        std::set<QString> seenByWork;
        visitor.work = [&](ParallelDirectoryWalker::File& file, std::size_t thread) {
            // Work can run on several threads at once, so the set and the counter are changed
            // under the lock.
            const std::lock_guard guard(lock);
            if (thread >= threads || !seenByWork.insert(file.entry.path).second)
                run.workedTwiceOrOutOfTurn = true;
            ++run.worked;
            // The path travels in the result, and inOrder reads it back: this shows that the work
            // on a file was done before its turn and that results are not mixed up between files.
            file.result = file.entry.path;
        };
        visitor.inOrder = [&](ParallelDirectoryWalker::File& file) {
            // The scope is only known to keepFile: the work's result proves the order holds it.
            if (!file.result.has_value() || std::any_cast<QString>(file.result) != file.entry.path)
                run.workedTwiceOrOutOfTurn = true;
            run.visits.append({file.entry.path, QString()});
            // The file is added before the test, so with stopAfter 1 the first file is recorded
            // and the walk ends right behind it. A negative value never stops.
            return stopAfter < 0 || run.visits.size() < stopAfter;
        };
        // fetch_add returns the count before this call. With cancelAfter 0 the first question is
        // answered with yes; with 5 the first five get no and the sixth yes. The count only grows,
        // so the answer stays yes.
        visitor.isCancelled = [&] { return cancelAfter >= 0 && tasks.fetch_add(1) >= cancelAfter; };
        run.ending = ParallelDirectoryWalker::walk(rootPath(), DirectoryWalker::Options{true, false},
                                                   std::make_shared<const QString>(), visitor, threads);
        return run;
    }

    // The scope each kept file was judged with, in any order.
    std::set<Visit> parallelScopes(std::size_t threads) const
    {
        std::mutex lock;
        std::set<Visit> out;
        ParallelDirectoryWalker::Visitor visitor;
        visitor.enterFolder = enterWithScope;
        visitor.keepFile = [&](const DirectoryWalker::Entry& file, const ParallelDirectoryWalker::Scope& scope) {
            if (!kept(file))
                return false;
            // keepFile is called from the walking threads, so the shared set needs the lock. Being
            // a set, it does not depend on the order of the calls.
            const std::lock_guard guard(lock);
            out.insert({file.path, *std::static_pointer_cast<const QString>(scope)});
            return true;
        };
        visitor.work = [](ParallelDirectoryWalker::File&, std::size_t) {};
        // Always going on makes the walk cover the whole tree, so that the set is complete.
        visitor.inOrder = [](ParallelDirectoryWalker::File&) { return true; };
        ParallelDirectoryWalker::walk(rootPath(), DirectoryWalker::Options{true, false},
                                      std::make_shared<const QString>(), visitor, threads);
        return out;
    }

private:
    QStringList m_locked;
};

TEST_F(ParallelDirectoryWalkerTests, KeptFilesComeInTheSerialWalksOrderWithTheirFoldersScopes)
{
    makeTree();
    const QList<Visit> reference = serialWalk();
    // Guards against a tree or reference so small that the comparisons below would prove little.
    ASSERT_GT(reference.size(), 100);
    QStringList order;
    for (const Visit& visit : reference)
        order.append(visit.first);
    // What the tree holds reaches the reference as a user expects it to.
    EXPECT_TRUE(order.contains(path(QStringLiteral("d2/link-to-file"))));
    EXPECT_TRUE(order.contains(path(QStringLiteral("s3/outside-file.c"))));
    EXPECT_FALSE(order.contains(path(QStringLiteral("s3/outside-folder/far.c"))));
    EXPECT_FALSE(order.contains(path(QStringLiteral("d2/link-to-folder/Readme"))));
    EXPECT_FALSE(order.contains(path(QStringLiteral("d5/pipe"))));
    EXPECT_FALSE(order.contains(path(QStringLiteral("skip/top.c"))));

    // Turned into a set because parallelScopes collects its pairs in no fixed order.
    const std::set<Visit> scopes(reference.begin(), reference.end());
    for (const std::size_t threads : {std::size_t(1), std::size_t(3), std::size_t(8)}) {
        // Threads interleave differently from run to run, so each thread count is tried three
        // times.
        for (int round = 0; round < 3; ++round) {
            const ParallelRun run = parallelWalk(threads);
            QStringList walked;
            for (const Visit& visit : run.visits)
                walked.append(visit.first);
            EXPECT_EQ(walked, order) << threads;
            EXPECT_EQ(run.ending, ParallelDirectoryWalker::Ending::finished);
            // Together with the flag below, this says that each listed file was worked on exactly
            // once.
            EXPECT_EQ(run.worked, order.size());
            EXPECT_FALSE(run.workedTwiceOrOutOfTurn);
        }
        EXPECT_EQ(parallelScopes(threads), scopes) << threads;
    }
}

// A stop in order ends the walk right there; a cancel ends it before the tree is done.
TEST_F(ParallelDirectoryWalkerTests, AStopInOrderAndACancelEndTheWalk)
{
    makeTree();
    QStringList order;
    for (const Visit& visit : serialWalk())
        order.append(visit.first);
    // The last value leaves a single file unlisted, the latest point at which a stop still cuts
    // something off.
    for (const int stopAfter : {1, 2, 37, int(order.size()) - 1}) {
        const ParallelRun run = parallelWalk(8, stopAfter);
        QStringList walked;
        for (const Visit& visit : run.visits)
            walked.append(visit.first);
        // Files that other threads may have got ready beyond the stop must not be delivered.
        EXPECT_EQ(walked, order.mid(0, stopAfter)) << stopAfter;
        EXPECT_EQ(run.ending, ParallelDirectoryWalker::Ending::stopped);
    }
    for (const int cancelAfter : {0, 5}) {
        const ParallelRun run = parallelWalk(8, -1, cancelAfter);
        EXPECT_EQ(run.ending, ParallelDirectoryWalker::Ending::cancelled) << cancelAfter;
        EXPECT_LT(run.visits.size(), order.size());
        // Even when cancelled, a walk delivers only files whose work is done.
        EXPECT_FALSE(run.workedTwiceOrOutOfTurn);
    }
    // A visitor without callbacks and a null scope will do here, as a missing root is reported
    // before any folder or file is met.
    const ParallelDirectoryWalker::Visitor nothing;
    EXPECT_EQ(ParallelDirectoryWalker::walk(path(QStringLiteral("missing")), DirectoryWalker::Options{}, nullptr,
                                            nothing, 4),
              ParallelDirectoryWalker::Ending::rootUnreadable);
}

// The search as the window runs it lists what a one-by-one walk with the same
// rules lists, in that order: ".gitignore" files at several depths (one that
// ignores its own folder, a negation below an ignored pattern), the folders
// never entered, hidden names, globs, links and unreadable entries.
TEST_F(ParallelDirectoryWalkerTests, AFolderSearchListsWhatASerialWalkWithTheSameRulesLists)
{
    makeTree();
    write(QStringLiteral(".gitignore"), "*.txt\nm3/\n");
    // Applies within d4 only: f1.c is ignored at any depth there, and keep.txt comes back although
    // the root's "*.txt" ignores it.
    write(QStringLiteral("d4/.gitignore"), "f1.c\n!keep.txt\n");
    write(QStringLiteral("d4/keep.txt"), "x");
    write(QStringLiteral("d6/sub2/.gitignore"), "*\n");
    write(QStringLiteral("d8/node_modules/x.c"), "x");
    write(QStringLiteral("d8/build/y.c"), "x");
    write(QStringLiteral("d8/.git/z.c"), "x");

    const QString prefix = rootPath() + u'/';
    for (const bool gitignore : {true, false}) {
        for (const QString& include : {QString(), QStringLiteral("*.c")}) {
            // The files makeTree writes hold just "x", so the query finds each one that is
            // searched. One missing from the result was left out by the walk or the filters.
            FindInFilesOptions options;
            options.query = QStringLiteral("x");
            options.useGitIgnore = gitignore;
            options.includePatterns = include;
            options.excludePatterns = QStringLiteral("d5/**");
            const std::vector<GlobMatcher> includes = GlobMatcher::list(options.includePatterns);
            const std::vector<GlobMatcher> excludes = GlobMatcher::list(options.excludePatterns);
            // The reference has to name the folders the search never enters, whatever the ignore
            // rules say. If the engine's own set changes, this one must follow.
            const QSet<QString> never{".git", ".svn", ".hg", ".build", "build", "DerivedData", "node_modules"};
            QStringList expected;
            GitIgnoreStack rules(rootPath());
            DirectoryWalker::walk(rootPath(), DirectoryWalker::Options{true, true}, [&](const DirectoryWalker::Entry& entry) {
                const QString relative = entry.path.mid(prefix.size());
                if (entry.isDirectory) {
                    if (never.contains(entry.name))
                        return DirectoryWalker::Step::skip;
                    if (gitignore) {
                        // The folder's own file has to be read before the folder is judged, as it
                        // may ignore the folder itself. Skipping it then keeps everything below
                        // out, whatever deeper rules say.
                        rules.reachFolder(relative);
                        if (rules.isIgnored(relative))
                            return DirectoryWalker::Step::skip;
                    }
                    return DirectoryWalker::Step::enter;
                }
                // An unreadable file is met by the walk but cannot be searched, so the reference
                // leaves it out too.
                if (entry.isRegularFile && !(gitignore && rules.isIgnored(relative))
                    && passesGlobs(relative, includes, excludes) && QFileInfo(entry.path).isReadable())
                    expected.append(relative);
                return DirectoryWalker::Step::enter;
            });
            ASSERT_GT(expected.size(), 50);
            QStringList found;
            for (const auto& group : FindInFilesEngine::search(root(), options, {}).groups)
                found.append(group->relativePath);
            EXPECT_EQ(found, expected) << gitignore << include.toStdString();
        }
    }
    // The rules did keep folders and files out.
    FindInFilesOptions options;
    options.query = QStringLiteral("x");
    options.useGitIgnore = true;
    QStringList found;
    for (const auto& group : FindInFilesEngine::search(root(), options, {}).groups)
        found.append(group->relativePath);
    // Spot checks on the rules written above: "*.txt" in the root drops a.txt, the negation in d4
    // rescues keep.txt, and "f1.c" there reaches down into m1 but spares f0.c. The root's "m3/"
    // applies at any depth, so it takes d8/m3 and leaves d8/m1.
    EXPECT_FALSE(found.contains(QStringLiteral("a.txt")));
    EXPECT_TRUE(found.contains(QStringLiteral("d4/keep.txt")));
    EXPECT_FALSE(found.contains(QStringLiteral("d4/m1/f1.c")));
    EXPECT_TRUE(found.contains(QStringLiteral("d4/m1/f0.c")));
    EXPECT_FALSE(found.contains(QStringLiteral("d6/sub2/f0.c")));
    EXPECT_FALSE(found.contains(QStringLiteral("d8/m3/f0.c")));
    EXPECT_TRUE(found.contains(QStringLiteral("d8/m1/f0.c")));
}

// The walk goes on past the match limit, as far as the file
// limit: the files skipped for their size after it still count.
TEST_F(ParallelDirectoryWalkerTests, SizeSkipsAfterTheMatchLimitStillCount)
{
    // Five files with 4000 matches each make 20000, enough to reach the match limit by the fifth.
    // The b folders come later in order, so their single matches must not be listed or counted as
    // scanned.
    for (int i = 0; i < 5; ++i)
        write(QStringLiteral("a/f%1.txt").arg(i), QByteArray("n ").repeated(4000));
    for (int i = 0; i < 30; ++i)
        write(QStringLiteral("b%1/more.txt").arg(i, 2, 10, QChar(u'0')), "n");
    QFile large(path(QStringLiteral("z/large.txt")));
    // Opening a file does not create its folder, so this must come first.
    QDir().mkpath(path(QStringLiteral("z")));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    // One byte over the size limit, set without writing any data. The name z puts the file behind
    // all others, well after the match limit is reached.
    ASSERT_TRUE(large.resize(FindInFilesEngine::maximumFileSize + 1));
    large.close();
    FindInFilesOptions options;
    options.query = QStringLiteral("n");
    const FindInFilesOutcome limited = FindInFilesEngine::search(root(), options, {});
    EXPECT_EQ(limited.groups.size(), 5u);
    EXPECT_EQ(limited.filesScanned, 5);
    EXPECT_EQ(limited.skippedLargeFiles, 1);
    EXPECT_TRUE(limited.truncated);
}

// A stop while the folders are still being walked ends the search as cancelled.
TEST_F(ParallelDirectoryWalkerTests, ACancelledFolderSearchEndsCancelled)
{
    // Makes 1600 folders with one matching file each, so a search that ran to the end would return
    // 1600 groups.
    for (int a = 0; a < 40; ++a) {
        for (int c = 0; c < 40; ++c)
            write(QStringLiteral("d%1/e%2/f.c").arg(a).arg(c), "x");
    }
    SearchCancellation cancellation;
    std::atomic<int> reports{0};
    FindInFilesOptions options;
    options.query = QStringLiteral("x");
    const FindInFilesOutcome outcome = FindInFilesEngine::search(
        root(), options, {}, &cancellation, [&](qsizetype, qsizetype) {
            // Cancels from within the search, at the second progress report. The counter is
            // atomic, and the exact comparison makes the call happen only once.
            if (++reports == 2)
                cancellation.cancel();
        });
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_LT(outcome.groups.size(), 1600u);
}

} // namespace
