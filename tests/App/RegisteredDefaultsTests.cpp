/*
 * Checks the default settings that RegisteredDefaults puts into a UserDefaults store, and its
 * one-time migration of ShowLineNumbers. The tests cover the values read from a fresh store, what
 * registration leaves unstored, and a sequence of launches sharing one settings file.
 */
#include <Korvex/App/RegisteredDefaults.h>

#include <Platform/Foundation/UserDefaults.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Platform::UserDefaults;

// Each test gets its own temporary folder, so no settings carry over between tests. Within a test,
// every store opened on settingsFile() uses the same file.
class RegisteredDefaultsTest : public testing::Test {
protected:
    QString settingsFile() const { return m_folder.filePath("settings.json"); }

private:
    QTemporaryDir m_folder;
};

TEST_F(RegisteredDefaultsTest, FreshStoreReadsTheTableWithItsTypes)
{
    UserDefaults defaults(settingsFile());
    RegisteredDefaults::registerIn(defaults);

    // The fixed font depends on the machine, so its family is resolved here instead of being
    // written as a constant.
    const QList<std::pair<QString, QJsonValue>> expected = {
        {"ThemeMode", "system"},        {"EditorFontName", QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family()},       {"EditorFontSize", 13},
        {"EditorLineHeight", 1.35},     {"EditorTabWidth", 4},             {"ShowLineNumbers", true},
        {"ShowInvisibles", false},      {"HighlightingEnabled", true},     {"ShowStatusBar", true},
        {"AutoIndent", true},           {"SoftTabs", true},                {"WordWrap", true},
        {"AutoSaveInterval", 30},       {"WindowPinShortcut", QString::fromUtf8("⌘⇧P")},
        {"DarkModeShortcut", QString::fromUtf8("⌘⌥L")},                     {"FindFilesGitIgnore", true},
        {"OpenFilesInTabs", true},      {"MarkdownPreviewAutoOpen", true}, {"UndoLimit", 0},
    };
    // The loop only finds listed keys that are missing or differ; the size check also catches a
    // key added to the table but not here.
    EXPECT_EQ(RegisteredDefaults::table().size(), expected.size());
    for (const auto& [key, value] : expected) {
        const QJsonValue actual = defaults.object(key);
        EXPECT_EQ(actual.type(), value.type()) << key.toStdString();
        EXPECT_EQ(actual, value) << key.toStdString();
    }
    EXPECT_EQ(defaults.integer("EditorFontSize"), 13);
    EXPECT_DOUBLE_EQ(defaults.doubleValue("EditorLineHeight"), 1.35);
    // Counts UTF-8 bytes: two symbols of three bytes each plus one letter make 7, so a wrongly
    // decoded string would show.
    EXPECT_EQ(defaults.string("WindowPinShortcut")->toUtf8().size(), 7);
    EXPECT_EQ(defaults.string("DarkModeShortcut")->toUtf8().size(), 7);
    EXPECT_FALSE(defaults.boolValue("ShowInvisibles"));
}

TEST_F(RegisteredDefaultsTest, RegistrationStoresNothingButTheMigration)
{
    UserDefaults defaults(settingsFile());
    RegisteredDefaults::registerIn(defaults);
    for (const QString& key : RegisteredDefaults::table().keys()) {
        // The migration stores this key itself, so it is the one exception.
        if (key != "ShowLineNumbers") {
            EXPECT_FALSE(defaults.hasStoredValue(key)) << key.toStdString();
        }
    }
}

TEST_F(RegisteredDefaultsTest, MigrationTurnsLineNumbersOnOnceThenKeepsTheUsersChoice)
{
    {
        UserDefaults before(settingsFile());
        before.setBool("ShowLineNumbers", false);  // from an earlier version
    }
    {
        UserDefaults firstLaunch(settingsFile());
        RegisteredDefaults::registerIn(firstLaunch);
        // A true value alone could come from the registered default; this shows that the migration
        // replaced the stored false.
        EXPECT_TRUE(firstLaunch.hasStoredValue("ShowLineNumbers"));
        EXPECT_TRUE(firstLaunch.boolValue("ShowLineNumbers"));
        EXPECT_TRUE(firstLaunch.boolValue("ShowLineNumbersDefaultApplied"));
        firstLaunch.setBool("ShowLineNumbers", false);  // the user turns them off
    }
    UserDefaults laterLaunch(settingsFile());
    RegisteredDefaults::registerIn(laterLaunch);
    // The stored marker keeps the migration from running again. The value goes from false to true
    // at the first launch, then to false by the user, and stays false.
    EXPECT_FALSE(laterLaunch.boolValue("ShowLineNumbers"));
    EXPECT_TRUE(laterLaunch.object("ShowLineNumbersDefaultApplied").isBool());
}

} // namespace
