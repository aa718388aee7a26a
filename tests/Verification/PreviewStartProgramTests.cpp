// The built program opens a Markdown file, as a user does, in a process whose
// preview web engine cannot start: run as root without the engine's sandbox
// switch, or with the engine's helper program missing. The engine would end the
// whole process; the program must say why and keep running instead.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr int waitLimitMs = 120000; // a guard against hanging; nothing is timed

QProcessEnvironment scratchEnvironment(const QString& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString folder = home + "/" + QString::fromLatin1(name).toLower();
        QDir().mkpath(folder);
        environment.insert(name, folder);
    }
    QFile::setPermissions(home + "/xdg_runtime_dir", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert("TMPDIR", home);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.remove("KORVEX_SETTINGS_FILE");
    environment.remove("QTWEBENGINE_DISABLE_SANDBOX");
    environment.remove("QTWEBENGINE_CHROMIUM_FLAGS");
    return environment;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

struct Case {
    const char* name;
    bool needsRoot;
    const char* whatToSet; // named by the program's message
};

class PreviewStartProgramTest : public ::testing::TestWithParam<Case> {};

TEST_P(PreviewStartProgramTest, AMarkdownFileOpensAndTheProgramKeepsRunning)
{
    const Case& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0)
        GTEST_SKIP() << "only a root run shows this";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment environment = scratchEnvironment(home.path());
    if (!c.needsRoot) {
        // The sandbox is not what stops the engine here.
        environment.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
        environment.insert("QTWEBENGINEPROCESS_PATH", home.filePath("missing/QtWebEngineProcess"));
    }
    const QString notes = home.filePath("Notes.md");
    writeFile(notes, "# Notes\n\nSome *text*.\n");

    QProcess editor;
    editor.setProcessEnvironment(environment);
    editor.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    editor.start(QStringLiteral(KORVEX_PROGRAM), {notes});
    ASSERT_TRUE(editor.waitForStarted());
    // waitForReadyRead() waits for the read channel: the one the message comes on.
    editor.setReadChannel(QProcess::StandardError);

    // The program says once, on standard error, why the preview stays off.
    QByteArray errors;
    while (!errors.contains(c.whatToSet) && editor.state() == QProcess::Running)
        if (editor.waitForReadyRead(waitLimitMs))
            errors += editor.readAllStandardError();
        else
            break;
    errors += editor.readAllStandardError();
    ASSERT_EQ(editor.state(), QProcess::Running) << "status " << editor.exitCode() << "\n" << errors.toStdString();
    EXPECT_TRUE(errors.contains(c.whatToSet)) << errors.toStdString();

    // A second launch hands its file to the first, which answers: it still serves.
    const QString more = home.filePath("More.md");
    writeFile(more, "# More\n");
    QProcess second;
    second.setProcessEnvironment(environment);
    second.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    second.start(QStringLiteral(KORVEX_PROGRAM), {more});
    const bool handedOver = second.waitForFinished(waitLimitMs);
    if (!handedOver)
        second.kill();
    EXPECT_TRUE(handedOver && second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0)
        << second.readAllStandardError().toStdString();
    EXPECT_EQ(editor.state(), QProcess::Running) << editor.readAllStandardError().toStdString();

    editor.kill();
    editor.waitForFinished();
    second.waitForFinished();
}

// The UI audit shows every preview screen it can and reports the preview checks
// as skipped, with the reason, instead of ending.
TEST(PreviewStartProgramTest, TheUIAuditSkipsThePreviewChecksWithTheReason)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment environment = scratchEnvironment(home.path());
    environment.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    environment.insert("QTWEBENGINEPROCESS_PATH", home.filePath("missing/QtWebEngineProcess"));
    QProcess audit;
    audit.setProcessEnvironment(environment);
    audit.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    audit.start(QStringLiteral(KORVEX_PROGRAM), {"--ui-audit", home.filePath("shots")});
    ASSERT_TRUE(audit.waitForFinished(600000));
    const QString output = QString::fromUtf8(audit.readAllStandardOutput());
    const QString errors = QString::fromUtf8(audit.readAllStandardError());
    ASSERT_EQ(audit.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(audit.exitCode(), 0) << output.toStdString() << errors.toStdString();
    for (const char* skipped : {"WEBVIEW SKIP 03b-markdown-preview.png: ", "preview shown 03-markdown-split.png skipped: ",
                                "preview shown 10d-dark-preview-view.png skipped: "})
        EXPECT_TRUE(output.contains(QString::fromLatin1(skipped))) << skipped << "\n" << output.toStdString();
    EXPECT_TRUE(output.contains("QTWEBENGINEPROCESS_PATH")) << output.toStdString();
    EXPECT_TRUE(errors.contains(QRegularExpression("PREVIEW split: skipped: .*QTWEBENGINEPROCESS_PATH")))
        << errors.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, PreviewStartProgramTest,
    ::testing::Values(Case{"RootWithoutSandboxSwitch", true, "QTWEBENGINE_DISABLE_SANDBOX=1"},
                      Case{"MissingHelper", false, "QTWEBENGINEPROCESS_PATH"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
