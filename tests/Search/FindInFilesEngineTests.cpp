/*
 * Runs folder searches and a few replaces over real files and checks which files are taken, in
 * what order, under which limits, and how a run ends on an error or a stop. A test writes files
 * through its fixture, builds options with searchFor(), passes them to FindInFilesEngine with the
 * root and the texts of open documents, and usually reduces the outcome with paths() to compare it
 * with a list. Later arguments carry a cancellation, a progress callback and a callback that
 * receives groups during the run. The expected lists are ordered, so the name of an added file
 * decides its place in them.
 */
#include "SearchFolderTest.h"
#include "SearchTestSupport.h"

#include <Korvex/Documents/TextEncoding.h>
#include <Korvex/Search/CompiledRegex.h>
#include <Korvex/Search/FindInFilesEngine.h>
#include <Korvex/Search/SearchCancellation.h>
#include <Korvex/Search/SearchEngine.h>

#include <gtest/gtest.h>

#include <mutex>

#include <sys/stat.h>

namespace {

// Sets nothing but the query, so a test that relies on another option has to set it itself, and
// the rest stay at the defaults of FindInFilesOptions.
FindInFilesOptions searchFor(const QString& query)
{
    FindInFilesOptions options;
    options.query = query;
    return options;
}

// Keeps the order of the groups, so comparing the result with a list checks the sorting as well as
// the selection. Files without a match have no group and so leave no trace here.
QStringList paths(const FindInFilesOutcome& outcome)
{
    QStringList out;
    for (const auto& group : outcome.groups)
        out.append(group->relativePath);
    return out;
}

class FindInFilesEngineTests : public SearchFolderTest {};

// One tree is searched under several option sets. Nearly every file holds the query, so a path
// missing from a result was ruled out by its name or folder and not by its text; .gitignore itself
// is the exception.
TEST_F(FindInFilesEngineTests, FolderModeHonoursHiddenFilesSkipSetGitIgnoreAndGlobs)
{
    write(QStringLiteral(".gitignore"), "*.txt\nignored/\n");
    write(QStringLiteral("a.c"), "needle needle\nsecond needle");
    write(QStringLiteral("b.txt"), "needle");
    write(QStringLiteral("src/c.c"), "x needle");
    write(QStringLiteral("ignored/d.c"), "needle");
    write(QStringLiteral("node_modules/x.c"), "needle");
    write(QStringLiteral(".git/y.c"), "needle");
    write(QStringLiteral("build/z.c"), "needle");
    write(QStringLiteral(".hidden.md"), "needle");
    write(QStringLiteral("image.png"), "needle");

    FindInFilesOptions options = searchFor(QStringLiteral("needle"));
    options.useGitIgnore = true;
    const FindInFilesOutcome first = FindInFilesEngine::search(root(), options, {});
    EXPECT_EQ(paths(first), (QStringList{"a.c", "src/c.c"}));
    ASSERT_EQ(first.groups.size(), 2u);
    const auto& matches = first.groups[0]->matches;
    ASSERT_EQ(matches.size(), 3u);
    // Lines and columns count from 1: in "needle needle" the second match starts at offset 7,
    // which is column 8.
    EXPECT_EQ(matches[1].line, 1);
    EXPECT_EQ(matches[1].column, 8);
    EXPECT_EQ(matches[2].line, 2);
    EXPECT_EQ(matches[2].lineText, QStringLiteral("second needle"));
    EXPECT_EQ(first.groups[0]->url, url(QStringLiteral("a.c")));
    EXPECT_FALSE(first.truncated);

    // Dropping the ignore rules brings back b.txt and ignored/d.c, and showing hidden files brings
    // in .hidden.md. Neither switch lifts the skipping of node_modules, .git and build, or of
    // image.png.
    options.useGitIgnore = false;
    options.hiddenFiles = true;
    const FindInFilesOutcome hidden = FindInFilesEngine::search(root(), options, {});
    EXPECT_EQ(paths(hidden), (QStringList{".hidden.md", "a.c", "b.txt", "ignored/d.c", "src/c.c"}));

    options.hiddenFiles = false;
    options.useGitIgnore = true;
    // A pattern without a slash applies at any depth, so "*.c" takes src/c.c too. Including does
    // not override the ignore rules: ignored/d.c matches the pattern and still stays out.
    options.includePatterns = QStringLiteral("*.c");
    EXPECT_EQ(paths(FindInFilesEngine::search(root(), options, {})), (QStringList{"a.c", "src/c.c"}));
    options.useGitIgnore = false;
    options.includePatterns = QStringLiteral("*.txt");
    EXPECT_EQ(paths(FindInFilesEngine::search(root(), options, {})), QStringList{"b.txt"});
    options.includePatterns.clear();
    // The list is split at commas and the space after one does not count. "src" names a folder and
    // takes out what lies below it, while ignored/d.c is back because the ignore rules are off.
    options.excludePatterns = QStringLiteral("src, *.txt");
    EXPECT_EQ(paths(FindInFilesEngine::search(root(), options, {})), (QStringList{"a.c", "ignored/d.c"}));
}

// The text of an open document replaces what is on disk in both directions: a.c loses its match
// because its open text is "changed", and b.c gains one that its file does not have.
TEST_F(FindInFilesEngineTests, OpenDocumentsWinOverTheDisk)
{
    write(QStringLiteral("a.c"), "needle");
    write(QStringLiteral("b.c"), "nothing");
    write(QStringLiteral("c.c"), "needle");
    const QString outsidePath = outside(QStringLiteral("notes.md"));
    writeAt(outsidePath, "nothing");
    // The four entries are a walked file, a walked file reached through "sub/..", a file outside
    // the root, and a document that has no file on disk.
    const QHash<QUrl, QString> overrides{
        {url(QStringLiteral("a.c")), QStringLiteral("changed")},
        {url(QStringLiteral("sub/../b.c")), QStringLiteral("a needle")},
        {QUrl::fromLocalFile(outsidePath), QStringLiteral("needle in notes")},
        {url(QStringLiteral("unsaved/new.c")), QStringLiteral("needle")},
    };
    const FindInFilesOptions options = searchFor(QStringLiteral("needle"));
    const FindInFilesOutcome folder = FindInFilesEngine::search(root(), options, overrides);
    // Walked files first, then open documents not on that list, by full path.
    EXPECT_EQ(paths(folder), (QStringList{"b.c", "c.c", QDir::cleanPath(outsidePath), "unsaved/new.c"}));

    // With open tabs only, c.c drops out although its file matches, since it is not open. The
    // order is now by full path throughout, which puts the outside document first.
    FindInFilesOptions tabs = options;
    tabs.openTabsOnly = true;
    const FindInFilesOutcome tabsOnly = FindInFilesEngine::search(root(), tabs, overrides);
    EXPECT_EQ(paths(tabsOnly), (QStringList{QDir::cleanPath(outsidePath), "b.c", "unsaved/new.c"}));
    // Counts the four open documents, including a.c, which was searched without a match.
    EXPECT_EQ(tabsOnly.filesScanned, 4);

    // The include patterns apply to open documents as well, so notes.md goes.
    tabs.includePatterns = QStringLiteral("*.c");
    EXPECT_EQ(paths(FindInFilesEngine::search(root(), tabs, overrides)), (QStringList{"b.c", "unsaved/new.c"}));
}

TEST_F(FindInFilesEngineTests, TextFilesWithMediaNamesAreSearched)
{
    // The shared MIME table calls these audio and an image; their bytes are text.
    write(QStringLiteral("board.dts"), "status = \"okay\";\n");
    write(QStringLiteral("board.dtsi"), "status = \"okay\";\n");
    write(QStringLiteral("logo.svg"), "<svg><!-- okay --></svg>\n");
    // The length is passed because the text holds NUL bytes, at which a plain C string would end:
    // 4 letters, 6 NULs and 2 control bytes make 12. The name is like that of board.dts, so the
    // bytes alone keep this file out.
    write(QStringLiteral("noise.dts"), QByteArray("okay\0\0\0\0\0\0\x01\x02", 12));
    write(QStringLiteral("Kconfig"), "okay\n");
    EXPECT_EQ(paths(FindInFilesEngine::search(root(), searchFor(QStringLiteral("okay")), {})),
              (QStringList{"Kconfig", "board.dts", "board.dtsi", "logo.svg"}));
}

// Which files a search reads as text follows the name lists, then the MIME
// table by name, then the first bytes, whichever order the checks run in.
TEST_F(FindInFilesEngineTests, FilesTakenByNameTableAndBytes)
{
    // 6 letters, 6 NULs and 2 control bytes. The query is in there, so a file with these bytes
    // that was wrongly read as text would show up as a match.
    const QByteArray binary("needle\0\0\0\0\0\0\x01\x02", 14);
    // Most kinds of name come once with binary and once with text bytes, to show that the content
    // decides. listed-binary.png is the opposite case: its bytes are plain text, yet the name
    // alone rules it out.
    const struct {
        const char* name;
        QByteArray bytes;
        bool found;
    } cases[] = {
        {"listed-text.c", binary, false},
        {"listed-text-2.c", "needle\n", true},
        {"listed-binary.png", "needle\n", false},
        {"by-table.awk", binary, false},
        {"by-table-text.awk", "needle\n", true},
        {"unknown.zzq", binary, false},
        {"unknown-text.zzq", "needle\n", true},
        {"ambiguous.dat", binary, false},
        {"ambiguous-text.dat", "needle\n", true},
        {"Makefile", "needle\n", true},
    };
    for (const auto& c : cases)
        write(QString::fromLatin1(c.name), c.bytes);
    // Over the size limit counts as skipped whatever the name says.
    QFile large(path(QStringLiteral("large.png")));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    // Sets the length to one byte over the limit without building that much data in memory.
    ASSERT_TRUE(large.resize(FindInFilesEngine::maximumFileSize + 1));
    large.close();

    const FindInFilesOutcome outcome = FindInFilesEngine::search(root(), searchFor(QStringLiteral("needle")), {});
    QStringList expected;
    for (const auto& c : cases) {
        if (c.found)
            expected.append(QString::fromLatin1(c.name));
    }
    expected.sort();
    EXPECT_EQ(paths(outcome), expected);
    // Files turned away by name, bytes or size are not counted as scanned: of the 11 files
    // written, 5 are.
    EXPECT_EQ(outcome.filesScanned, expected.size());
    EXPECT_EQ(outcome.skippedLargeFiles, 1);
}

// Folders whose listing takes several reads of the directory come out whole and
// in byte order.
TEST_F(FindInFilesEngineTests, LongFoldersAreListedWholeInOrder)
{
    // The padding alone makes 3000 names add up to 360,000 bytes, which is what pushes the listing
    // over several reads. Shortening it or writing fewer files would weaken the test.
    const QString padding(120, u'p');
    QStringList expected;
    // Written from the highest number down, so that the order of creation cannot pass for the
    // sorted one.
    for (int i = 2999; i >= 0; --i) {
        const QString name = QStringLiteral("%1-%2.txt").arg(padding).arg(i);
        write(QStringLiteral("long/") + name, "needle");
        expected.append(QStringLiteral("long/") + name);
    }
    // "Z" comes before "p" in byte order, so this file leads the list; a sort that ignores case
    // would put it last.
    write(QStringLiteral("long/Zed.txt"), "needle");
    expected.append(QStringLiteral("long/Zed.txt"));
    // Byte order is not numeric order either: "-1.txt" comes before "-10.txt" because "." is lower
    // than "0", and "-10.txt" comes before "-2.txt".
    std::sort(expected.begin(), expected.end(),
              [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    const FindInFilesOutcome outcome = FindInFilesEngine::search(root(), searchFor(QStringLiteral("needle")), {});
    EXPECT_EQ(paths(outcome), expected);
}

TEST_F(FindInFilesEngineTests, SizeFileAndMatchLimits)
{
    // Overwriting 6 bytes with 6 letters keeps the length exactly at the limit, which is still
    // searched. One more byte in big-over.txt gets it skipped.
    QByteArray exact(FindInFilesEngine::maximumFileSize, 'x');
    exact.replace(0, 6, "needle");
    write(QStringLiteral("big-ok.txt"), exact);
    write(QStringLiteral("big-over.txt"), exact + 'x');
    // One match more than the 4000 kept for a single file, so the cut has to be reported as
    // truncation.
    write(QStringLiteral("many.txt"), QByteArray("q ").repeated(4001));
    const FindInFilesOutcome sized = FindInFilesEngine::search(root(), searchFor(QStringLiteral("needle")), {});
    EXPECT_EQ(paths(sized), QStringList{"big-ok.txt"});
    EXPECT_EQ(sized.skippedLargeFiles, 1);
    EXPECT_FALSE(sized.truncated);  // a large file is its own note, not the result limit

    const FindInFilesOutcome many = FindInFilesEngine::search(root(), searchFor(QStringLiteral("q")), {});
    ASSERT_EQ(paths(many), QStringList{"many.txt"});
    EXPECT_EQ(many.groups[0]->matches.size(), 4000u);
    EXPECT_TRUE(many.truncated);
}

// The first four files give 16000 matches and f4 brings the total to 19999, just short of the
// limit. f5 is therefore still taken, and taken whole, for 20004. f6 would have matched too but
// comes after the stop.
TEST_F(FindInFilesEngineTests, TheMergeStopsAfterTheGroupThatCrossesTheTotal)
{
    for (int i = 0; i < 4; ++i)
        write(QStringLiteral("f%1.txt").arg(i), QByteArray("n ").repeated(4000));
    write(QStringLiteral("f4.txt"), QByteArray("n ").repeated(3999));
    write(QStringLiteral("f5.txt"), QByteArray("n ").repeated(5));
    write(QStringLiteral("f6.txt"), "n");
    const FindInFilesOutcome outcome = FindInFilesEngine::search(root(), searchFor(QStringLiteral("n")), {});
    EXPECT_EQ(paths(outcome), (QStringList{"f0.txt", "f1.txt", "f2.txt", "f3.txt", "f4.txt", "f5.txt"}));
    EXPECT_EQ(outcome.matchCount(), 20004);
    EXPECT_TRUE(outcome.truncated);
}

// What a folder search hands out while it runs is the start of its outcome, the
// same group objects in the same order, with the limits already applied.
TEST_F(FindInFilesEngineTests, GroupsHandedOutWhileRunningStartTheOutcome)
{
    // These folders sort after "a", where 43 of the 300 small files match (i = 0, 7, ... 294). The
    // total is 16043 after d3 and 20042 after d4, so the list ends with d4 and neither d5 nor d6
    // appears.
    for (int i = 0; i < 4; ++i)
        write(QStringLiteral("d%1/f.txt").arg(i), QByteArray("n ").repeated(4000));
    write(QStringLiteral("d4/f.txt"), QByteArray("n ").repeated(3999));
    write(QStringLiteral("d5/f.txt"), "n n");
    write(QStringLiteral("d6/f.txt"), "n");
    for (int i = 0; i < 300; ++i)
        write(QStringLiteral("a/plain%1.txt").arg(i), i % 7 ? "x" : "n");
    const QUrl outsideDocument = QUrl::fromLocalFile(outside(QStringLiteral("open.txt")));

    for (const bool withOutsideDocument : {false, true}) {
        std::mutex lock;
        std::vector<std::shared_ptr<FindInFilesGroup>> handedOut;
        int calls = 0;
        QHash<QUrl, QString> overrides;
        if (withOutsideDocument)
            overrides.insert(outsideDocument, QStringLiteral("n"));
        const FindInFilesOutcome outcome = FindInFilesEngine::search(
            root(), searchFor(QStringLiteral("n")), overrides, nullptr, {},
            [&](std::vector<std::shared_ptr<FindInFilesGroup>> groups) {
                const std::lock_guard guard(lock);
                ++calls;
                handedOut.insert(handedOut.end(), groups.begin(), groups.end());
            });
        EXPECT_TRUE(outcome.truncated);
        ASSERT_FALSE(handedOut.empty());
        // Has to stop the test on failure, because the loop below indexes the outcome by positions
        // in handedOut.
        ASSERT_LE(handedOut.size(), outcome.groups.size());
        // Compares addresses, not contents: a copy of a group with equal matches would fail.
        for (std::size_t i = 0; i < handedOut.size(); ++i)
            EXPECT_EQ(handedOut[i].get(), outcome.groups[i].get()) << i;
        // The match limit ends the list inside the walk: the open document never comes.
        EXPECT_EQ(handedOut.size(), outcome.groups.size()) << withOutsideDocument;
        EXPECT_GE(calls, 1);
    }

    // Without a limit the open document outside the walk comes only with the outcome.
    std::vector<std::shared_ptr<FindInFilesGroup>> handedOut;
    // The 257 small files that hold "x" stay far below the limits. The open document makes group
    // 258 and is the one the callback does not get.
    const FindInFilesOutcome outcome = FindInFilesEngine::search(
        root(), searchFor(QStringLiteral("x")), {{outsideDocument, QStringLiteral("x")}}, nullptr, {},
        [&](std::vector<std::shared_ptr<FindInFilesGroup>> groups) {
            handedOut.insert(handedOut.end(), groups.begin(), groups.end());
        });
    ASSERT_EQ(outcome.groups.size(), handedOut.size() + 1);
    // A group carries the standardized form of its URL, so the expected value goes through the
    // same function.
    EXPECT_EQ(outcome.groups.back()->url, FindInFilesEngine::standardizedFileURL(outsideDocument));
}

// 20 folders of 1000 files with one match each, and one file more. "z" sorts after the "d"
// folders, so z/last.txt is the candidate that gets cut.
TEST_F(FindInFilesEngineTests, TwentyThousandCandidatesAreAllSearchedAndTruncated)
{
    for (int i = 0; i < 20000; ++i)
        write(QStringLiteral("d%1/f%2.txt").arg(i / 1000).arg(i), "x");
    write(QStringLiteral("z/last.txt"), "x");
    // Keeps just the latest report. The last one has to show the work as complete, with a total
    // that leaves out the file that was cut.
    qsizetype lastDone = 0, lastTotal = 0;
    const FindInFilesOutcome outcome = FindInFilesEngine::search(
        root(), searchFor(QStringLiteral("x")), {}, nullptr, [&](qsizetype done, qsizetype total) {
            lastDone = done;
            lastTotal = total;
        });
    EXPECT_EQ(outcome.groups.size(), 20000u);
    EXPECT_EQ(outcome.filesScanned, 20000);
    EXPECT_TRUE(outcome.truncated);
    EXPECT_FALSE(paths(outcome).contains(QStringLiteral("z/last.txt")));
    EXPECT_EQ(lastDone, 20000);
    EXPECT_EQ(lastTotal, 20000);
}

TEST_F(FindInFilesEngineTests, ErrorsCancellationAndSpecialFiles)
{
    write(QStringLiteral("a.txt"), "needle");
    write(QStringLiteral("binary.txt"), QByteArray("needle\0\0\0\0\0\0", 12));
    // The .txt name would let the pipe through a check by name, so its file type has to rule it
    // out.
    ASSERT_EQ(mkfifo(QFile::encodeName(path(QStringLiteral("pipe.txt"))).constData(), 0600), 0);

    // An unclosed group does not compile. The search has to notice before it scans a file, and
    // replace has to give the same message as its single error.
    FindInFilesOptions regex = searchFor(QStringLiteral("("));
    regex.regex = true;
    const FindInFilesOutcome invalid = FindInFilesEngine::search(root(), regex, {});
    ASSERT_TRUE(invalid.error.has_value());
    EXPECT_TRUE(invalid.groups.empty());
    EXPECT_EQ(invalid.filesScanned, 0);
    const FindInFilesReplaceResult invalidReplace =
        FindInFilesEngine::replace(root(), regex, QStringLiteral("x"), false, {}, {});
    EXPECT_EQ(invalidReplace.errors, QStringList{*invalid.error});

    // An empty query is not an error, even with regex still on.
    regex.query.clear();
    EXPECT_FALSE(FindInFilesEngine::search(root(), regex, {}).error.has_value());

    // The FIFO is passed over without being opened, or this would block.
    const FindInFilesOutcome plain = FindInFilesEngine::search(root(), searchFor(QStringLiteral("needle")), {});
    EXPECT_EQ(paths(plain), QStringList{"a.txt"});

    // Cancelled before the run starts, so even a.txt, which would match, must not be in the
    // outcome.
    SearchCancellation cancellation;
    cancellation.cancel();
    const FindInFilesOutcome cancelled =
        FindInFilesEngine::search(root(), searchFor(QStringLiteral("needle")), {}, &cancellation);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_TRUE(cancelled.groups.empty());
    // Searching open tabs takes another route than walking the folder and has to respect the
    // cancellation as well.
    FindInFilesOptions tabs = searchFor(QStringLiteral("needle"));
    tabs.openTabsOnly = true;
    const FindInFilesOutcome cancelledTabs = FindInFilesEngine::search(
        root(), tabs, {{url(QStringLiteral("a.txt")), QStringLiteral("needle")}}, &cancellation);
    EXPECT_TRUE(cancelledTabs.cancelled);
    EXPECT_TRUE(cancelledTabs.groups.empty());
}

TEST(FindInFilesPathTests, RelativePaths)
{
    // "/a/bc" shares its first letters with the root "/a/b" but is not inside it, so the full path
    // comes back. A trailing slash on the root and dot segments in the path make no difference,
    // and the root "/" already ends in its separator.
    const struct {
        QString path;
        QString root;
        QString expected;
    } cases[] = {
        {"/a/b", "/a/b", ""},
        {"/a/b/c.txt", "/a/b", "c.txt"},
        {"/a/b/c.txt", "/a/b/", "c.txt"},
        {"/a/bc/x.txt", "/a/b", "/a/bc/x.txt"},
        {"/a/b/./d/../c.txt", "/a/b", "c.txt"},
        {"/etc/x", "/", "etc/x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindInFilesEngine::relativePath(QUrl::fromLocalFile(c.path), QUrl::fromLocalFile(c.root)), c.expected)
            << c.path.toStdString();
}

} // namespace

namespace {

TEST_F(FindInFilesEngineTests, EachFileIsReadInItsOwnEncoding)
{
    const QString chinese = QStringLiteral("這是一段繁體中文的說明文字，用來測試編碼的偵測。").repeated(4);
    const QString japanese = QStringLiteral("日本語のテキストです。文字コードの判定を確かめます。").repeated(4);
    // Here and in jis.txt the first 17 bytes are ASCII, so the opening of the file does not give
    // its encoding away.
    write(QStringLiteral("utf8.txt"), QByteArray("0123456789abcdef ") + chinese.toUtf8());
    write(QStringLiteral("big5.txt"), *TextEncoding::big5().encode(chinese));
    // ISO-2022-JP uses 7-bit bytes and switches character sets with escape sequences. Such a file
    // has no byte above 0x7F and would pass for plain ASCII if the escapes were not noticed.
    write(QStringLiteral("jis.txt"), QByteArray("0123456789abcdef ") + *TextEncoding::iso2022JP().encode(japanese));
    write(QStringLiteral("nul.txt"), QByteArray("0123456789abcdef 繁體\0\0\0\0\0\0\0\0\0\0\0\0", 35));
    EXPECT_EQ(paths(FindInFilesEngine::search(root(), searchFor(QStringLiteral("繁體中文")), {})),
              (QStringList{"big5.txt", "utf8.txt"}));
    EXPECT_EQ(paths(FindInFilesEngine::search(root(), searchFor(QStringLiteral("文字コード")), {})),
              QStringList{"jis.txt"});
}

} // namespace

TEST_F(FindInFilesEngineTests, ARunawayExpressionEndsTheRunWithAMessageOrWhenStopped)
{
    // The final "b" keeps "$" from matching after the run of a's, so a backtracking matcher tries
    // the ways to divide that run between the two plus signs. Three a's already divide in four
    // ways (aaa, aa+a, a+aa, a+a+a), and each further one doubles the number.
    write(QStringLiteral("a.txt"), QByteArray(100000, 'a') + "b");
    FindInFilesOptions runaway = searchFor(QStringLiteral("(a+)+$"));
    runaway.regex = true;
    runaway.caseSensitive = true;

    const FindInFilesOutcome found = FindInFilesEngine::search(root(), runaway, {});
    EXPECT_EQ(found.error, RegexMatches::runawayMessage());
    EXPECT_TRUE(found.groups.empty());

    const FindInFilesReplaceResult replaced = FindInFilesEngine::replace(root(), runaway, QStringLiteral("x"), false, {}, {});
    ASSERT_EQ(replaced.errors.size(), 1);
    // Looks for the message inside the error instead of comparing the two, so the error may say
    // more than that.
    EXPECT_TRUE(replaced.errors.front().contains(RegexMatches::runawayMessage()));
    EXPECT_EQ(replaced.changedFiles, 0);

    // A stop that comes once the file is being worked on reaches the expression.
    SearchCancellation cancellation;
    // The progress callback does the cancelling, so the run starts normally and is stopped from
    // within. The result must be marked as cancelled without the runaway message, and the file
    // must keep its 100001 bytes.
    const FindInFilesReplaceResult stopped = FindInFilesEngine::replace(
        root(), runaway, QStringLiteral("x"), false, {}, {}, &cancellation,
        [&cancellation](qsizetype, qsizetype) { cancellation.cancel(); });
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_TRUE(stopped.errors.isEmpty());
    EXPECT_EQ(read(QStringLiteral("a.txt")).size(), 100001);
}
