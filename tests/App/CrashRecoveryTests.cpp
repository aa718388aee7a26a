// Starts the built program as a child, types into it, kills it with SIGKILL and
// starts it again on the same settings and data folders.
#include <Korvex/Documents/SessionState.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/prctl.h>

namespace {

// One run of the program. It dies with the test process and is killed when the
// run goes out of scope, so a failing test leaves nothing behind.
class ProgramRun {
public:
    ProgramRun(const QString& home, const QStringList& arguments, const QString& typed = {})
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

    // SIGTERM, then the exit code once the program ended by itself; none when it did not.
    std::optional<int> terminate()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(60000) || m_process.exitStatus() != QProcess::NormalExit)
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

// Waits, for at most a minute, until `done` holds; false when it never did.
bool eventually(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000) {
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
    const QByteArray sessionAfterKill = readAll(home + "/data/Korvex/Session/session.json");

    ProgramRun second(home, {});
    // The second run writes its own session at its first autosave pass.
    const bool restored = eventually([&] {
        return readAll(home + "/data/Korvex/Session/session.json") != sessionAfterKill && sessionIn(home).has_value();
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

} // namespace
