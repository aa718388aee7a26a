// The undo of a replace in files as the user meets it: the question at launch
// about a run that was killed, and the undo command, both over records that a
// crash, a damaged disk or someone else left in the data folder.
#include <tests/support/EventWait.h>
#include "AppTestSupport.h"

#include <Korvex/App/ReplaceInFilesUndo.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/FindInFiles/FindInFilesController.h>
#include <Korvex/Search/BufferReplaceJournal.h>
#include <Korvex/Search/FindInFilesEngine.h>
#include <Korvex/Search/ReplaceJournal.h>
#include <Korvex/Toolbar/FlatToolbarButton.h>
#include <Korvex/Toolbar/FlatToolbarCatalog.h>
#include <Korvex/Toolbar/FlatToolbarView.h>
#include <Platform/Foundation/AtomicFile.h>
#include <Platform/Foundation/UndoManager.h>
#include <Platform/Text/Storage/UndoableEdit.h>

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every entry under a folder, links not followed: a file's bytes, a link's target.
QMap<QString, QByteArray> tree(const QString& folder)
{
    QMap<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString name = QDir(folder).relativeFilePath(info.filePath());
        if (info.isSymLink())
            entries.insert(name, "link to " + QFile::encodeName(info.symLinkTarget()));
        else if (info.isDir())
            entries.insert(name, "folder");
        else
            entries.insert(name, bytesOf(info.filePath()));
    }
    return entries;
}

// The record as JSON objects, whichever of its two shapes it has, and back.
QList<QJsonObject> linesOf(const QString& record)
{
    QList<QJsonObject> lines;
    const QByteArray bytes = bytesOf(record);
    if (record.endsWith(QStringLiteral(".jsonl"))) {
        for (const QByteArray& line : bytes.split('\n')) {
            if (!line.isEmpty())
                lines.append(QJsonDocument::fromJson(line).object());
        }
        return lines;
    }
    const QJsonObject manifest = QJsonDocument::fromJson(bytes).object();
    lines.append(QJsonObject{{"roots", manifest.value("roots")}});
    for (const QJsonValue& entry : manifest.value("entries").toArray())
        lines.append(entry.toObject());
    return lines;
}

void writeLines(const QString& record, const QList<QJsonObject>& lines)
{
    QByteArray bytes;
    if (record.endsWith(QStringLiteral(".jsonl"))) {
        for (const QJsonObject& line : lines)
            bytes += QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    } else {
        QJsonArray entries;
        for (const QJsonObject& line : lines.mid(1))
            entries.append(line);
        bytes = QJsonDocument(QJsonObject{{"roots", lines[0].value("roots")}, {"entries", entries}}).toJson();
    }
    QFile file(record);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class ReplaceInFilesUndoTest : public AppShellTest {
protected:
    void SetUp() override
    {
        AppShellTest::SetUp();
        ReplaceJournal::baseDirectoryOverride = backups();
        (void)BufferReplaceJournal::shared().takeChanges();
        QDir().mkpath(work());
    }
    void TearDown() override
    {
        ReplaceJournal::baseDirectoryOverride.reset();
        AppShellTest::TearDown();
    }

    QString work() const { return QFileInfo(path("work")).canonicalFilePath().isEmpty()
                                      ? path("work") : QFileInfo(path("work")).canonicalFilePath(); }
    QString backups() const { return path("Backups"); }
    // A file the run never searched, standing in for one of the system's.
    QString standIn() const { return path("elsewhere/system.conf"); }

    // A replace of "needle" by "pin" over two files, as the engine makes it; an
    // interrupted one ends before its manifest, as a kill leaves it. Answers the
    // journal folder.
    QString replaceRun(bool interrupted)
    {
        writeFile("work/a.txt", "needle A\n");
        writeFile("work/b.txt", "needle B\n");
        writeFile("elsewhere/system.conf", "system settings\n");
        if (!interrupted) {
            FindInFilesOptions options;
            options.query = QStringLiteral("needle");
            const auto result = FindInFilesEngine::replace(QUrl::fromLocalFile(work()), options,
                                                           QStringLiteral("pin"), false, {}, {});
            EXPECT_EQ(result.changedFiles, 2);
            return result.journalDirectory.value_or(QString());
        }
        auto journal = ReplaceJournal::make({work()});
        for (const char* name : {"a.txt", "b.txt"}) {
            const QString file = work() + u'/' + QLatin1String(name);
            const QByteArray old = readFile(file);
            const QByteArray replaced = QByteArray(old).replace("needle", "pin");
            EXPECT_TRUE(journal->add(file, old, replaced));
            EXPECT_TRUE(Platform::writeFileAtomically(file, replaced));
            struct stat info {};
            ::stat(QFile::encodeName(file).constData(), &info);
            journal->noteWritten({info.st_dev, info.st_ino});
        }
        const QString folder = journal->directory();
        journal.reset();  // killed before finish()
        return folder;
    }

    void waitForUndo()
    {
        EXPECT_TRUE(QTest::qWaitFor([] { return !ReplaceInFilesUndo::isRunning(); }, eventWaitLimitMs));
        MemoryAuditRunner::pump(0.05);
    }
};

// What a damaged record must come to, checked byte for byte: the searched
// folder, a file outside it and the backup folder.
struct Scene {
    QString work, standIn, journal, record;
};
struct DamagedRecord {
    const char* name;
    std::function<void(const Scene&)> damage;
    // Files of the folder given back their old bytes; the rest stay as the damage left them.
    QStringList restored;
    // Whose backups stay in the journal, with every byte; none: the journal is set
    // aside whole, untouched, under a new name.
    std::optional<QStringList> keptBackupsOf;
};

const QList<DamagedRecord>& damagedRecords()
{
    const auto editEntry = [](const Scene& scene, const QString& file, const std::function<void(QJsonObject&)>& edit) {
        QList<QJsonObject> lines = linesOf(scene.record);
        for (QJsonObject& line : lines) {
            if (line.value("original").toString() == scene.work + u'/' + file)
                edit(line);
        }
        writeLines(scene.record, lines);
    };
    static const QList<DamagedRecord> cases{
        {"an empty record", [](const Scene& s) { QFile(s.record).resize(0); }, {}, std::nullopt},
        {"a garbage record",
         [](const Scene& s) {
             QFile file(s.record);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             static constexpr char garbage[] = "\x00\x01\xfegarbage\n{\"roots\": 7\n";
             file.write(garbage, sizeof garbage - 1);
         },
         {}, std::nullopt},
        {"a record larger than any the program writes",
         [](const Scene& s) { ASSERT_TRUE(QFile(s.record).resize(ReplaceJournalRecord::maximumSize + 1)); }, {},
         std::nullopt},
        {"a record that lost its last line",
         [](const Scene& s) {
             QList<QJsonObject> lines = linesOf(s.record);
             lines.erase(std::remove_if(lines.begin(), lines.end(), [&](const QJsonObject& line) {
                 return line.value("original").toString().endsWith(QStringLiteral("/b.txt"))
                        || line.value("written").toString() == u"0001.dat";
             }), lines.end());
             writeLines(s.record, lines);
             if (s.record.endsWith(QStringLiteral(".jsonl"))) {
                 // The kill cut the next line short.
                 QFile file(s.record);
                 ASSERT_TRUE(file.open(QIODevice::Append));
                 file.write("{\"original\":\"" + QFile::encodeName(s.work) + "/b.t");
             }
         },
         {"a.txt"}, QStringList{"b.txt"}},
        {"a line naming a file outside the searched folder",
         [](const Scene& s) {
             const QByteArray planted = "planted\n";
             const QByteArray now = bytesOf(s.standIn);
             QFile backup(s.journal + QStringLiteral("/0009.dat"));
             ASSERT_TRUE(backup.open(QIODevice::WriteOnly));
             backup.write(planted);
             QList<QJsonObject> lines = linesOf(s.record);
             lines.append(QJsonObject{{"original", s.standIn}, {"backup", "0009.dat"},
                                      {"digest", ReplaceJournal::digestOf(now)}, {"size", double(now.size())},
                                      {"backupDigest", ReplaceJournal::digestOf(planted)},
                                      {"backupSize", double(planted.size())}});
             writeLines(s.record, lines);
         },
         {"a.txt", "b.txt"}, QStringList{"system.conf"}},
        {"a digest that does not match the file",
         [editEntry](const Scene& s) {
             editEntry(s, "a.txt", [](QJsonObject& line) { line["digest"] = ReplaceJournal::digestOf("other"); });
         },
         {"b.txt"}, QStringList{"a.txt"}},
        {"a link swapped in for a journalled file",
         [](const Scene& s) {
             // The file outside holds exactly what the run wrote, so only the link shows.
             QFile::remove(s.standIn);
             QFile::copy(s.work + QStringLiteral("/a.txt"), s.standIn);
             QFile::remove(s.work + QStringLiteral("/a.txt"));
             ASSERT_TRUE(QFile::link(s.standIn, s.work + QStringLiteral("/a.txt")));
         },
         {"b.txt"}, QStringList{"a.txt"}},
        {"a damaged backup",
         [](const Scene& s) { ASSERT_TRUE(QFile(s.journal + QStringLiteral("/0000.dat")).resize(4)); },
         {"b.txt"}, QStringList{"a.txt"}},
    };
    return cases;
}

class DamagedRecordTest : public ReplaceInFilesUndoTest, public testing::WithParamInterface<bool> {};

// Run against the question at launch (an interrupted run, answered Restore) and
// against the undo command (a finished run).
TEST_P(DamagedRecordTest, NothingIsLostAndNothingIsWrittenOutside)
{
    const bool atLaunch = GetParam();
    for (const DamagedRecord& damaged : damagedRecords()) {
        SCOPED_TRACE(damaged.name);
        QDir(backups()).removeRecursively();
        QDir(work()).removeRecursively();
        const QString journal = replaceRun(atLaunch);
        ASSERT_FALSE(journal.isEmpty());
        const Scene scene{work(), standIn(), journal,
                          journal + (atLaunch ? QStringLiteral("/pending.jsonl") : QStringLiteral("/manifest.json"))};
        damaged.damage(scene);
        const QMap<QString, QByteArray> workBefore = tree(work());
        const QByteArray standInBefore = readFile(standIn());
        const QMap<QString, QByteArray> journalBefore = tree(journal);

        alerts.clear();
        if (atLaunch) {
            answers = {Platform::Alert::firstButtonReturn, Platform::Alert::firstButtonReturn};
            launch();
        } else {
            if (!delegate || delegate->windowControllers().isEmpty())
                launch();
            // The question (when the record reads), then the report.
            answers = {Platform::Alert::firstButtonReturn, Platform::Alert::firstButtonReturn};
            delegate->undoLastReplaceInFiles();
        }
        waitForUndo();

        QMap<QString, QByteArray> workAfter = workBefore;
        for (const QString& file : damaged.restored)
            workAfter[file] = QByteArray(workAfter[file]).replace("pin", "needle");
        EXPECT_EQ(tree(work()), workAfter);
        EXPECT_EQ(readFile(standIn()), standInBefore);

        const QStringList journals = QDir(backups()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        ASSERT_EQ(journals.size(), 1) << journals.join(u' ').toStdString();
        ASSERT_FALSE(alerts.empty());
        const QString told = alerts.back().informative;
        if (!damaged.keptBackupsOf) {
            // Set aside whole: every byte, the damaged record too.
            EXPECT_TRUE(journals[0].startsWith(QFileInfo(journal).fileName() + QStringLiteral(".damaged-")));
            EXPECT_EQ(tree(backups() + u'/' + journals[0]), journalBefore);
            EXPECT_TRUE(told.contains(backups() + u'/' + journals[0])) << told.toStdString();
        } else {
            EXPECT_EQ(journals[0], QFileInfo(journal).fileName());
            QMap<QString, QByteArray> kept;
            for (auto it = journalBefore.begin(); it != journalBefore.end(); ++it) {
                if (it.key().endsWith(QStringLiteral(".dat")))
                    kept.insert(it.key(), it.value());
            }
            // The backups of the files given back go; the others stay, named in a readable record.
            const auto record = ReplaceJournalRecord::read(journal);
            ASSERT_TRUE(record.has_value());
            QStringList named;
            for (const ReplaceJournalEntry& entry : record->entries)
                named.append(QFileInfo(entry.original).fileName());
            for (const QString& file : damaged.restored)
                kept.remove(file == u"a.txt" ? QStringLiteral("0000.dat") : QStringLiteral("0001.dat"));
            QMap<QString, QByteArray> left = tree(journal);
            left.remove(QStringLiteral("manifest.json"));
            EXPECT_EQ(left, kept);
            EXPECT_EQ(qsizetype(named.size() + record->unaccountedBackups.size()), damaged.keptBackupsOf->size());
            EXPECT_TRUE(told.startsWith(QStringLiteral("已還原 %1 個檔案，%2 個無法還原。")
                                            .arg(damaged.restored.size())
                                            .arg(damaged.keptBackupsOf->size())))
                << told.toStdString();
            EXPECT_TRUE(told.contains(journal)) << told.toStdString();
        }
        // Nothing is left half-written beside the files.
        EXPECT_TRUE(QDir(work()).entryList({QStringLiteral(".korvex-save-*")}, QDir::Files | QDir::Hidden).isEmpty());
        if (atLaunch)
            endAbruptly();
    }
}

INSTANTIATE_TEST_SUITE_P(LaunchAndUndo, DamagedRecordTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("AtLaunch") : std::string("ByTheUndoCommand");
                         });

// The question at launch names every file the answer touches; a later decision
// still takes away what the killed write left half done beside them.
TEST_F(ReplaceInFilesUndoTest, TheLaunchQuestionListsTheFilesAndEveryChoiceClearsLeftovers)
{
    const QString journal = replaceRun(true);
    const QString leftover = work() + QStringLiteral("/.korvex-save-a.txt.XXXX12");
    writeFile("work/.korvex-save-a.txt.XXXX12", "half");
    // Older than this run, as a killed run's file is.
    const timespec old[2] = {{0, UTIME_OMIT}, {time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(leftover).constData(), old, 0), 0);
    const QByteArray replacedA = readFile(work() + QStringLiteral("/a.txt"));

    answers = {Platform::Alert::thirdButtonReturn};
    launch();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, QStringLiteral("跨檔取代被中斷"));
    EXPECT_TRUE(alerts[0].informative.contains(work()));
    EXPECT_EQ(alerts[0].accessoryText, work() + QStringLiteral("/a.txt\n") + work() + QStringLiteral("/b.txt"));
    EXPECT_EQ(alerts[0].accessoryRows, 2);
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_EQ(readFile(work() + QStringLiteral("/a.txt")), replacedA);
    EXPECT_TRUE(QFileInfo::exists(journal + QStringLiteral("/pending.jsonl"))) << "decided later: still offered";
}

// A file opened in a tab after the run: typing there makes the tab the file's
// content, which the undo leaves alone and names; an untouched tab takes its old
// text back as one step of its own undo history.
TEST_F(ReplaceInFilesUndoTest, AnOpenTabIsTheFilesContent)
{
    const QString journal = replaceRun(false);
    AppDelegate& launched = launch();
    const QUrl edited = QUrl::fromLocalFile(work() + QStringLiteral("/a.txt"));
    const QUrl untouched = QUrl::fromLocalFile(work() + QStringLiteral("/b.txt"));
    launched.openInNewWindow(edited);
    MemoryAuditRunner::pumpUntil([&] { return launched.windowControllers().last()->editor().document() != nullptr; });
    DocumentWindow* window = launched.windowControllers().last();
    window->editor().openDocumentInTab(untouched);
    std::shared_ptr<Document> a, b;
    MemoryAuditRunner::pumpUntil([&] {
        for (const auto& document : window->editor().windowDocuments()) {
            if (document->fileURL && document->fileURL->toLocalFile().endsWith(QStringLiteral("a.txt")))
                a = document;
            if (document->fileURL && document->fileURL->toLocalFile().endsWith(QStringLiteral("b.txt")))
                b = document;
        }
        return a && b && a->content() == u"pin A\n" && b->content() == u"pin B\n";
    });
    ASSERT_TRUE(a && b);
    // Typing in the tab of a.txt, not saved.
    (void)Platform::UndoableEdit::replace(a->textStorage(), &a->undoManager(), Platform::TextRange{0, 0},
                                          QStringLiteral("typed "));
    a->isModified = true;

    answers = {Platform::Alert::firstButtonReturn, Platform::Alert::firstButtonReturn};
    launched.undoLastReplaceInFiles();
    waitForUndo();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].message, QStringLiteral("復原上次跨檔取代"));
    EXPECT_EQ(a->content(), QStringLiteral("typed pin A\n"));
    EXPECT_EQ(readFile(work() + QStringLiteral("/a.txt")), "pin A\n");
    EXPECT_TRUE(alerts[1].informative.startsWith(QStringLiteral("已還原 1 個檔案，1 個無法還原。")))
        << alerts[1].informative.toStdString();
    EXPECT_TRUE(alerts[1].informative.contains(work() + QStringLiteral("/a.txt")));
    // The untouched tab: its old text, undoable in one step; a's backup stays.
    EXPECT_EQ(b->content(), QStringLiteral("needle B\n"));
    ASSERT_TRUE(b->undoManager().canUndo());
    b->undoManager().undo();
    EXPECT_EQ(b->content(), QStringLiteral("pin B\n"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(journal + QStringLiteral("/0001.dat")); }, eventWaitLimitMs));
    EXPECT_EQ(readFile(journal + QStringLiteral("/0000.dat")), "needle A\n");
    a->isModified = false;
    b->isModified = false;
}

// A file open in a tab (here edited and undone back to its saved text) changes
// in its tab only, never on disk, so the run keeps no journal of files; the undo
// of such a run gives the tab back and must say so, not "nothing to undo".
TEST_F(ReplaceInFilesUndoTest, AReplaceCountsOnlyTheDocumentsItChanged)
{
    AppDelegate& launched = launch();
    const QUrl file = writeFile("work/data.csv", "id,needle\n1,needle\n");
    launched.openInNewWindow(file);
    MemoryAuditRunner::pumpUntil([&] { return launched.windowControllers().last()->editor().document() != nullptr; });
    DocumentWindow* window = launched.windowControllers().last();
    const auto document = window->editor().document();
    ASSERT_TRUE(document);
    EditorTextView* view = window->editor().editorTextView();
    ASSERT_TRUE(view);
    // Edited and undone with the keys: back at the saved text.
    window->activateWindow();
    view->setFocus();
    view->setSelectedRange(Platform::TextRange{0, 0});
    QTest::keyClicks(view, QStringLiteral("x"));
    ASSERT_EQ(document->content(), QStringLiteral("xid,needle\n1,needle\n"));
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    MemoryAuditRunner::pump(0.05);
    if (document->content() != u"id,needle\n1,needle\n")
        view->undoManager()->undo();
    ASSERT_EQ(document->content(), QStringLiteral("id,needle\n1,needle\n"));


    launched.presentFindInFiles(FindInFilesController::Mode::replace, false);
    FindInFilesController* panel = launched.findInFilesController();
    ASSERT_TRUE(panel);
    panel->folderField()->setText(work());
    panel->findField()->setText(QStringLiteral("needle"));
    panel->replaceField()->setText(QStringLiteral("pin"));
    answers = {Platform::Alert::firstButtonReturn, Platform::Alert::firstButtonReturn};
    panel->replacePressed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.size() >= 2 && !panel->isSearching(); }, eventWaitLimitMs));
    const bool changed = document->content() == u"id,pin\n1,pin\n";
    EXPECT_TRUE(changed) << document->content().toStdString();
    EXPECT_EQ(alerts[1].informative.startsWith(QStringLiteral("已修改 1 個檔案")), changed)
        << alerts[1].informative.toStdString();

    // No journal of files: nothing to ask; one message that says what came back.
    answers = {Platform::Alert::firstButtonReturn};
    launched.undoLastReplaceInFiles();
    waitForUndo();
    ASSERT_EQ(alerts.size(), 3u);
    EXPECT_EQ(alerts[2].message, QStringLiteral("已復原跨檔取代")) << alerts[2].informative.toStdString();
    EXPECT_EQ(alerts[2].informative, QStringLiteral("已還原 1 個分頁。"));
    EXPECT_EQ(document->content(), QStringLiteral("id,needle\n1,needle\n"));
    // The list showed the state after the replace: it shows the restored matches again.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return !panel->isSearching() && panel->lastOutcome() && panel->lastOutcome()->matchCount() == 2;
    }, eventWaitLimitMs)) << panel->statusLabel()->text().toStdString();
    document->isModified = false;
    panel->close();
}

// Undo Last trusts nothing the record says unasked: a folder and a file added
// to a finished run's record are shown in the question with every other file,
// and Cancel writes nothing anywhere (nor gives back the open documents).
TEST_F(ReplaceInFilesUndoTest, UndoLastShowsTheRecordsFoldersAndFilesAndAsksFirst)
{
    const QString journal = replaceRun(false);
    ASSERT_FALSE(journal.isEmpty());
    const QString elsewhere = QFileInfo(standIn()).canonicalPath();
    const QString target = elsewhere + QStringLiteral("/system.conf");
    const QByteArray now = readFile(target);
    const QByteArray planted = "planted\n";
    writeFile("Backups/" + QFileInfo(journal).fileName() + "/0009.dat", planted);
    QList<QJsonObject> lines = linesOf(journal + QStringLiteral("/manifest.json"));
    lines[0]["roots"] = QJsonArray{work(), elsewhere};
    lines.append(QJsonObject{{"original", target}, {"backup", "0009.dat"},
                             {"digest", ReplaceJournal::digestOf(now)}, {"size", double(now.size())},
                             {"backupDigest", ReplaceJournal::digestOf(planted)}, {"backupSize", double(planted.size())}});
    writeLines(journal + QStringLiteral("/manifest.json"), lines);
    BufferReplaceJournal::shared().setChanges({{QUrl::fromLocalFile(work() + QStringLiteral("/open.txt")), {"old", "new"}}});
    const QMap<QString, QByteArray> workBefore = tree(work());
    const QMap<QString, QByteArray> journalBefore = tree(journal);

    AppDelegate& launched = launch();
    alerts.clear();
    answers = {Platform::Alert::secondButtonReturn};
    launched.undoLastReplaceInFiles();
    MemoryAuditRunner::pump(0.1);
    EXPECT_FALSE(ReplaceInFilesUndo::isRunning());
    ASSERT_EQ(alerts.size(), 1u) << "asked, and nothing reported: nothing was done";
    EXPECT_EQ(alerts[0].message, QStringLiteral("復原上次跨檔取代"));
    EXPECT_TRUE(alerts[0].informative.contains(QStringLiteral("3 個檔案"))) << alerts[0].informative.toStdString();
    EXPECT_TRUE(alerts[0].informative.contains(QStringLiteral("「") + elsewhere + QStringLiteral("」")));
    EXPECT_EQ(alerts[0].accessoryRows, 3);
    EXPECT_TRUE(alerts[0].accessoryText.contains(target)) << alerts[0].accessoryText.toStdString();
    EXPECT_EQ(readFile(target), now);
    EXPECT_EQ(tree(work()), workBefore);
    EXPECT_EQ(tree(journal), journalBefore);
    EXPECT_FALSE(BufferReplaceJournal::shared().isEmpty()) << "the open documents stay for a later undo";
    (void)BufferReplaceJournal::shared().takeChanges();
}

// A record from before the searched folders were kept can never be given back.
// At launch the user is told why, once: the journal is set aside under a new
// name with every byte, the files stay as they are, and the next launch asks
// nothing.
TEST_F(ReplaceInFilesUndoTest, AnOldRecordAtLaunchIsExplainedOnceAndSetAside)
{
    const QString journal = replaceRun(true);
    QList<QJsonObject> lines = linesOf(journal + QStringLiteral("/pending.jsonl"));
    ASSERT_TRUE(lines[0].contains("roots"));
    lines.removeFirst();
    writeLines(journal + QStringLiteral("/pending.jsonl"), lines);
    const QMap<QString, QByteArray> workBefore = tree(work());
    const QMap<QString, QByteArray> journalBefore = tree(journal);

    answers = {Platform::Alert::firstButtonReturn, Platform::Alert::firstButtonReturn};
    launch();
    waitForUndo();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, QStringLiteral("無法還原上次中斷的跨檔取代"));
    EXPECT_TRUE(alerts[0].informative.startsWith(ReplaceJournal::unrestorableReason())) << alerts[0].informative.toStdString();
    EXPECT_EQ(tree(work()), workBefore);
    const QStringList journals = QDir(backups()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    ASSERT_EQ(journals.size(), 1);
    EXPECT_TRUE(journals[0].startsWith(QFileInfo(journal).fileName() + QStringLiteral(".unrestorable-")));
    EXPECT_EQ(tree(backups() + u'/' + journals[0]), journalBefore);
    EXPECT_TRUE(alerts[0].informative.contains(backups() + u'/' + journals[0]));

    endAbruptly();
    alerts.clear();
    launch();
    waitForUndo();
    EXPECT_TRUE(alerts.empty()) << "asked once";
}

// The undo command's toolbar button follows the record from the launch on,
// without waiting for a key.
TEST_F(ReplaceInFilesUndoTest, TheToolbarButtonIsOnAtLaunchWhenARunCanBeUndone)
{
    // A fresh process knows of no journal until it has looked: the one an earlier
    // process finished is found after the window is up.
    ReplaceJournal::refreshUndoAvailability();
    ASSERT_FALSE(ReplaceJournal::undoMayBeAvailable());
    const QString journal = replaceRun(true);
    const auto record = ReplaceJournalRecord::read(journal);
    ASSERT_TRUE(record.has_value());
    ASSERT_TRUE(ReplaceJournalRecord::writeManifest(journal, record->roots, record->entries));
    ASSERT_FALSE(ReplaceJournal::undoMayBeAvailable());
    FlatToolbarCatalog::storeOrder(Platform::UserDefaults::standard(),
                                   {FlatToolbarItemID::undoLastReplaceInFiles, FlatToolbarItemID::save});
    delegate = std::make_unique<AppDelegate>();
    delegate->becomeApplicationDelegate();
    delegate->applicationWillFinishLaunching();
    delegate->applicationDidFinishLaunching();
    AppDelegate& launched = *delegate;
    ASSERT_FALSE(launched.windowControllers().isEmpty());
    FlatToolbarView* toolbar = FlatToolbarView::of(launched.windowControllers().first()->editor());
    ASSERT_TRUE(toolbar);
    FlatToolbarButton* button = toolbar->button(FlatToolbarItemID::undoLastReplaceInFiles);
    ASSERT_TRUE(button);
    EXPECT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }, eventWaitLimitMs));

    // A file that cannot be written (read-only stops the undo, root too): the
    // record still names it, so the button stays on after the undo.
    const QString locked = work() + QStringLiteral("/b.txt");
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner));
    answers = {Platform::Alert::firstButtonReturn, Platform::Alert::firstButtonReturn};
    launched.undoLastReplaceInFiles();
    waitForUndo();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_TRUE(alerts[1].informative.startsWith(QStringLiteral("已還原 1 個檔案，1 個無法還原。")))
        << alerts[1].informative.toStdString();
    EXPECT_TRUE(ReplaceJournal::undoMayBeAvailable());
    MemoryAuditRunner::pump(0.1);
    EXPECT_TRUE(button->isEnabled());

    // Once it is back, the button goes off by itself.
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner));
    answers = {Platform::Alert::firstButtonReturn, Platform::Alert::firstButtonReturn};
    launched.undoLastReplaceInFiles();
    waitForUndo();
    EXPECT_EQ(readFile(locked), "needle B\n");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !button->isEnabled(); }, eventWaitLimitMs));
}

} // namespace
