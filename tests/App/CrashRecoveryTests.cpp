// Starts the built program as a child, types into it, kills it with SIGKILL and
// starts it again on the same settings and data folders.
#include <tests/support/EventWait.h>
#include <Korvex/Documents/SessionState.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/prctl.h>
#include <sys/stat.h>

#include <tuple>
#include <unistd.h>

namespace {

// One run of the program. It dies with the test process and is killed when the
// run goes out of scope, so a failing test leaves nothing behind.
class ProgramRun {
public:
    ProgramRun(const QString& home, const QStringList& arguments, const QString& typed = {},
               const QHash<QString, QString>& extra = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", home + "/config");
        environment.insert("XDG_DATA_HOME", home + "/data");
        environment.insert("XDG_RUNTIME_DIR", home + "/run");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.remove("KORVEX_SETTINGS_FILE");
        environment.remove("KORVEX_TYPE_FOR_TESTING");
        if (!typed.isEmpty())
            environment.insert("KORVEX_TYPE_FOR_TESTING", typed);
        // Questions are answered with their first button unless a test says otherwise.
        environment.insert("KORVEX_ALERT_ANSWER_FOR_TESTING", "first");
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            environment.insert(it.key(), it.value());
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_process.start(QStringLiteral(KORVEX_PROGRAM), arguments);
        EXPECT_TRUE(m_process.waitForStarted());
    }

    ~ProgramRun() { killHard(); }

    void killHard()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished();
    }

    bool isRunning() const { return m_process.state() == QProcess::Running; }
    // True once the program ended by itself, within a minute.
    bool ended() { return m_process.waitForFinished(eventWaitLimitMs); }
    qint64 processId() const { return m_process.processId(); }

    // SIGTERM, then the exit code once the program ended by itself; none when it did not.
    std::optional<int> terminate()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(eventWaitLimitMs) || m_process.exitStatus() != QProcess::NormalExit)
            return std::nullopt;
        return m_process.exitCode();
    }

private:
    QProcess m_process;
};

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Waits until `done` holds; false when it never did.
bool eventually(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < eventWaitLimitMs) {
        if (done())
            return true;
        QThread::msleep(100);
    }
    return done();
}

std::optional<SessionState> sessionIn(const QString& home)
{
    const auto decoded = SessionState::decode(readAll(home + "/data/Korvex/Session/session.json"));
    return decoded ? std::optional(*decoded) : std::nullopt;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A scratch home: settings, data and runtime folders of the program's own.
class CrashRecoveryTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        home = m_folder.path();
        for (const char* sub : {"config/Korvex", "data/Korvex/Session", "run"})
            ASSERT_TRUE(QDir(home).mkpath(sub));
        QFile::setPermissions(home + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QString home;

private:
    QTemporaryDir m_folder;
};

TEST_F(CrashRecoveryTest, EveryTypedByteIsBackAfterSIGKILL)
{
    ASSERT_TRUE(writeFile(home + "/config/Korvex/settings.json", R"({"AutoSaveInterval": 2})"));
    const QString filePath = home + "/files/notes.txt";
    ASSERT_TRUE(writeFile(filePath, "saved line\n"));
    // The last run left one window with a blank untitled document.
    {
        SessionState last;
        last.windows = {SessionState::WindowState{}};
        last.windows[0].documents = {DocumentState{}};
        last.windows[0].documents[0].content = QString();
        ASSERT_TRUE(writeFile(home + "/data/Korvex/Session/session.json", *last.encode()));
    }
    const QString typed = QStringLiteral("typed but never saved 42 ");

    {
        ProgramRun first(home, {filePath}, typed);
        // The editor's autosave writes the file in place and a recovery copy of
        // the untitled text; the session then names both.
        const bool saved = eventually([&] {
            const std::optional<SessionState> session = sessionIn(home);
            if (!session || session->windows.size() != 2 || !readAll(filePath).startsWith(typed.toUtf8()))
                return false;
            const QStringList copies = QDir(home + "/data/Korvex/Autosave").entryList({"*.txt"});
            return copies.size() == 1 && readAll(home + "/data/Korvex/Autosave/" + copies.first()) == typed.toUtf8();
        });
        ASSERT_TRUE(saved) << "the first run never autosaved what was typed";
        ASSERT_TRUE(first.isRunning());
        first.killHard();
    }
    // A session is written whole into a new file that replaces the old one, so
    // a new file says the second run wrote it, even with the same bytes (the
    // windows come back exactly where they were). The file system may give the
    // new file the number the old one freed, but not the old one's change time.
    const auto sessionFileID = [&] {
        struct stat status {};
        if (::stat(QFile::encodeName(home + "/data/Korvex/Session/session.json").constData(), &status) != 0)
            return std::tuple<ino_t, time_t, long>{};
        return std::tuple{status.st_ino, status.st_ctim.tv_sec, status.st_ctim.tv_nsec};
    };
    const auto sessionAfterKill = sessionFileID();

    ProgramRun second(home, {});
    // The second run writes its own session at its first autosave pass.
    const bool restored = eventually([&] {
        return sessionFileID() != sessionAfterKill && sessionIn(home).has_value();
    });
    ASSERT_TRUE(restored) << "the second run never wrote its session";
    second.killHard();

    const std::optional<SessionState> session = sessionIn(home);
    ASSERT_TRUE(session);
    QStringList untitledTexts;
    QStringList files;
    for (const SessionState::WindowState& window : session->windows) {
        for (const DocumentState& document : window.documents) {
            if (document.fileURL)
                files.append(document.fileURL->toLocalFile());
            else
                untitledTexts.append(document.content.value_or(QString()));
        }
    }
    EXPECT_EQ(files, QStringList({filePath}));
    EXPECT_EQ(untitledTexts, QStringList({typed})) << "the untitled text is back exactly once";
    EXPECT_EQ(readAll(filePath), (typed + "saved line\n").toUtf8());
}

// SIGTERM takes the quit path: with nothing unsaved it asks nothing, writes the
// session and ends normally.
TEST_F(CrashRecoveryTest, SIGTERMQuitsThroughTheQuitPath)
{
    const QString filePath = home + "/files/kept.txt";
    ASSERT_TRUE(writeFile(filePath, "kept\n"));
    ProgramRun run(home, {filePath});
    // The launch has begun (its quit sources are in place) once the settings are written.
    ASSERT_TRUE(eventually([&] { return QFile::exists(home + "/config/Korvex/settings.json"); }));
    EXPECT_EQ(run.terminate(), 0);
    const std::optional<SessionState> session = sessionIn(home);
    ASSERT_TRUE(session);
    ASSERT_EQ(session->windows.size(), 1);
    ASSERT_EQ(session->windows.first().documents.size(), 1);
    EXPECT_EQ(session->windows.first().documents.first().fileURL, QUrl::fromLocalFile(filePath));
}

struct SessionContents {
    QStringList files;
    QStringList untitledTexts;
};

SessionContents contentsOf(const SessionState& session)
{
    SessionContents contents;
    for (const SessionState::WindowState& window : session.windows) {
        for (const DocumentState& document : window.documents) {
            if (document.fileURL)
                contents.files.append(document.fileURL->toLocalFile());
            else
                contents.untitledTexts.append(document.content.value_or(QString()));
        }
    }
    return contents;
}

QStringList namesIn(const QString& folder, const QString& pattern)
{
    return QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System);
}

// Kills the program while its autosave writes a large file, on the renaming path
// and on the in-place path (a file with two names), then starts it again: the
// file holds the old or the new bytes, and nothing of the killed save is left.
TEST_F(CrashRecoveryTest, AKillDuringALargeSaveLeavesTheOldOrTheNewBytesOnBothSavePaths)
{
    QByteArray original;
    for (int i = 0; original.size() < (qsizetype(16) << 20); ++i)
        original += "line " + QByteArray::number(i) + " of a large file that autosave writes while it is killed\n";
    const QByteArray typed = "typed ";
    const QByteArray saved = typed + original;
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "by rename");
        const QString caseHome = home + (inPlace ? "/in-place" : "/rename");
        for (const char* sub : {"config/Korvex", "data/Korvex/Session", "run", "files"})
            ASSERT_TRUE(QDir(caseHome).mkpath(sub));
        QFile::setPermissions(caseHome + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        ASSERT_TRUE(writeFile(caseHome + "/config/Korvex/settings.json", R"({"AutoSaveInterval": 2})"));
        const QString filePath = caseHome + "/files/large.txt";
        ASSERT_TRUE(writeFile(filePath, original));
        if (inPlace) {
            ASSERT_EQ(::link(QFile::encodeName(filePath).constData(),
                             QFile::encodeName(caseHome + "/files/second-name.txt").constData()), 0);
        }
        const QString backups = caseHome + "/data/Korvex/Autosave/In-place writes";

        {
            ProgramRun first(caseHome, {filePath}, QString::fromLatin1(typed));
            QElapsedTimer timer;
            timer.start();
            bool saving = false;
            while (!saving && timer.elapsed() < eventWaitLimitMs) {
                saving = inPlace ? !namesIn(backups, "*.korvex-in-place.json").isEmpty()
                                 : !namesIn(caseHome + "/files", ".korvex-save-*").isEmpty();
                if (!saving)
                    QThread::usleep(500);
            }
            ASSERT_TRUE(saving) << "the save never started";
            first.killHard();
        }
        const QByteArray afterKill = readAll(filePath);
        if (!inPlace) {
            EXPECT_TRUE(afterKill == original || afterKill == saved) << "a renamed save is whole or absent";
        }

        ProgramRun second(caseHome, {filePath});
        const bool clean = eventually([&] {
            const QByteArray now = readAll(filePath);
            return (now == original || now == saved) && namesIn(caseHome + "/files", ".korvex-save-*").isEmpty()
                && namesIn(backups, "*.korvex-in-place.*").isEmpty();
        });
        EXPECT_TRUE(clean) << "after the next launch the file is whole and nothing of the killed save is left";
        second.killHard();
    }
}

// The reload question stays open across autosave passes: the file that another
// program wrote is never overwritten, and the typing goes to a recovery copy.
TEST_F(CrashRecoveryTest, AnOutsideChangeIsNeverOverwrittenWhileTheQuestionIsOpen)
{
    ASSERT_TRUE(writeFile(home + "/config/Korvex/settings.json", R"({"AutoSaveInterval": 6})"));
    const QString filePath = home + "/files/shared.txt";
    ASSERT_TRUE(writeFile(filePath, "disk version 1\n"));
    ProgramRun run(home, {filePath}, QStringLiteral("mine "),
                   {{"KORVEX_ALERT_ANSWER_FOR_TESTING", "cancel"}, {"KORVEX_ALERT_DELAY_FOR_TESTING", "10"}});
    // The session names the file a second after the launch; the typing, half a
    // second after it, has happened by then, and the first autosave pass has not.
    ASSERT_TRUE(eventually([&] {
        const std::optional<SessionState> session = sessionIn(home);
        return session && contentsOf(*session).files == QStringList{filePath};
    }));
    const QByteArray outside = "written by another program\n";
    ASSERT_TRUE(writeFile(filePath, outside));
    // Several autosave passes, inside the open question and after it.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 14000) {
        ASSERT_EQ(readAll(filePath), outside) << "overwritten after " << timer.elapsed() << " ms";
        QThread::msleep(100);
    }
    ASSERT_TRUE(run.isRunning());
    // An autosave pass that a busy machine held back still takes the typing.
    EXPECT_TRUE(eventually([&] { return namesIn(home + "/data/Korvex/Autosave", "*.txt").size() == 1; }));
    ASSERT_EQ(readAll(filePath), outside);
    const QStringList copies = namesIn(home + "/data/Korvex/Autosave", "*.txt");
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(readAll(home + "/data/Korvex/Autosave/" + copies.first()), "mine disk version 1\n");
}

// An undecodable recovery copy survives the launch and the quit; the readable one
// comes back as a tab, and a quit after that restore keeps its text in the session
// exactly once.
TEST_F(CrashRecoveryTest, AnUndecodableCopyIsKeptAndAQuitAfterARestoreKeepsTheText)
{
    const QString autosave = home + "/data/Korvex/Autosave";
    const QString bad = "11111111-2222-4333-8444-555555555555.txt";
    ASSERT_TRUE(writeFile(autosave + "/" + bad, "caf\xE9 in Latin-1"));
    ASSERT_TRUE(writeFile(autosave + "/AAAAAAAA-2222-4333-8444-555555555555.txt", "lost but readable"));
    {
        // "不儲存" at the quit question.
        ProgramRun run(home, {}, {}, {{"KORVEX_ALERT_ANSWER_FOR_TESTING", "second"}});
        ASSERT_TRUE(eventually([&] {
            const std::optional<SessionState> session = sessionIn(home);
            return session && contentsOf(*session).untitledTexts.contains("lost but readable");
        }));
        EXPECT_EQ(run.terminate(), 0);
    }
    const QStringList kept = namesIn(autosave, bad + ".*.bad");
    ASSERT_EQ(kept.size(), 1) << "set aside, not deleted by the quit";
    EXPECT_EQ(readAll(autosave + "/" + kept.first()), "caf\xE9 in Latin-1");
    EXPECT_TRUE(namesIn(autosave, "*.txt").isEmpty()) << "the copies this run answered for are gone";
    const std::optional<SessionState> afterQuit = sessionIn(home);
    ASSERT_TRUE(afterQuit);
    EXPECT_EQ(contentsOf(*afterQuit).untitledTexts.count("lost but readable"), 1);

    ProgramRun again(home, {});
    ASSERT_TRUE(eventually([&] { return QFile::exists(home + "/config/Korvex/settings.json") && again.isRunning(); }));
    QThread::msleep(2500);
    again.killHard();
    const std::optional<SessionState> restored = sessionIn(home);
    ASSERT_TRUE(restored);
    EXPECT_EQ(contentsOf(*restored).untitledTexts.count("lost but readable"), 1) << "not recovered a second time";
    EXPECT_EQ(namesIn(autosave, bad + ".*.bad"), kept);
}

// Tabs opened seconds before a kill are in the session without any autosave pass.
TEST_F(CrashRecoveryTest, TabsOpenedSecondsBeforeAKillAreInTheSession)
{
    ASSERT_TRUE(writeFile(home + "/config/Korvex/settings.json", R"({"AutoSaveInterval": 600})"));
    const QString first = home + "/files/first.txt";
    const QString later = home + "/files/later.txt";
    ASSERT_TRUE(writeFile(first, "first\n"));
    ASSERT_TRUE(writeFile(later, "later\n"));
    ProgramRun run(home, {first});
    ASSERT_TRUE(eventually([&] {
        const std::optional<SessionState> session = sessionIn(home);
        return session && contentsOf(*session).files == QStringList{first};
    }));
    // Later launches hand a file and a new tab to the running instance.
    for (const QStringList& arguments : {QStringList{later}, QStringList{"--new-tab"}}) {
        ProgramRun forwarding(home, arguments);
        ASSERT_TRUE(forwarding.ended());
    }
    // The autosave pass is ten minutes away, so only the session written for
    // the new tabs themselves can hold them.
    const auto holdsTheNewTabs = [&] {
        const std::optional<SessionState> session = sessionIn(home);
        return session && contentsOf(*session).files == QStringList{first, later}
            && contentsOf(*session).untitledTexts.size() == 1;
    };
    EXPECT_TRUE(eventually(holdsTheNewTabs)) << "the file and the new untitled tab";
    run.killHard();
    EXPECT_TRUE(holdsTheNewTabs()) << "still there after the kill";
}

// A replace in files killed halfway leaves a journal naming every file it
// changed; the next launch offers it, and restoring gives each file back byte
// for byte.
TEST_F(CrashRecoveryTest, AReplaceInFilesKilledHalfwayIsRestoredAtTheNextLaunch)
{
    const QString tree = home + "/files/tree";
    const QString backups = home + "/data/Korvex/FindInFilesBackups";
    // Varied contents (line ends, marks, several matches) so that a wrong backup shows.
    QHash<QString, QByteArray> before;
    for (int i = 0; i < 400; ++i) {
        QByteArray bytes = QByteArray::number(i) + (i % 3 == 0 ? "\r\n" : "\n")
                           + QByteArray("needle ").repeated(1 + i % 4) + "end\n";
        if (i % 5 == 0)
            bytes.prepend("\xEF\xBB\xBF");
        const QString file = tree + QString::asprintf("/f%04d.txt", i);
        ASSERT_TRUE(writeFile(file, bytes));
        before.insert(file, bytes);
    }
    const auto changedFiles = [&] {
        qsizetype changed = 0;
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            changed += readAll(it.key()) != it.value();
        return changed;
    };

    {
        QProcess helper;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CONFIG_HOME", home + "/config");
        environment.insert("XDG_DATA_HOME", home + "/data");
        helper.setProcessEnvironment(environment);
        helper.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        helper.start(QStringLiteral(REPLACE_CRASH_HELPER), {tree, backups, QStringLiteral("200")});
        ASSERT_TRUE(helper.waitForStarted(eventWaitLimitMs));
        QByteArray output;
        while (!output.contains("stopped")) {
            ASSERT_TRUE(helper.waitForReadyRead(120000)) << "the replace never reached the middle of its files";
            output += helper.readAllStandardOutput();
        }
        ::kill(pid_t(helper.processId()), SIGKILL);
        ASSERT_TRUE(helper.waitForFinished(eventWaitLimitMs));
    }
    const qsizetype changed = changedFiles();
    ASSERT_GT(changed, 100) << "the replace should have changed files before it was killed";
    ASSERT_LT(changed, 400);

    // The launch asks; the first answer restores.
    ProgramRun run(home, {});
    EXPECT_TRUE(eventually([&] { return changedFiles() == 0; })) << changedFiles() << " files still replaced";
    EXPECT_TRUE(eventually([&] { return QDir(backups).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty(); }))
        << "the restored run's journal stays";
    run.killHard();
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        ASSERT_EQ(readAll(it.key()), it.value()) << it.key().toStdString();
}

} // namespace

// A regular expression that backtracks without end must not take the window
// with it: after it was typed into the find bar the program still quits on SIGTERM.
TEST_F(CrashRecoveryTest, ARunawayFindLeavesTheWindowAnswering)
{
    ASSERT_TRUE(writeFile(home + "/config/Korvex/settings.json", R"({"FindRegex": true})"));
    const QString filePath = home + "/files/runaway.txt";
    ASSERT_TRUE(writeFile(filePath, QByteArray(100000, 'a') + "b"));
    ProgramRun run(home, {filePath}, {}, {{"KORVEX_FIND_FOR_TESTING", "(a+)+$"}});
    // Return puts the query into the recent searches just before searching.
    ASSERT_TRUE(eventually([&] { return readAll(home + "/config/Korvex/settings.json").contains("(a+)+$"); }));
    EXPECT_EQ(run.terminate(), 0) << "the window no longer answers";
}
