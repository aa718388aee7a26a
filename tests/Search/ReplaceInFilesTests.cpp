/*
 * Runs cross-file replaces in a scratch folder and compares three things: the bytes on disk, the
 * counts and lists in the result, and the journal of backups that an undo reads. The usual path is
 * to write files, call the fixture's replace(), inspect the outcome, then call
 * ReplaceJournal::undoLast() and look at the bytes again. Journals that an ordinary run would not
 * leave behind are built by hand with writeJournal() and manifestOf(). The tests share one piece
 * of static state, ReplaceJournal::baseDirectoryOverride, which has to hold a value before a
 * helper that looks into the journal folder is called.
 */
#include "SearchFolderTest.h"
#include "SearchTestSupport.h"

#include <Korvex/Documents/TextEncoding.h>
#include <Korvex/Search/BufferReplaceJournal.h>
#include <Korvex/Search/FindInFilesEngine.h>
#include <Korvex/Search/ReplaceJournal.h>
#include <Korvex/Search/SearchCancellation.h>
#include <Korvex/Search/SearchEngine.h>
#include <Platform/Foundation/NotificationCenter.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <ctime>

namespace {

// Journals go to a scratch base folder for the test, then the old value returns.
class ReplaceInFilesTests : public SearchFolderTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up before outside() is asked for a path in its scratch area.
        SearchFolderTest::SetUp();
        m_saved = ReplaceJournal::baseDirectoryOverride;
        ReplaceJournal::baseDirectoryOverride = outside(QStringLiteral("backups"));
    }
    // Runs after a failed ASSERT too, so the static override does not leak into the next test. It
    // also covers a test that points the override somewhere else halfway, as
    // BackupFailuresSkipTheFileAndLeaveAGap does.
    void TearDown() override { ReplaceJournal::baseDirectoryOverride = m_saved; }

    static FindInFilesOptions options(const QString& query)
    {
        FindInFilesOptions o;
        o.query = query;
        return o;
    }
    // When `custom` is given it supplies all the options, its own query included, and `query` is
    // ignored; callers then pass {} for it. `modified` holds the files with unsaved changes and
    // `overrides` the text of open tabs, keyed by file URL.
    FindInFilesReplaceResult replace(const QString& query, const QString& with, const QSet<QUrl>& modified = {},
                                     const QHash<QUrl, QString>& overrides = {},
                                     const FindInFilesOptions* custom = nullptr)
    {
        return FindInFilesEngine::replace(root(), custom ? *custom : options(query), with, false, modified, overrides);
    }
    // Lists files and hidden entries as well as folders, so anything left behind in the base
    // folder makes a comparison fail. Dereferences the override, which SetUp() has filled.
    static QStringList journalFolders()
    {
        return QDir(*ReplaceJournal::baseDirectoryOverride).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    // Sorted by name, so the result can be compared with a fixed list.
    static QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

private:
    // Optional, so that an override that was unset before the test goes back to unset and not to
    // an empty path.
    std::optional<QString> m_saved;
};

TEST_F(ReplaceInFilesTests, RoundTripKeepsEncodingsMarksAndLineEnds)
{
    const QByteArray bom("\xEF\xBB\xBF");
    // Carries a byte order mark and CRLF line ends, both of which have to survive the replace and
    // the undo.
    const QByteArray utf8 = bom + "needle\r\nneedle needle\r\n";
    // Long enough for the charset guess to be sure of Big5.
    const QString chinese = QStringLiteral("這是一段繁體中文的說明文字，用來測試編碼的偵測。").repeated(4);
    // The needle is plain ASCII inside Big5 text, so the match depends on decoding the file and
    // the result on encoding it back the same way.
    const QByteArray big5 = *TextEncoding::big5().encode(chinese + QStringLiteral(" needle\n"));
    write(QStringLiteral("a.txt"), utf8);
    write(QStringLiteral("b.txt"), big5);
    write(QStringLiteral("c.txt"), "no match");
    write(QStringLiteral("d.txt"), "needle\n");

    const FindInFilesReplaceResult result = replace(QStringLiteral("needle"), QStringLiteral("繁體"));
    EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(u'|').toStdString();
    // a.txt, b.txt and d.txt change and c.txt has no match. The five replacements are three in
    // a.txt and one each in b.txt and d.txt.
    EXPECT_EQ(result.changedFiles, 3);
    EXPECT_EQ(result.replacements, 5);
    EXPECT_EQ(read(QStringLiteral("a.txt")), bom + QStringLiteral("繁體\r\n繁體 繁體\r\n").toUtf8());
    // Checks the encoding apart from the text: a file rewritten as UTF-8 would hold the right
    // characters and still fail here.
    EXPECT_EQ(TextEncoding::detect(read(QStringLiteral("b.txt"))), TextEncoding::big5());
    EXPECT_EQ(TextEncoding::big5().decode(read(QStringLiteral("b.txt"))), chinese + QStringLiteral(" 繁體\n"));
    ASSERT_TRUE(result.journalDirectory.has_value());
    // One backup for each changed file, numbered from zero, plus the manifest. c.txt takes no
    // number because it was not changed.
    EXPECT_EQ(filesIn(*result.journalDirectory), (QStringList{"0000.dat", "0001.dat", "0002.dat", "manifest.json"}));
    // The folder's name has to equal its own upper-case form, so it may hold no lower-case
    // letters.
    EXPECT_EQ(QFileInfo(*result.journalDirectory).fileName(),
              QFileInfo(*result.journalDirectory).fileName().toUpper());

    const QJsonObject record =
        QJsonDocument::fromJson(readAt(*result.journalDirectory + QStringLiteral("/manifest.json"))).object();
    // The searched folder is stored with the entries. A record without it cannot be undone, as
    // AnOldRecordIsSetAsideWithItsBackupsAndNotOfferedAgain shows.
    EXPECT_EQ(record.value(QStringLiteral("roots")).toArray(), QJsonArray{rootPath()});
    const QJsonArray manifest = record.value(QStringLiteral("entries")).toArray();
    ASSERT_EQ(manifest.size(), 3);
    // Entries stand in the order a.txt, b.txt, d.txt, so index 2 is d.txt with backup 0002.dat.
    EXPECT_EQ(manifest[0].toObject().value(QStringLiteral("original")).toString(), path(QStringLiteral("a.txt")));
    EXPECT_EQ(manifest[2].toObject().value(QStringLiteral("backup")).toString(), QStringLiteral("0002.dat"));

    const ReplaceJournal::UndoResult undo = ReplaceJournal::undoLast();
    EXPECT_EQ(undo.restored, 3);
    EXPECT_FALSE(undo.error.has_value());
    // Compared as raw bytes, so the mark, the CRLF ends and the Big5 bytes must come back exactly,
    // not just as equal text.
    EXPECT_EQ(read(QStringLiteral("a.txt")), utf8);
    EXPECT_EQ(read(QStringLiteral("b.txt")), big5);
    EXPECT_EQ(read(QStringLiteral("d.txt")), "needle\n");
    // An undo that gave back every file removes its journal, which is why the second call below
    // finds nothing to undo and reports it as an error.
    EXPECT_FALSE(QFileInfo::exists(*result.journalDirectory));

    const ReplaceJournal::UndoResult again = ReplaceJournal::undoLast();
    EXPECT_EQ(again.restored, 0);
    EXPECT_EQ(again.error, QStringLiteral("沒有可復原的跨檔取代紀錄"));
}

TEST_F(ReplaceInFilesTests, OnlyTheNewestJournalThatWroteFilesIsKept)
{
    write(QStringLiteral("a.txt"), "one");
    // Two entries that are not journals. The first run that writes files clears them from the base
    // folder, so the listing below holds its journal alone.
    QDir().mkpath(outside(QStringLiteral("backups/stray-folder")));
    writeAt(outside(QStringLiteral("backups/stray-file")), "x");
    const FindInFilesReplaceResult first = replace(QStringLiteral("one"), QStringLiteral("two"));
    ASSERT_TRUE(first.journalDirectory.has_value());
    EXPECT_EQ(journalFolders(), QStringList{QFileInfo(*first.journalDirectory).fileName()});

    // A run without a match makes no journal and must leave the earlier one in place; otherwise a
    // fruitless replace would cost the user the undo of the last real one.
    const FindInFilesReplaceResult none = replace(QStringLiteral("absent"), QStringLiteral("x"));
    EXPECT_FALSE(none.journalDirectory.has_value());
    EXPECT_EQ(journalFolders(), QStringList{QFileInfo(*first.journalDirectory).fileName()});

    const FindInFilesReplaceResult second = replace(QStringLiteral("two"), QStringLiteral("three"));
    ASSERT_TRUE(second.journalDirectory.has_value());
    EXPECT_EQ(journalFolders(), QStringList{QFileInfo(*second.journalDirectory).fileName()});
    // Only the last step can be taken back: the text goes from "three" to "two", and the journal
    // that held "one" is already gone.
    EXPECT_EQ(ReplaceJournal::undoLast().restored, 1);
    EXPECT_EQ(read(QStringLiteral("a.txt")), "two");
}

TEST_F(ReplaceInFilesTests, OpenDocumentsChangeInMemoryAndModifiedFilesAreSkipped)
{
    write(QStringLiteral("a.c"), "needle");
    write(QStringLiteral("open.c"), "needle on disk");
    write(QStringLiteral("modified.c"), "needle");
    const QString notes = outside(QStringLiteral("notes.md"));
    writeAt(notes, "needle");
    // The text in the tab differs from the text on disk, so the result shows which of the two was
    // searched. open.c has two needles in its tab and one on disk.
    const QHash<QUrl, QString> overrides{{url(QStringLiteral("open.c")), QStringLiteral("needle needle in tab")},
                                         {QUrl::fromLocalFile(notes), QStringLiteral("needle in notes")}};
    // open.c is listed as modified too, yet it is not skipped, because its tab text is at hand in
    // `overrides`. modified.c has no such text, and writing its file would clash with the unsaved
    // changes.
    const QSet<QUrl> modified{url(QStringLiteral("modified.c")), url(QStringLiteral("open.c"))};

    FindInFilesOptions onlyC = options(QStringLiteral("needle"));
    onlyC.includePatterns = QStringLiteral("*.c");
    const FindInFilesReplaceResult result = replace({}, QStringLiteral("pin"), modified, overrides, &onlyC);
    EXPECT_EQ(result.changedFiles, 2);  // a.c on disk and open.c in its tab
    // One in a.c and two in the tab text of open.c. notes.md does not fit the *.c pattern and adds
    // nothing.
    EXPECT_EQ(result.replacements, 3);
    EXPECT_EQ(result.skippedModifiedFiles, QList<QUrl>{url(QStringLiteral("modified.c"))});
    EXPECT_EQ(result.updatedBuffers.size(), 1);
    EXPECT_EQ(result.updatedBuffers.value(url(QStringLiteral("open.c"))), QStringLiteral("pin pin in tab"));
    EXPECT_EQ(read(QStringLiteral("open.c")), "needle on disk");
    EXPECT_EQ(read(QStringLiteral("modified.c")), "needle");
    EXPECT_EQ(read(QStringLiteral("a.c")), "pin");

    // Without a pattern the open tab outside the searched folder takes part as well. Only its
    // buffer text is returned; the file on disk keeps its needle.
    const FindInFilesReplaceResult everywhere =
        replace(QStringLiteral("needle"), QStringLiteral("pin"), modified, overrides);
    EXPECT_EQ(everywhere.updatedBuffers.value(QUrl::fromLocalFile(notes)), QStringLiteral("pin in notes"));
    EXPECT_EQ(readAt(notes), "needle");

    FindInFilesOptions tabs = options(QStringLiteral("needle"));
    tabs.openTabsOnly = true;
    // The two tabs change in memory and no file is written, so there is nothing to back up and no
    // journal. `modified` is empty here, so modified.c is left alone because it is not an open
    // tab, not because it was skipped.
    const FindInFilesReplaceResult tabsOnly = replace({}, QStringLiteral("pin"), {}, overrides, &tabs);
    EXPECT_EQ(tabsOnly.changedFiles, 2);
    EXPECT_FALSE(tabsOnly.journalDirectory.has_value());
    EXPECT_EQ(read(QStringLiteral("modified.c")), "needle");
}

TEST_F(ReplaceInFilesTests, PerFileFailuresLeaveTheFileAsItWas)
{
    // Windows-1252 has no code for 中, so the replaced text cannot be saved in this file's
    // encoding. The file must stay as it is instead of losing characters or changing encoding.
    const QByteArray latin = *TextEncoding::windows1252().encode(QStringLiteral("café needle"));
    write(QStringLiteral("latin.txt"), latin);
    write(QStringLiteral("many.txt"), QByteArray("q ").repeated(4001));
    write(QStringLiteral("fine.txt"), "q");
    // The anchored branch matches fine.txt, whose whole line is "q", but not many.txt, whose
    // single line holds 4001 of them. The first run therefore changes one file and reports one
    // error, for latin.txt.
    FindInFilesOptions o = options(QStringLiteral("needle|^q$"));
    o.regex = true;
    const FindInFilesReplaceResult result = replace({}, QStringLiteral("中"), {}, {}, &o);
    EXPECT_EQ(read(QStringLiteral("latin.txt")), latin);
    EXPECT_EQ(result.changedFiles, 1);
    ASSERT_EQ(result.errors.size(), 1);
    EXPECT_TRUE(result.errors[0].startsWith(QStringLiteral("latin.txt: "))) << result.errors[0].toStdString();

    // Now each q in many.txt counts, and 4001 is over the limit for one file. The file is refused
    // as a whole, not replaced up to the limit. fine.txt holds 中 by this time and no longer
    // matches.
    const FindInFilesReplaceResult over = replace(QStringLiteral("q"), QStringLiteral("r"));
    EXPECT_EQ(read(QStringLiteral("many.txt")), QByteArray("q ").repeated(4001));
    EXPECT_EQ(over.errors,
              QStringList{QStringLiteral("many.txt: ") + SearchEngine::overLimitMessage(FindInFilesEngine::matchesPerFile)});
}

// One folder with every way a file can be reached twice or from outside, and
// every way the undo can meet a file that moved on after the run.
TEST_F(ReplaceInFilesTests, EachFileOnceNothingOutsideAndTheUndoSparesLaterWork)
{
    write(QStringLiteral("a.txt"), "foo");
    ASSERT_TRUE(QFile::link(path(QStringLiteral("a.txt")), path(QStringLiteral("link-in.txt"))));
    write(QStringLiteral("b.txt"), "foo foo");
    // A hard link is a second name for the same data and cannot be told from the first by looking
    // for a symbolic link.
    ASSERT_EQ(::link(QFile::encodeName(path(QStringLiteral("b.txt"))).constData(),
                     QFile::encodeName(path(QStringLiteral("hard.txt"))).constData()), 0);
    writeAt(outside(QStringLiteral("target.txt")), "foo");
    ASSERT_TRUE(QFile::link(outside(QStringLiteral("target.txt")), path(QStringLiteral("link-out.txt"))));
    write(QStringLiteral("edited.txt"), "foo");
    write(QStringLiteral("locked.txt"), "foo");
    write(QStringLiteral("plain.txt"), "foo");

    // The replacement contains the query, so a file handled twice would show it: "foo" would end
    // as "foo++".
    const FindInFilesReplaceResult result = replace(QStringLiteral("foo"), QStringLiteral("foo+"));
    EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(u'|').toStdString();
    // The five are a.txt, b.txt with hard.txt as one file, edited.txt, locked.txt and plain.txt.
    // b.txt holds two matches, which makes six replacements.
    EXPECT_EQ(result.changedFiles, 5);
    EXPECT_EQ(result.replacements, 6);
    EXPECT_EQ(read(QStringLiteral("a.txt")), "foo+");
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("link-in.txt"))).isSymLink());
    EXPECT_EQ(read(QStringLiteral("b.txt")), "foo+ foo+");
    // Both names show the new text although the file was counted once, so the write went into the
    // existing file. Putting a new file in its place would have left hard.txt with the old text.
    EXPECT_EQ(read(QStringLiteral("hard.txt")), "foo+ foo+");
    EXPECT_EQ(readAt(outside(QStringLiteral("target.txt"))), "foo");
    // The link is named by its own path inside the folder, not by its target's.
    EXPECT_EQ(result.skippedOutsideFiles, QList<QUrl>{url(QStringLiteral("link-out.txt"))});
    EXPECT_TRUE(ReplaceJournal::canUndoLast());

    // Later work: one file edited, one made read-only (which stops root too).
    write(QStringLiteral("edited.txt"), "mine");
    ASSERT_TRUE(QFile::setPermissions(path(QStringLiteral("locked.txt")), QFile::ReadOwner));
    const ReplaceJournal::UndoResult undo = ReplaceJournal::undoLast();
    EXPECT_FALSE(undo.error.has_value());
    // a.txt, b.txt and plain.txt come back. edited.txt no longer holds what the run wrote and goes
    // to changedSince; locked.txt still does but cannot be written, so it goes to failed. The
    // difference matters below: a failed file can be tried again, a changed one is left to the
    // user.
    EXPECT_EQ(undo.restored, 3);
    EXPECT_EQ(undo.changedSince, QStringList{path(QStringLiteral("edited.txt"))});
    ASSERT_EQ(undo.failed.size(), 1);
    EXPECT_TRUE(undo.failed[0].startsWith(path(QStringLiteral("locked.txt")))) << undo.failed[0].toStdString();
    EXPECT_EQ(read(QStringLiteral("a.txt")), "foo");
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("link-in.txt"))).isSymLink());
    EXPECT_EQ(read(QStringLiteral("b.txt")), "foo foo");
    EXPECT_EQ(read(QStringLiteral("hard.txt")), "foo foo");
    EXPECT_EQ(read(QStringLiteral("plain.txt")), "foo");
    EXPECT_EQ(read(QStringLiteral("edited.txt")), "mine");
    EXPECT_EQ(read(QStringLiteral("locked.txt")), "foo+");
    EXPECT_EQ(readAt(outside(QStringLiteral("target.txt"))), "foo");

    // The file that failed keeps the record offered, and the command on without
    // asking the disk; once it is back, nothing is.
    EXPECT_TRUE(ReplaceJournal::canUndoLast());
    EXPECT_TRUE(ReplaceJournal::undoMayBeAvailable());
    ASSERT_TRUE(QFile::setPermissions(path(QStringLiteral("locked.txt")), QFile::ReadOwner | QFile::WriteOwner));
    const ReplaceJournal::UndoResult again = ReplaceJournal::undoLast();
    // Only locked.txt is left to restore. The files given back by the first undo are not counted
    // again, and edited.txt still keeps the later text.
    EXPECT_EQ(again.restored, 1);
    EXPECT_TRUE(again.failed.isEmpty());
    EXPECT_EQ(read(QStringLiteral("locked.txt")), "foo");
    EXPECT_EQ(read(QStringLiteral("edited.txt")), "mine");
    EXPECT_FALSE(ReplaceJournal::canUndoLast());
    EXPECT_FALSE(ReplaceJournal::undoMayBeAvailable());
    // The edited file's earlier bytes stay, and nothing else.
    ASSERT_EQ(again.keptDirectory, ReplaceJournal::latestDirectory());
    ASSERT_TRUE(again.keptDirectory.has_value());
    const QStringList kept = QDir(*again.keptDirectory).entryList({QStringLiteral("*.dat")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(readAt(*again.keptDirectory + u'/' + kept[0]), "foo");
    // The record shrinks along with the backups, so it lists just the file whose earlier bytes are
    // still in the folder.
    EXPECT_EQ(ReplaceJournalRecord::read(*again.keptDirectory)->entries.size(), 1u);
}

// A journal whose every file was edited since offers nothing, and its undo
// changes nothing.
TEST_F(ReplaceInFilesTests, ARecordWhoseFilesAllMovedOnIsNotOffered)
{
    write(QStringLiteral("a.txt"), "foo");
    ASSERT_TRUE(replace(QStringLiteral("foo"), QStringLiteral("bar")).journalDirectory.has_value());
    write(QStringLiteral("a.txt"), "bar, then more");
    // The journal is still there, but the file no longer holds the "bar" that the run wrote.
    // Putting "foo" back would destroy the later text.
    EXPECT_FALSE(ReplaceJournal::canUndoLast());
    const ReplaceJournal::UndoResult undo = ReplaceJournal::undoLast();
    EXPECT_EQ(undo.restored, 0);
    EXPECT_EQ(undo.changedSince, QStringList{path(QStringLiteral("a.txt"))});
    EXPECT_EQ(read(QStringLiteral("a.txt")), "bar, then more");
}

TEST_F(ReplaceInFilesTests, BackupFailuresSkipTheFileAndLeaveAGap)
{
    // add() is handed the previous and the new bytes, so no files are needed under /x.
    auto journal = ReplaceJournal::make({QStringLiteral("/x")});
    ASSERT_TRUE(journal);
    QDir().mkpath(journal->directory() + QStringLiteral("/0001.dat"));  // cannot become a file
    EXPECT_TRUE(journal->add(QStringLiteral("/x/a"), "a", "new"));
    EXPECT_FALSE(journal->add(QStringLiteral("/x/b"), "b", "new"));
    EXPECT_TRUE(journal->add(QStringLiteral("/x/c"), "c", "new"));
    ASSERT_EQ(journal->entries().size(), 2u);
    // The failed second backup uses up its number, so the third file gets 0002.dat and the list
    // has two entries with a gap between their names.
    EXPECT_EQ(journal->entries()[1].backup, QStringLiteral("0002.dat"));
    journal->discard();
    EXPECT_FALSE(QFileInfo::exists(journal->directory()));

    // The base path is an ordinary file here, so no journal folder can be made beneath it. The run
    // stops with one error before it writes anything, since a file must not change without a
    // backup.
    ReplaceJournal::baseDirectoryOverride = outside(QStringLiteral("a-file"));
    writeAt(outside(QStringLiteral("a-file")), "x");
    write(QStringLiteral("a.txt"), "needle");
    const FindInFilesReplaceResult result = replace(QStringLiteral("needle"), QStringLiteral("pin"));
    EXPECT_EQ(result.errors, QStringList{QStringLiteral("無法建立備份資料夾")});
    EXPECT_EQ(read(QStringLiteral("a.txt")), "needle");
}

TEST_F(ReplaceInFilesTests, AManifestThatCannotBeWrittenKeepsTheBackups)
{
    auto journal = ReplaceJournal::make({rootPath()});
    ASSERT_TRUE(journal);
    ASSERT_TRUE(journal->add(path(QStringLiteral("a.txt")), "previous", "new"));
    // A folder in the manifest's place makes the write in finish() fail. The backups must outlive
    // that, as they are the only copy of the earlier bytes.
    QDir().mkpath(journal->directory() + QStringLiteral("/manifest.json"));
    const ReplaceJournal::Finish finished = journal->finish();
    EXPECT_FALSE(finished.directory.has_value());
    ASSERT_TRUE(finished.error.has_value());
    EXPECT_EQ(readAt(journal->directory() + QStringLiteral("/0000.dat")), "previous");

    // A later run keeps these orphaned backups too.
    write(QStringLiteral("b.txt"), "needle");
    // An ordinary older journal would be removed by this run. One without a readable manifest is
    // spared.
    const FindInFilesReplaceResult later = replace(QStringLiteral("needle"), QStringLiteral("pin"));
    ASSERT_TRUE(later.journalDirectory.has_value());
    EXPECT_EQ(readAt(journal->directory() + QStringLiteral("/0000.dat")), "previous");
}

// Writes a journal folder by hand with the given record and backups.
QString writeJournal(const QString& name, const QByteArray& manifest, const QList<std::pair<QString, QByteArray>>& backups)
{
    const QString folder = *ReplaceJournal::baseDirectoryOverride + u'/' + name;
    for (const auto& [file, bytes] : backups)
        SearchFolderTest::writeAt(folder + u'/' + file, bytes);
    SearchFolderTest::writeAt(folder + QStringLiteral("/manifest.json"), manifest);
    return folder;
}

// A record over `root` of original path, backup name and the bytes the run wrote
// there; each backup's own digest is taken from `backups` (a missing one gets none).
QByteArray manifestOf(const QString& root, const QList<std::tuple<QString, QString, QByteArray>>& entries,
                      const QList<std::pair<QString, QByteArray>>& backups)
{
    QJsonArray array;
    for (const auto& [original, backup, written] : entries) {
        // "digest" and "size" describe the bytes the run left in the original file, by which the
        // undo can tell whether the file has changed since. "extra" is a key of no use to the
        // record, which the reader has to put up with.
        QJsonObject entry{{"backup", backup}, {"original", original}, {"extra", 1},
                          {"digest", ReplaceJournal::digestOf(written)}, {"size", double(written.size())}};
        for (const auto& [file, bytes] : backups) {
            // Matches on the exact name, so an entry whose backup is absent from `backups`, or is
            // written as "../0000.dat", gets no backup digest or size.
            if (file == backup) {
                entry.insert("backupDigest", ReplaceJournal::digestOf(bytes));
                entry.insert("backupSize", double(bytes.size()));
            }
        }
        array.append(entry);
    }
    return QJsonDocument(QJsonObject{{"roots", QJsonArray{root}}, {"entries", array}}).toJson();
}

// Builds the manifest from the same `backups` it writes, so the digests agree with the files. The
// overload taking raw bytes serves for manifests that are damaged on purpose.
QString writeJournal(const QString& name, const QString& root,
                     const QList<std::tuple<QString, QString, QByteArray>>& entries,
                     const QList<std::pair<QString, QByteArray>>& backups)
{
    return writeJournal(name, manifestOf(root, entries, backups), backups);
}

TEST_F(ReplaceInFilesTests, UndoSkipsEntriesItCannotUse)
{
    write(QStringLiteral("a.txt"), "new a");
    write(QStringLiteral("b.txt"), "new b");
    // One usable entry followed by four that must be refused: a backup that is missing, a backup
    // name that leads out of the journal folder, a relative original path, and an original path
    // with ".." in it.
    writeJournal(QStringLiteral("J1"), rootPath(),
                 {{path(QStringLiteral("a.txt")), "0000.dat", "new a"},
                  {path(QStringLiteral("b.txt")), "0001.dat", "new b"},  // backup missing
                  {path(QStringLiteral("c.txt")), "../0000.dat", "x"},
                  {QStringLiteral("relative/c.txt"), "0000.dat", "x"},
                  {path(QStringLiteral("x/../c.txt")), "0000.dat", "x"}},
                 {{"0000.dat", "old a"}});
    const ReplaceJournal::UndoResult undo = ReplaceJournal::undoLast();
    EXPECT_EQ(undo.restored, 1);
    EXPECT_EQ(read(QStringLiteral("a.txt")), "old a");
    EXPECT_EQ(read(QStringLiteral("b.txt")), "new b");
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("c.txt"))));
    // The four refused entries are listed one by one while a.txt is still restored; bad entries do
    // not turn the whole undo into an error.
    EXPECT_EQ(undo.notRestored.size(), 4);
    EXPECT_FALSE(undo.error.has_value());
}

TEST_F(ReplaceInFilesTests, UndoFailuresAndTheChoiceOfJournal)
{
    writeJournal(QStringLiteral("broken"), "{not json", {});
    EXPECT_EQ(ReplaceJournal::undoLast().error, QStringLiteral("備份清單損毀"));
    // Each damaged journal is removed before the next is written, so that undoLast() cannot pick
    // the earlier one.
    QDir(outside(QStringLiteral("backups/broken"))).removeRecursively();

    // Valid JSON, but its entry names no backup. It gets the same message as text that does not
    // parse.
    writeJournal(QStringLiteral("shape"), R"([{"original": "/x"}])", {});
    EXPECT_EQ(ReplaceJournal::undoLast().error, QStringLiteral("備份清單損毀"));
    QDir(outside(QStringLiteral("backups/shape"))).removeRecursively();

    // A file whose folder is gone, or that became a folder, is listed and the undo goes on.
    write(QStringLiteral("a.txt"), "A");
    write(QStringLiteral("c.txt"), "C");
    makeFolder(QStringLiteral("d.txt"));
    const QString gone = writeJournal(QStringLiteral("gone"), rootPath(),
                 {{path(QStringLiteral("a.txt")), "0000.dat", "A"},
                  {path(QStringLiteral("no/such/b.txt")), "0001.dat", "B"},
                  {path(QStringLiteral("c.txt")), "0002.dat", "C"},
                  {path(QStringLiteral("d.txt")), "0003.dat", "D"}},
                 {{"0000.dat", "a"}, {"0001.dat", "b"}, {"0002.dat", "c"}, {"0003.dat", "d"}});
    const ReplaceJournal::UndoResult went = ReplaceJournal::undoLast();
    EXPECT_EQ(went.restored, 2);
    // A missing folder and a folder in the file's place count as changes made since the run, not
    // as failures. c.txt comes after the first of them and is still restored.
    EXPECT_EQ(went.changedSince, (QStringList{path(QStringLiteral("no/such/b.txt")), path(QStringLiteral("d.txt"))}));
    EXPECT_EQ(read(QStringLiteral("a.txt")), "a");
    EXPECT_EQ(read(QStringLiteral("c.txt")), "c");
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("d.txt"))).isDir());
    // The two it could not give back keep their backups.
    EXPECT_EQ(QDir(gone).entryList({QStringLiteral("*.dat")}, QDir::Files), (QStringList{"0001.dat", "0003.dat"}));
    // Backups remain in the folder, yet nothing in it can be restored, so the undo is not offered.
    EXPECT_FALSE(ReplaceJournal::canUndoLast());
    QDir(gone).removeRecursively();

    // The newer of two journals is undone.
    write(QStringLiteral("x.txt"), "now");
    const QString older = writeJournal(QStringLiteral("older"), rootPath(),
                                       {{path(QStringLiteral("x.txt")), "0000.dat", "now"}}, {{"0000.dat", "older"}});
    const QString newer = writeJournal(QStringLiteral("newer"), rootPath(),
                                       {{path(QStringLiteral("x.txt")), "0000.dat", "now"}}, {{"0000.dat", "newer"}});
    // Leaves the access time alone and sets the modification time of "older" a minute ahead. The
    // journal written first thus becomes the latest, which shows that the choice goes by the
    // folder's time and not by its name or the order of writing.
    const timespec later[2] = {{0, UTIME_OMIT}, {time(nullptr) + 60, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(older).constData(), later, 0), 0);
    EXPECT_EQ(ReplaceJournal::latestDirectory(), QDir::cleanPath(older));
    EXPECT_EQ(ReplaceJournal::undoLast().restored, 1);
    EXPECT_EQ(read(QStringLiteral("x.txt")), "older");
    // The used journal is gone and the other one moves up, even though x.txt no longer holds the
    // text it recorded.
    EXPECT_EQ(ReplaceJournal::latestDirectory(), QDir::cleanPath(newer));
}

// A run killed before its manifest: offered at launch, not by the undo command,
// and kept on request as an ordinary journal.
TEST_F(ReplaceInFilesTests, KeepingAnInterruptedRunMakesItTheLastReplace)
{
    // The file already holds the bytes that add() is told were written, so the undo at the end
    // finds it unchanged and may restore it.
    write(QStringLiteral("a.txt"), "new");
    auto journal = ReplaceJournal::make({rootPath()});
    ASSERT_TRUE(journal);
    ASSERT_TRUE(journal->add(path(QStringLiteral("a.txt")), "old", "new"));
    const QString folder = journal->directory();
    // Destroying the journal without finish() or discard() leaves its folder and backups on disk,
    // as an ended process would.
    journal.reset();  // killed before finish()
    ASSERT_EQ(ReplaceJournal::interruptedDirectories(), QStringList{folder});
    EXPECT_FALSE(ReplaceJournal::latestDirectory().has_value());
    // The entry can be read although finish() never ran, so it must have been stored by the time
    // add() returned.
    ASSERT_TRUE(ReplaceJournalRecord::read(folder).has_value());
    EXPECT_EQ(ReplaceJournalRecord::read(folder)->entries.size(), 1u);

    ASSERT_TRUE(ReplaceJournal::keepInterrupted(folder));
    EXPECT_TRUE(ReplaceJournal::interruptedDirectories().isEmpty());
    EXPECT_EQ(ReplaceJournal::latestDirectory(), QDir::cleanPath(folder));
    EXPECT_TRUE(ReplaceJournal::canUndoLast());
    EXPECT_EQ(ReplaceJournal::undoLast().restored, 1);
    EXPECT_EQ(read(QStringLiteral("a.txt")), "old");
}

// Needs no folder, hence the plain TEST. The journal is shared, so the first take also empties it
// for whatever runs after this test. The second take shows that the same changes cannot be handed
// out twice.
TEST(BufferReplaceJournalTests, TakeLeavesAnEmptyTable)
{
    BufferReplaceJournal::shared().setChanges({{QUrl::fromLocalFile(QStringLiteral("/a")), {"old", "new"}}});
    EXPECT_EQ(BufferReplaceJournal::shared().takeChanges().size(), 1);
    EXPECT_TRUE(BufferReplaceJournal::shared().takeChanges().isEmpty());
}

} // namespace

// Names whose bytes are not UTF-8 read with U+FFFD, which names nothing: the walk
// keeps their bytes, so a search reads such a file (its own name, or a folder's
// on the way) as grep does. A replace cannot write such a path into its record,
// so it leaves the file as it is and names it as skipped; a file without a match
// is not named.
TEST_F(ReplaceInFilesTests, NamesThatAreNotUtf8AreSearchedAndSkippedByName)
{
    const QByteArray rootBytes = QFile::encodeName(rootPath());
    // Uses system calls with byte paths, because a QString cannot carry these names unchanged. An
    // ASSERT in here leaves only the lambda: the failure is recorded, but the test body runs on.
    const auto writeRaw = [](const QByteArray& path, const QByteArray& bytes) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << path.constData();
        ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        ::close(fd);
    };
    // Reads at most 4096 bytes in one call, plenty for these short files. A file that cannot be
    // read gives a marker text, so it is not mistaken for an empty one.
    const auto readRaw = [](const QByteArray& path) {
        QByteArray bytes(4096, 0);
        const int fd = ::open(path.constData(), O_RDONLY);
        const ssize_t got = fd < 0 ? -1 : ::read(fd, bytes.data(), size_t(bytes.size()));
        if (fd >= 0)
            ::close(fd);
        return got < 0 ? QByteArray("<unreadable>") : bytes.left(got);
    };
    // The hex escape ends at the dot because a dot is not a hex digit. A letter from a to f in
    // that place would be taken into the escape.
    const QByteArray latin1Name = rootBytes + "/caf\xE9.txt";         // Latin-1 é
    const QByteArray latin1Folder = rootBytes + "/d\xFF\xFE";          // a folder
    const QByteArray inFolder = latin1Folder + "/plain.txt";
    const QByteArray noMatch = rootBytes + "/other\xE9.txt";
    writeRaw(latin1Name, "a needle here\n");
    ASSERT_EQ(::mkdir(latin1Folder.constData(), 0755), 0);
    writeRaw(inFolder, "needle in a folder\n");
    writeRaw(noMatch, "nothing to find\n");
    write(QStringLiteral("plain.txt"), "needle plain\n");

    const FindInFilesOutcome found = FindInFilesEngine::search(root(), options(QStringLiteral("needle")), {});
    QStringList listed;
    for (const auto& group : found.groups)
        listed.append(group->relativePath);
    // Sorted so that the comparison does not depend on the order in which the search returns its
    // groups.
    listed.sort();
    const QString replacement(QChar::ReplacementCharacter);
    // Each byte that cannot be decoded shows as one U+FFFD: one in the file name, two in the
    // folder name. plain.txt inside that folder has a valid name but an unreadable path.
    EXPECT_EQ(listed, (QStringList{QStringLiteral("caf") + replacement + QStringLiteral(".txt"),
                                   QStringLiteral("d") + replacement + replacement + QStringLiteral("/plain.txt"),
                                   QStringLiteral("plain.txt")}));

    const FindInFilesReplaceResult result = replace(QStringLiteral("needle"), QStringLiteral("pin"));
    EXPECT_EQ(result.changedFiles, 1);
    EXPECT_EQ(read(QStringLiteral("plain.txt")), "pin plain\n");
    EXPECT_EQ(readRaw(latin1Name), "a needle here\n");
    EXPECT_EQ(readRaw(inFolder), "needle in a folder\n");
    EXPECT_EQ(readRaw(noMatch), "nothing to find\n");
    QStringList skipped;
    for (const QUrl& url : result.skippedUndecodableFiles)
        skipped.append(FindInFilesEngine::relativePath(url, root()));
    skipped.sort();
    // The first two sorted results are the undecodable paths, and they are exactly the ones
    // skipped. The file without a match has such a name too and must not appear.
    EXPECT_EQ(skipped, (QStringList{listed[0], listed[1]}));
    EXPECT_TRUE(result.errors.isEmpty()) << result.errors.join(u'\n').toStdString();
    // Nothing was left beside the skipped files either (Qt lists no such name:
    // the folder is read as the system has it, and emptied the same way).
    QByteArrayList names;
    if (DIR* folder = ::opendir(rootBytes.constData())) {
        while (const dirent* entry = ::readdir(folder))
            names.append(entry->d_name);
        ::closedir(folder);
    }
    // readdir() promises no order, so the names are sorted by their bytes before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (QByteArrayList{".", "..", "caf\xE9.txt", "d\xFF\xFE", "other\xE9.txt", "plain.txt"}));
    ::unlink(inFolder.constData());
    ::rmdir(latin1Folder.constData());
    ::unlink(latin1Name.constData());
    ::unlink(noMatch.constData());
}

namespace {

// Stop during an undo: the files not reached keep their backups and the record
// keeps offering them, so the command stays on (and says so to whoever shows
// it) until the undo that gives back the rest.
TEST_F(ReplaceInFilesTests, AStoppedUndoLeavesTheCommandOnForTheRest)
{
    // Pads the number to two digits, giving f00.txt to f24.txt.
    for (int i = 0; i < 25; ++i)
        write(QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0')), "foo");
    ASSERT_EQ(replace(QStringLiteral("foo"), QStringLiteral("bar")).changedFiles, 25);
    EXPECT_TRUE(ReplaceJournal::undoMayBeAvailable());
    int changes = 0;
    // Added after the replace, so the change that turned the undo on is not counted. The callback
    // refers to the local counter, so the observer has to be removed before the test returns.
    const auto token = Platform::NotificationCenter::defaultCenter().addObserver(
        ReplaceJournal::undoAvailabilityDidChangeNotification, nullptr, [&](const Platform::Notification&) { ++changes; });

    SearchCancellation stop;
    // Asks for the stop once ten files are reported done. The exact number restored is not fixed,
    // so the checks below accept any count from 10 to 24.
    const ReplaceJournal::UndoResult stopped = ReplaceJournal::undoLast({}, &stop, [&](qsizetype done, qsizetype) {
        if (done >= 10)
            stop.cancel();
    });
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_GE(stopped.restored, 10);
    EXPECT_LT(stopped.restored, 25);
    EXPECT_TRUE(ReplaceJournal::undoMayBeAvailable());
    EXPECT_TRUE(ReplaceJournal::canUndoLast());
    EXPECT_EQ(changes, 0) << "still on: nothing to tell";

    const ReplaceJournal::UndoResult rest = ReplaceJournal::undoLast();
    // The two counts must add up to 25: a larger sum would mean that a file was restored twice, a
    // smaller one that a file was lost between the runs.
    EXPECT_EQ(stopped.restored + rest.restored, 25);
    EXPECT_FALSE(rest.cancelled);
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(read(QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0'))), "foo") << i;
    EXPECT_FALSE(ReplaceJournal::undoMayBeAvailable());
    // One notice for the change from available to not available, and none for the stopped undo,
    // which changed nothing in that respect.
    EXPECT_EQ(changes, 1);
    Platform::NotificationCenter::defaultCenter().removeObserver(token);
}

// A record from before the searched folders were kept can never be given back:
// the undo writes nothing, says why, and sets the whole journal aside under a new
// name with every backup, so that it is neither offered nor removed again.
TEST_F(ReplaceInFilesTests, AnOldRecordIsSetAsideWithItsBackupsAndNotOfferedAgain)
{
    write(QStringLiteral("a.txt"), "bar");
    const QString folder = outside(QStringLiteral("backups/OLD"));
    QDir().mkpath(folder);
    writeAt(folder + QStringLiteral("/0000.dat"), "foo");
    // A bare array with no "roots" and no digests. Unlike the damaged records in
    // UndoFailuresAndTheChoiceOfJournal, each entry names both its file and its backup, so the
    // error is a different one.
    const QJsonArray bare{QJsonObject{{"original", path(QStringLiteral("a.txt"))}, {"backup", "0000.dat"}}};
    writeAt(folder + QStringLiteral("/manifest.json"), QJsonDocument(bare).toJson());
    // The folder still counts as the latest journal although it is not offered. That is how
    // undoLast() comes to it and can set it aside.
    EXPECT_EQ(ReplaceJournal::latestDirectory(), QDir::cleanPath(folder));
    EXPECT_FALSE(ReplaceJournal::canUndoLast());

    const ReplaceJournal::UndoResult undo = ReplaceJournal::undoLast();
    EXPECT_EQ(undo.restored, 0);
    ASSERT_TRUE(undo.error.has_value());
    EXPECT_EQ(*undo.error, ReplaceJournal::unrestorableReason());
    // Separates a journal that was found but cannot be used from having none at all, which is what
    // the second undo below reports.
    EXPECT_FALSE(undo.noJournal);
    EXPECT_EQ(read(QStringLiteral("a.txt")), "bar");
    ASSERT_TRUE(undo.setAsideDirectory.has_value());
    EXPECT_TRUE(QFileInfo(*undo.setAsideDirectory).fileName().startsWith(QStringLiteral("OLD.unrestorable-")));
    EXPECT_EQ(readAt(*undo.setAsideDirectory + QStringLiteral("/0000.dat")), "foo");
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_FALSE(ReplaceJournal::latestDirectory().has_value());
    EXPECT_TRUE(ReplaceJournal::undoLast().noJournal);

    // A later run does not remove what was set aside.
    write(QStringLiteral("b.txt"), "foo");
    // b.txt changes, so this run makes a journal of its own and clears out older entries as it
    // does so. That gives the folder set aside a real chance to be removed.
    ASSERT_TRUE(replace(QStringLiteral("foo"), QStringLiteral("bar")).journalDirectory.has_value());
    EXPECT_EQ(readAt(*undo.setAsideDirectory + QStringLiteral("/0000.dat")), "foo");
}

} // namespace
