// Runs the built program's audits the way a user or CI does: "--ui-audit FOLDER"
// and "--memory-audit", each in a home of its own, and looks at what they leave.
#include "UIAuditScreens.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/prctl.h>

namespace {

struct Finished {
    int status = -1;
    QString output;  // standard output
    QString errors;  // standard error
};

// How long a run may take before it counts as hung: far beyond what the
// slowest machine needs.
constexpr int programWaitSeconds = 420;

// Runs the program to its end with HOME, the XDG folders and the temporary
// folder in `home`.
Finished runProgram(const QString& home, const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
        environment.insert(name, home + "/" + QString::fromLatin1(name).toLower());
    environment.insert("TMPDIR", home + "/tmp");
    environment.remove("KORVEX_SETTINGS_FILE");
    for (const QString& folder :
         {"xdg_config_home", "xdg_data_home", "xdg_cache_home", "xdg_state_home", "xdg_runtime_dir", "tmp"})
        QDir().mkpath(home + "/" + folder);
    QFile::setPermissions(home + "/xdg_runtime_dir", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess process;
    process.setProcessEnvironment(environment);
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process.start(QStringLiteral(KORVEX_PROGRAM), arguments);
    Finished finished;
    if (!process.waitForStarted() || !process.waitForFinished(programWaitSeconds * 1000)) {
        process.kill();
        process.waitForFinished();
        finished.errors = QString::fromUtf8(process.readAllStandardError());
        return finished;
    }
    finished.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    finished.output = QString::fromUtf8(process.readAllStandardOutput());
    finished.errors = QString::fromUtf8(process.readAllStandardError());
    return finished;
}

// A user's own session, sidecar, recovery copy and settings in the home's XDG
// folders, as a run of the editor leaves them.
void prepareUsersOwnFiles(const QString& home)
{
    const QString data = home + "/xdg_data_home/Korvex";
    const QString sidecar = "0B7A3C1E-5D2F-4E6A-9B8C-7D1E2F3A4B5C";
    const QMap<QString, QByteArray> files = {
        {data + "/Session/session.json",
         R"({"windows":[{"tabs":[{"id":")" + QByteArray(sidecar.toLatin1()) + R"(","untitledName":"Notes"}]}]})"},
        {data + "/Session/" + sidecar + ".txt", "a large unsaved text\n"},
        {data + "/Autosave/1C2D3E4F-5A6B-4C7D-8E9F-0A1B2C3D4E5F.txt", "an autosaved copy\n"},
        {home + "/xdg_config_home/Korvex/settings.json", R"({"EditorFontSize":17,"SidebarWidth":321})"},
    };
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QDir().mkpath(QFileInfo(it.key()).path());
        QFile file(it.key());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(it.value()) == it.value().size()) << it.key().toStdString();
    }
}

// Every file under the home's Korvex folders, by path, with its bytes.
QMap<QString, QByteArray> usersOwnFiles(const QString& home)
{
    QMap<QString, QByteArray> files;
    for (const QString& folder : {"/xdg_data_home/Korvex", "/xdg_config_home/Korvex"}) {
        QDirIterator it(home + folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            files.insert(it.filePath(), file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)"));
        }
    }
    return files;
}

// More than one colour: something was drawn, not just a background.
bool isDrawn(const QImage& image)
{
    if (image.isNull())
        return false;
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb first = pixels.pixel(0, 0);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            if (row[x] != first)
                return true;
        }
    }
    return false;
}

TEST(UIAuditProgramTest, WritesEveryScreenOfTheTour)
{
    QTemporaryDir home;
    prepareUsersOwnFiles(home.path());
    const QMap<QString, QByteArray> before = usersOwnFiles(home.path());
    const QString out = home.filePath("shots");
    const Finished run = runProgram(home.path(), {"--ui-audit", out});
    ASSERT_EQ(run.status, 0) << run.output.toStdString() << run.errors.toStdString();
    EXPECT_TRUE(usersOwnFiles(home.path()) == before)
        << "the audit changed the user's own session or settings; now: "
        << QStringList(usersOwnFiles(home.path()).keys()).join(' ').toStdString();

    for (const QString& screen : uiAuditScreens) {
        const QString path = QDir(out).filePath(screen);
        EXPECT_TRUE(QFileInfo::exists(path)) << screen.toStdString();
        EXPECT_TRUE(isDrawn(QImage(path))) << screen.toStdString() << " is blank";
    }
    // One PDF capture for each control of the preferences, named after its type.
    const QStringList controls = QDir(out).entryList({"08-pref-*.png"}, QDir::Files, QDir::Name);
    EXPECT_GE(controls.size(), 10);
    for (const QString& control : controls)
        EXPECT_FALSE(QImage(QDir(out).filePath(control)).isNull()) << control.toStdString();

    // Every written file was announced, and nothing failed or was skipped.
    for (const QString& line : run.output.split('\n', Qt::SkipEmptyParts)) {
        EXPECT_FALSE(QRegularExpression("^(CAPTURE|PDF|WEBVIEW) ").match(line).hasMatch()) << line.toStdString();
    }
    EXPECT_FALSE(run.errors.contains("TIMEOUT")) << run.errors.toStdString();
    // The page probes found the fixture's blocks: a heading, a table, code, math and a diagram.
    const QStringList probes = run.errors.split('\n').filter(QRegularExpression("^\\[UI-AUDIT\\] PREVIEW "));
    EXPECT_EQ(probes.size(), 4) << run.errors.toStdString();
    for (const QString& probe : probes) {
        EXPECT_TRUE(probe.contains("\"h1\":\"Korvex UI Audit\"")) << probe.toStdString();
        EXPECT_TRUE(probe.contains("\"tables\":1")) << probe.toStdString();
        EXPECT_TRUE(probe.contains("error=nil")) << probe.toStdString();
    }

    QFile report(QDir(out).filePath("report.txt"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_TRUE(report.readAll().endsWith("\ndone"));
}

TEST(MemoryAuditProgramTest, RunsEveryCycleOnTheFullFixtures)
{
    QTemporaryDir home;
    prepareUsersOwnFiles(home.path());
    const QMap<QString, QByteArray> before = usersOwnFiles(home.path());
    const Finished run = runProgram(home.path(), {"--memory-audit"});
    ASSERT_EQ(run.status, 0) << run.output.toStdString() << run.errors.toStdString();
    EXPECT_TRUE(usersOwnFiles(home.path()) == before)
        << "the audit changed the user's own session or settings; now: "
        << QStringList(usersOwnFiles(home.path()).keys()).join(' ').toStdString();
    const QStringList lines = run.output.split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), "MEM fixture lines=60000");
    EXPECT_EQ(lines.filter(QRegularExpression("^MEM (compare warmup|compare cycle|editor warmup|editor cycle)")).size(),
              14);
    EXPECT_TRUE(lines.filter("FAIL").isEmpty()) << run.output.toStdString();
    EXPECT_EQ(lines.mid(lines.size() - 2),
              (QStringList{"MEM PASS compare growth <= 32 MB", "MEM PASS editor growth <= 32 MB"}));
    EXPECT_TRUE(QDir(home.filePath("tmp")).entryList({"korvex-memory-*"}, QDir::Dirs).isEmpty());
}

} // namespace
