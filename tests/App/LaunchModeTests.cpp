/*
 * Checks how a command line is turned into a launch mode. A parameterized test feeds argument
 * lists to LaunchMode::fromArguments and compares both the kind and the output folder. Two plain
 * tests cover the default audit folder, which depends on the environment, and the help and version
 * texts.
 */
#include <Korvex/App/LaunchMode.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Kind = LaunchMode::Kind;

// One command line and the mode it must give. An expected folder of "<default>" is a marker, not a
// path; the test body swaps it for the real default.
struct LaunchCase {
    QStringList arguments;
    LaunchMode expected;
};

class LaunchModeTest : public testing::TestWithParam<LaunchCase> {};

TEST_P(LaunchModeTest, FirstSwitchInFixedOrderDecides)
{
    const LaunchCase& c = GetParam();
    const LaunchMode mode = LaunchMode::fromArguments(c.arguments);
    EXPECT_EQ(mode.kind, c.expected.kind) << c.arguments.join(' ').toStdString();
    // The default folder is looked up while the test runs, so the expected and the actual value
    // come from the same environment.
    const QString expected =
        c.expected.outputFolder == u"<default>" ? LaunchMode::defaultUIAuditFolder() : c.expected.outputFolder;
    EXPECT_EQ(mode.outputFolder, expected) << c.arguments.join(' ').toStdString();
}

// Stands for the default folder, which depends on the environment (below).
const QString uiDefault = QStringLiteral("<default>");

// The rows fix the precedence: help or version, then memory audit, UI audit, self-test and plain
// run. Pairs given in both orders show that position does not matter: --self-test with
// --memory-audit is a memory audit either way round.
INSTANTIATE_TEST_SUITE_P(
    Switches, LaunchModeTest,
    testing::Values(
        LaunchCase{{"korvex"}, {Kind::run, {}}},
        LaunchCase{{"korvex", "notes.txt"}, {Kind::run, {}}},
        LaunchCase{{"korvex", "--self-test"}, {Kind::selfTest, {}}},
        LaunchCase{{"korvex", "--memory-audit", "--self-test"}, {Kind::memoryAudit, {}}},
        LaunchCase{{"korvex", "--self-test", "--memory-audit"}, {Kind::memoryAudit, {}}},
        LaunchCase{{"korvex", "--ui-audit", "--memory-audit"}, {Kind::memoryAudit, {}}},
        LaunchCase{{"korvex", "--ui-audit"}, {Kind::uiAudit, uiDefault}},
        LaunchCase{{"korvex", "--self-test", "--ui-audit"}, {Kind::uiAudit, uiDefault}},
        LaunchCase{{"korvex", "--ui-audit", "out/shots"}, {Kind::uiAudit, "out/shots"}},
        // Whatever follows the switch is the folder, even another switch.
        LaunchCase{{"korvex", "--ui-audit", "--self-test"}, {Kind::uiAudit, "--self-test"}},
        LaunchCase{{"korvex", "--ui-audit", "a", "--ui-audit", "b"}, {Kind::uiAudit, "a"}},
        LaunchCase{{"korvex", "--bogus-switch", "--self-test"}, {Kind::selfTest, {}}},
        LaunchCase{{"korvex", "--bogus-switch"}, {Kind::run, {}}},
        // Only exact arguments count.
        LaunchCase{{"korvex", "--SELF-TEST"}, {Kind::run, {}}},
        LaunchCase{{"korvex", "--self-test=1"}, {Kind::run, {}}},
        LaunchCase{{}, {Kind::run, {}}},
        // Help and version answer first, whatever else the line holds.
        LaunchCase{{"korvex", "--help"}, {Kind::help, {}}},
        LaunchCase{{"korvex", "notes.txt", "--self-test", "--help"}, {Kind::help, {}}},
        LaunchCase{{"korvex", "--version"}, {Kind::version, {}}},
        LaunchCase{{"korvex", "--ui-audit", "--version"}, {Kind::version, {}}},
        LaunchCase{{"korvex", "-h", "-v"}, {Kind::run, {}}}));

// The audit writes into the user's own cache, never a fixed name in the shared
// temporary folder that another user could have made first.
TEST(LaunchModeFolder, DefaultAuditFolderIsInTheUsersCache)
{
    const QTemporaryDir cache;
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing, so the restore below can tell them apart.
    const QByteArray saved = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    // Must be read while the override is in place; the variable is put back before the checks so
    // that later tests see the original environment.
    const QString folder = LaunchMode::defaultUIAuditFolder();
    if (saved.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", saved);
    EXPECT_EQ(folder, cache.path() + "/Korvex/ui-audit");
    EXPECT_EQ(LaunchMode::fromArguments({"korvex", "--ui-audit"}).outputFolder, LaunchMode::defaultUIAuditFolder());
}

TEST(LaunchModeText, HelpNamesEverySwitchAndVersionNamesTheProgram)
{
    const QString help = LaunchMode::helpText();
    // The option is streamed on failure because the loop would otherwise not show which switch the
    // help lacks.
    for (const char* option : {"--compare", "--new-window", "--new-tab", "--self-test", "--ui-audit", "--memory-audit", "--help", "--version"})
        EXPECT_TRUE(help.contains(QLatin1String(option))) << option;
    EXPECT_TRUE(help.endsWith('\n'));
    EXPECT_TRUE(LaunchMode::versionText().startsWith(QStringLiteral("Korvex ")));
    EXPECT_TRUE(LaunchMode::versionText().endsWith('\n'));
}

} // namespace
