/*
 * Exercises the files behind session restore: the session file, the text sidecars beside it, and
 * the recovery copies in a folder of their own. The stores are used through static functions, and
 * static overrides tell them where to work, so SetUp() points them into the test's folder and
 * TearDown() clears them again. Tests then go two ways: they write through a store and inspect the
 * files directly, or they plant files by hand and watch what loading, listing and cleaning up make
 * of them.
 */
#include "DocumentsTestSupport.h"

#include <Korvex/Documents/RecoveryStore.h>
#include <Korvex/Documents/SessionFileStore.h>
#include <Korvex/Documents/SessionStore.h>
#include <Korvex/Documents/UUIDText.h>

#include <Platform/Foundation/Bundle.h>

#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

class SessionStoresTest : public DocumentsTest {
protected:
    void SetUp() override
    {
        DocumentsTest::SetUp();
        SessionFileStore::overrideDirectory = url(QStringLiteral("Session"));
        RecoveryStore::overrideDirectory = url(QStringLiteral("Autosave"));
        // With no file override, the session file is session.json inside the overridden session
        // folder.
        SessionStore::overrideFileURL.reset();
    }

    // The overrides are static and would otherwise carry over into the next test in the same
    // process. One test also calls this by hand to see the default locations.
    void TearDown() override
    {
        SessionFileStore::overrideDirectory.reset();
        RecoveryStore::overrideDirectory.reset();
        SessionStore::overrideFileURL.reset();
    }

    static QStringList namesIn(const QString& folder)
    {
        // Hidden files are included, so a leftover with a leading dot also shows up in the counts
        // and comparisons.
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    static void setModificationTime(const QString& file, time_t seconds)
    {
        const utimbuf times{seconds, seconds};
        // A failed ASSERT leaves only this helper, not the test that called it; the test is marked
        // as failed but runs on.
        ASSERT_EQ(::utime(QFile::encodeName(file).constData(), &times), 0);
    }

    // Each call makes a new random tab ID, so a test that compares what it loads must keep the
    // session it saved.
    static SessionState oneWindow()
    {
        DocumentState document;
        document.tabID = QUuid::createUuid();
        document.content = QStringLiteral("text");
        SessionState::WindowState window;
        window.documents = {document};
        SessionState session;
        session.windows = {window};
        return session;
    }
};

// Captures the warning lines written while it lives.
class WarningCapture {
public:
    // Qt has one message handler for the whole process and takes a plain function, so the handler
    // and the list are static. Creating a capture empties that shared list, so two captures must
    // not overlap.
    WarningCapture() { s_lines.clear(), m_previous = qInstallMessageHandler(&WarningCapture::handle); }
    ~WarningCapture() { qInstallMessageHandler(m_previous); }
    QStringList lines() const { return s_lines; }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        // Messages of other types are dropped while a capture lives; nothing is passed on to the
        // previous handler.
        if (type == QtWarningMsg)
            s_lines.append(message);
    }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

TEST_F(SessionStoresTest, DefaultLocationsAreUnderApplicationSupportAndNotCreated)
{
    // Drops the overrides so that the real default locations are returned. They are only compared
    // as paths here, and SetUp() puts the overrides back before the check that asking for a folder
    // does not create it.
    TearDown();
    const QString support = Platform::StandardLocations::applicationSupportDirectory();
    EXPECT_EQ(SessionFileStore::directory().toLocalFile(), support + QStringLiteral("/Session"));
    EXPECT_EQ(RecoveryStore::directory().toLocalFile(), support + QStringLiteral("/Autosave"));
    EXPECT_EQ(SessionStore::fileURL().toLocalFile(), support + QStringLiteral("/Session/session.json"));
    SetUp();
    (void)SessionFileStore::directory();
    (void)RecoveryStore::directory();
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Session"))));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Autosave"))));
}

TEST_F(SessionStoresTest, SaveWritesCompactJsonThatLoadsBack)
{
    const SessionState session = oneWindow();
    ASSERT_TRUE(SessionStore::save(session));
    // The file holds exactly the bytes of encode(), with nothing added before or after.
    EXPECT_EQ(readFile(QStringLiteral("Session/session.json")), *session.encode());
    EXPECT_EQ(SessionStore::load(), session);

    // An override replaces the file location; the session folder is still made.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("Session/session.json"))));
    // rmdir() succeeds only on an empty folder, so this also shows that saving left no other file
    // behind.
    ASSERT_TRUE(QDir(path(QString())).rmdir(QStringLiteral("Session")));
    SessionStore::overrideFileURL = url(QStringLiteral("elsewhere.json"));
    ASSERT_TRUE(SessionStore::save(session));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("elsewhere.json"))));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("Session"))).isDir());
}

TEST_F(SessionStoresTest, AFailedSaveLogsOneLineAndKeepsTheOldFile)
{
    ASSERT_TRUE(SessionStore::save(oneWindow()));
    const QByteArray before = readFile(QStringLiteral("Session/session.json"));

    SessionState unencodable = oneWindow();
    // NaN cannot be encoded, so this save fails for its content, while the later one fails for its
    // location.
    unencodable.windows[0].sidebarWidth = NAN;
    {
        // The block ends this capture before the second one below is made, since both use the same
        // list.
        WarningCapture warnings;
        EXPECT_FALSE(SessionStore::save(unencodable));
        ASSERT_EQ(warnings.lines().size(), 1);
        EXPECT_TRUE(warnings.lines()[0].startsWith(QStringLiteral("Korvex session save failed: ")));
    }
    EXPECT_EQ(readFile(QStringLiteral("Session/session.json")), before);

    // A location that cannot take a file (a folder is there) fails the same way.
    QDir(path(QString())).mkpath(QStringLiteral("taken.json"));
    // A folder at the target stops the write for every user, whereas missing permissions would not
    // stop root.
    SessionStore::overrideFileURL = url(QStringLiteral("taken.json"));
    WarningCapture warnings;
    EXPECT_FALSE(SessionStore::save(oneWindow()));
    EXPECT_EQ(warnings.lines().size(), 1);
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("taken.json"))).isDir());
}

TEST_F(SessionStoresTest, AnUndecodableSessionFileIsKeptAsideBeforeTheNextSave)
{
    // Lists the folder afresh on each call, sorted by name. The checks below take first() as the
    // oldest copy and last() as the newest, so the varying part of the names has to sort in the
    // order the copies were made.
    const auto keptCopies = [&] {
        return QDir(path(QStringLiteral("Session")))
            .entryList({QStringLiteral("session.json.*.bad")}, QDir::Files | QDir::Hidden, QDir::Name);
    };
    // One fixture is not JSON at all, while the other is a session that decoding refuses for one
    // bad tab ID. Both must be kept.
    for (const char* fixtureName : {"sessions/not-json.json", "sessions/bad-tab-id.json"}) {
        SCOPED_TRACE(fixtureName);
        QDir(path(QString())).mkpath(QStringLiteral("Session"));
        const QByteArray old = fixture(QLatin1String(fixtureName));
        writeFile(QStringLiteral("Session/session.json"), old);
        // Loading reports the failure; it is the save further down that must leave a copy aside.
        ASSERT_FALSE(SessionStore::load());

        const SessionState session = oneWindow();
        ASSERT_TRUE(SessionStore::save(session));
        ASSERT_FALSE(keptCopies().isEmpty());
        EXPECT_EQ(readFile(QStringLiteral("Session/") + keptCopies().last()), old);
        EXPECT_EQ(SessionStore::load(), session);
    }
    // The second bad file did not replace the first.
    ASSERT_EQ(keptCopies().size(), 2);
    EXPECT_EQ(readFile(QStringLiteral("Session/") + keptCopies().first()), fixture("sessions/not-json.json"));

    // A good file is simply replaced; the kept copies stay as they were.
    ASSERT_TRUE(SessionStore::save(oneWindow()));
    EXPECT_EQ(keptCopies().size(), 2);

    // Past five, the oldest go.
    for (int i = 0; i < 6; ++i) {
        // There is no load before this save, so save() has to find out by itself that the existing
        // file cannot be decoded.
        writeFile(QStringLiteral("Session/session.json"), "broken " + QByteArray::number(i));
        ASSERT_TRUE(SessionStore::save(oneWindow()));
    }
    const QStringList copies = keptCopies();
    // Two fixtures and "broken 0" to "broken 5" make eight copies. The three oldest, both fixtures
    // and "broken 0", are gone, so copies[0] holds "broken 1" and copies[4] holds "broken 5".
    ASSERT_EQ(copies.size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(readFile(QStringLiteral("Session/") + copies[i]), "broken " + QByteArray::number(i + 1));
}

// A huge file is neither read nor copied: loading refuses it by its size, and the
// next save renames it aside (the same inode, no second copy of its bytes).
TEST_F(SessionStoresTest, AnOversizedSessionFileIsRefusedUnreadAndRenamedAside)
{
    QDir(path(QString())).mkpath(QStringLiteral("Session"));
    const QString session = path(QStringLiteral("Session/session.json"));
    writeFile(QStringLiteral("Session/session.json"), "{}");
    // Growing the file with truncate() fills it with zero bytes without writing them out, which
    // puts it one byte over the limit at little cost.
    ASSERT_EQ(::truncate(QFile::encodeName(session).constData(), SessionStore::maximumFileSize + 1), 0);
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(session).constData(), &before), 0);

    const auto loaded = SessionStore::load();
    ASSERT_FALSE(loaded);
    // "{}" followed by zero bytes would fail to decode as well, so only the error code shows that
    // the size was the reason.
    EXPECT_EQ(loaded.error().code, EFBIG);

    const SessionState saved = oneWindow();
    ASSERT_TRUE(SessionStore::save(saved));
    EXPECT_EQ(SessionStore::load(), saved);
    const QStringList aside = QDir(path(QStringLiteral("Session")))
                                  .entryList({QStringLiteral("session.json.*.bad")}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(aside.size(), 1);
    struct stat kept {};
    ASSERT_EQ(::stat(QFile::encodeName(path(QStringLiteral("Session/") + aside.first())).constData(), &kept), 0);
    // A rename keeps the inode, while a copy would get a new one.
    EXPECT_EQ(kept.st_ino, before.st_ino);
    EXPECT_EQ(kept.st_size, before.st_size);
}

TEST_F(SessionStoresTest, SidecarsAndCleanup)
{
    const QUuid kept = QUuid::createUuid();
    const QUuid dropped = QUuid::createUuid();
    const QUuid lowerCase = QUuid::createUuid();

    // A null string still creates a file, of zero bytes, so an empty document has a sidecar like
    // any other.
    const auto empty = SessionFileStore::writeSidecar(QString(), kept);
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, url(QStringLiteral("Session/") + uuidText(kept) + QStringLiteral(".txt")));
    EXPECT_TRUE(QFileInfo::exists(empty->toLocalFile()));
    EXPECT_EQ(QFileInfo(empty->toLocalFile()).size(), 0);
    ASSERT_TRUE(SessionFileStore::writeSidecar(QStringLiteral("大文字\n"), dropped));
    EXPECT_EQ(readFile(QStringLiteral("Session/") + uuidText(dropped) + QStringLiteral(".txt")),
              QStringLiteral("大文字\n").toUtf8());

    const QString folder = path(QStringLiteral("Session"));
    // These names each miss the sidecar form by one detail: the case of the extension, braces
    // around the ID, or being a folder.
    const QString upperTXT = uuidText(QUuid::createUuid()) + QStringLiteral(".TXT");
    const QString braces = QUuid::createUuid().toString() + QStringLiteral(".txt");
    const QString folderNamedLikeASidecar = uuidText(QUuid::createUuid()) + QStringLiteral(".txt");
    for (const QString& junk : {QStringLiteral("session.json"), QStringLiteral("notes.txt"), upperTXT, braces,
                                uuidText(QUuid::createUuid()) + QStringLiteral(".txt.bak"), QStringLiteral(".txt")})
        writeFile(QStringLiteral("Session/") + junk, "junk");
    // The ID itself may be in lower case: this file counts as a sidecar, and cleanup removes it
    // because its ID is not in the kept set.
    writeFile(QStringLiteral("Session/") + uuidText(lowerCase).toLower() + QStringLiteral(".txt"), "x");
    QDir(folder).mkdir(folderNamedLikeASidecar);

    // The argument lists the IDs to keep. A file goes only if its whole name is an ID followed by
    // ".txt" and that ID is not listed, which protects session.json in the same folder.
    SessionFileStore::cleanup({kept});
    EXPECT_TRUE(QFileInfo::exists(folder + u'/' + uuidText(kept) + QStringLiteral(".txt")));
    EXPECT_FALSE(QFileInfo::exists(folder + u'/' + uuidText(dropped) + QStringLiteral(".txt")));
    EXPECT_FALSE(QFileInfo::exists(folder + u'/' + uuidText(lowerCase).toLower() + QStringLiteral(".txt")));
    for (const QString& survivor : {QStringLiteral("session.json"), QStringLiteral("notes.txt"), upperTXT, braces,
                                    folderNamedLikeASidecar, QStringLiteral(".txt")})
        EXPECT_TRUE(QFileInfo::exists(folder + u'/' + survivor)) << qPrintable(survivor);

    SessionFileStore::removeSidecar(kept);
    SessionFileStore::removeSidecar(kept);  // a missing file is no error
    EXPECT_FALSE(QFileInfo::exists(folder + u'/' + uuidText(kept) + QStringLiteral(".txt")));
}

TEST_F(SessionStoresTest, RecoveryEntriesOldestFirstSkippingJunk)
{
    EXPECT_TRUE(RecoveryStore::entries().isEmpty());  // no folder yet

    const QUuid older = QUuid::createUuid();
    const QUuid newer = QUuid::createUuid();
    const QUuid sameTimeA = QUuid(QStringLiteral("00000000-0000-4000-8000-00000000000A"));
    const QUuid sameTimeB = QUuid(QStringLiteral("00000000-0000-4000-8000-00000000000B"));
    // The newer copy is written first, and b before a below, so neither pair can come out right
    // merely by order of creation.
    RecoveryStore::write(QStringLiteral("newer"), newer);
    RecoveryStore::write(QStringLiteral("older"), older);
    // Lower-case names count too; equal dates keep name order.
    writeFile(QStringLiteral("Autosave/") + uuidText(sameTimeB).toLower() + QStringLiteral(".txt"), "b");
    writeFile(QStringLiteral("Autosave/") + uuidText(sameTimeA).toLower() + QStringLiteral(".txt"), "a");
    const QString folder = path(QStringLiteral("Autosave"));
    // Fixed times make the order certain, as files written in quick succession could share a
    // timestamp. The two at 1'500'000'000 are equal on purpose and fall between the others.
    setModificationTime(folder + u'/' + uuidText(newer) + QStringLiteral(".txt"), 2'000'000'000);
    setModificationTime(folder + u'/' + uuidText(older) + QStringLiteral(".txt"), 1'000'000'000);
    setModificationTime(folder + u'/' + uuidText(sameTimeB).toLower() + QStringLiteral(".txt"), 1'500'000'000);
    setModificationTime(folder + u'/' + uuidText(sameTimeA).toLower() + QStringLiteral(".txt"), 1'500'000'000);

    const QString invalidUtf8 = uuidText(QUuid::createUuid()) + QStringLiteral(".txt");
    const QString upperTXT = uuidText(QUuid::createUuid()) + QStringLiteral(".TXT");
    const QString hidden = QStringLiteral(".") + uuidText(QUuid::createUuid()) + QStringLiteral(".txt");
    // The bytes FF and FE never occur in UTF-8, so this copy has a valid name but cannot be read
    // as text.
    writeFile(QStringLiteral("Autosave/") + invalidUtf8, "\xFF\xFE\xFD");
    writeFile(QStringLiteral("Autosave/") + upperTXT, "upper");
    writeFile(QStringLiteral("Autosave/") + hidden, "hidden");
    writeFile(QStringLiteral("Autosave/notes.txt"), "notes");

    const QList<RecoveryStore::Entry> entries = RecoveryStore::entries();
    QStringList contents;
    for (const RecoveryStore::Entry& entry : entries)
        contents.append(entry.content);
    EXPECT_EQ(contents, (QStringList{"older", "a", "b", "newer"}));
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0].tabID, older);
    EXPECT_EQ(entries[1].tabID, sameTimeA);
    // The date of an entry is the modification time of its file.
    EXPECT_EQ(entries[0].date, QDateTime::fromSecsSinceEpoch(1'000'000'000));
    // Nothing is deleted, skipped files included.
    EXPECT_EQ(namesIn(folder).size(), 8);

    RecoveryStore::remove(older);
    RecoveryStore::remove(older);
    EXPECT_EQ(RecoveryStore::entries().size(), 3);

    // Removes the folder itself, and with it the files that entries() skips. The next write has to
    // create the folder again.
    RecoveryStore::removeAll();
    EXPECT_FALSE(QFileInfo::exists(folder));
    RecoveryStore::removeAll();  // a missing folder is no error
    RecoveryStore::write(QStringLiteral("again"), newer);
    ASSERT_EQ(RecoveryStore::entries().size(), 1);
    EXPECT_EQ(RecoveryStore::entries()[0].content, QStringLiteral("again"));
}

// An undecodable copy is renamed aside once, with its bytes, and no removal of
// the quit path touches it; the quit path removes only the copies this run wrote
// or adopted.
TEST_F(SessionStoresTest, UnreadableCopiesAreSetAsideAndOnlyKnownCopiesAreRemoved)
{
    const QUuid mine = QUuid::createUuid();
    const QUuid adopted = QUuid::createUuid();
    const QUuid foreign = QUuid::createUuid();
    const QUuid undecodable = QUuid::createUuid();
    // Writing through the store makes a copy known to it, and so does adopt(). The foreign copy is
    // only planted in the folder, so the store can list it but must not remove it in
    // removeKnown().
    RecoveryStore::write(QStringLiteral("mine"), mine);
    const QString folder = path(QStringLiteral("Autosave"));
    writeFile(QStringLiteral("Autosave/") + tabFileName(adopted), "held by a restored tab");
    writeFile(QStringLiteral("Autosave/") + tabFileName(foreign), "left by another run");
    // E9 starts a three-byte sequence in UTF-8, but a space follows it, so the text cannot be
    // decoded.
    writeFile(QStringLiteral("Autosave/") + tabFileName(undecodable), "caf\xE9 latin-1");
    RecoveryStore::adopt(adopted);

    const QStringList aside = RecoveryStore::setAsideUnreadable();
    ASSERT_EQ(aside.size(), 1);
    // The new name is the old one plus a dot, a varying part and ".bad". It no longer ends in
    // ".txt".
    EXPECT_TRUE(QFileInfo(aside.first()).fileName().startsWith(tabFileName(undecodable) + u'.'));
    EXPECT_TRUE(aside.first().endsWith(QStringLiteral(".bad")));
    EXPECT_EQ(readFile(QStringLiteral("Autosave/") + QFileInfo(aside.first()).fileName()), "caf\xE9 latin-1");
    EXPECT_TRUE(RecoveryStore::setAsideUnreadable().isEmpty()) << "reported once";
    // The copies of mine, adopted and foreign are left; foreign is listed although this run did
    // not write it.
    EXPECT_EQ(RecoveryStore::entries().size(), 3);

    RecoveryStore::removeKnown();
    QStringList expected{QFileInfo(aside.first()).fileName(), tabFileName(foreign)};
    // The IDs are random, so either name may sort first; namesIn() returns its names sorted.
    expected.sort();
    EXPECT_EQ(namesIn(folder), expected);
    // A removed copy is no longer known: writing it again and removing it leaves it gone.
    RecoveryStore::write(QStringLiteral("again"), mine);
    RecoveryStore::remove(mine);
    RecoveryStore::removeKnown();
    EXPECT_EQ(namesIn(folder).size(), 2);
}

// A link in the recovery or session folder is never followed out of it: it shows
// no outside file as a recovered document, and cleaning up removes the link only.
TEST_F(SessionStoresTest, LinksInTheStoreFoldersAreNotFollowed)
{
    writeFile(QStringLiteral("outside.txt"), "private text outside");
    QDir(path(QString())).mkpath(QStringLiteral("Autosave"));
    QDir(path(QString())).mkpath(QStringLiteral("Session"));
    const QUuid linked = QUuid::createUuid();
    const QUuid real = QUuid::createUuid();
    const QString linkName = uuidText(linked) + QStringLiteral(".txt");
    // The links carry valid ID names, so their names alone would not get them skipped.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("outside.txt")), path(QStringLiteral("Autosave/")) + linkName));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("outside.txt")), path(QStringLiteral("Session/")) + linkName));
    RecoveryStore::write(QStringLiteral("mine"), real);

    const auto entries = RecoveryStore::entries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].tabID, real);

    // An empty set keeps no sidecar, so the link must go while its target stays.
    SessionFileStore::cleanup({});
    // isSymLink() looks at the link itself, whereas an existence check would follow it and answer
    // for the target.
    EXPECT_FALSE(QFileInfo(path(QStringLiteral("Session/")) + linkName).isSymLink());
    EXPECT_EQ(readFile(QStringLiteral("outside.txt")), "private text outside");
}

} // namespace
