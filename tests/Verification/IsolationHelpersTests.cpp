#include <Korvex/Verification/IsolatedSettings.h>
#include <Korvex/Verification/SavedDefaults.h>
#include <Korvex/Verification/ScopedOverride.h>
#include <Korvex/Verification/ScratchFolder.h>
#include <Korvex/Verification/ScratchStores.h>

#include <Korvex/Documents/RecoveryStore.h>
#include <Korvex/Documents/SessionFileStore.h>
#include <Korvex/Documents/SessionStore.h>
#include <Korvex/Documents/SessionState.h>

#include <Platform/Foundation/UserDefaults.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Platform::UserDefaults;

TEST(ScratchFolderTest, NamedAfterTheTopicAndRemovedWithItsContents)
{
    QString path;
    {
        ScratchFolder folder("tabs");
        ASSERT_TRUE(folder.isValid());
        path = folder.path();
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        EXPECT_TRUE(QRegularExpression("^korvex-tabs-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")
                        .match(QFileInfo(path).fileName())
                        .hasMatch())
            << path.toStdString();
        QDir(path).mkpath("nested/deeper");
        QFile file(folder.filePath("nested/deeper/a.txt"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_NE(ScratchFolder("a").path(), ScratchFolder("a").path());
}

TEST(ScratchStoresTest, TheStoresWriteInsideTheFolderAndPointBackAfterwards)
{
    const std::optional<QUrl> before = QUrl::fromLocalFile(QStringLiteral("/nowhere/Autosave"));
    RecoveryStore::overrideDirectory = before;
    ScratchFolder folder("stores-test");
    {
        const ScratchStores stores(folder.path());
        const QUuid tab = QUuid::createUuid();
        RecoveryStore::write("recovered", tab);
        const std::optional<QUrl> sidecar = SessionFileStore::writeSidecar("sidecar", tab);
        ASSERT_TRUE(SessionStore::save(SessionState{}));
        ASSERT_EQ(RecoveryStore::entries().size(), 1);
        ASSERT_TRUE(sidecar);
        for (const QString& written : {RecoveryStore::directory().toLocalFile(), sidecar->toLocalFile(), stores.sessionFile()})
            EXPECT_TRUE(written.startsWith(folder.path() + u'/')) << written.toStdString();
        EXPECT_TRUE(QFile::exists(stores.sessionFile()));
    }
    EXPECT_EQ(RecoveryStore::overrideDirectory, before);
    EXPECT_FALSE(SessionFileStore::overrideDirectory);
    EXPECT_FALSE(SessionStore::overrideFileURL);
    RecoveryStore::overrideDirectory.reset();
}

class SettingsTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_previous = UserDefaults::standard().filePath();
        UserDefaults::setStandardFileOverride(m_folder.filePath("settings.json"));
    }
    void TearDown() override { UserDefaults::setStandardFileOverride(m_previous); }

    QTemporaryDir m_folder;
    QString m_previous;
};

TEST_F(SettingsTest, SavedDefaultsPutsStoredValuesBackAndRemovesNewOnes)
{
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setString("AppLanguage", "english");
    defaults.removeObject("UndoLimit");
    {
        SavedDefaults saved({"AppLanguage", "UndoLimit"});
        defaults.setString("AppLanguage", "japanese");
        defaults.setInteger("UndoLimit", 5);
    }
    EXPECT_EQ(defaults.string("AppLanguage"), QString("english"));
    EXPECT_FALSE(defaults.hasStoredValue("UndoLimit"));
}

TEST(ScopedOverrideTest, PutsThePreviousValueBack)
{
    QString location = "/previous";
    {
        ScopedOverride<QString> override(location, "/scratch");
        EXPECT_EQ(location, "/scratch");
    }
    EXPECT_EQ(location, "/previous");
}

TEST_F(SettingsTest, IsolatedSettingsNeverTouchTheStoreInUse)
{
    qunsetenv("KORVEX_SETTINGS_FILE");
    const QString userFile = UserDefaults::standard().filePath();
    UserDefaults::standard().setString("ThemeMode", "dark");
    {
        IsolatedSettings isolated;
        EXPECT_TRUE(isolated.isActive());
        EXPECT_NE(UserDefaults::standard().filePath(), userFile);
        EXPECT_FALSE(UserDefaults::standard().hasStoredValue("ThemeMode"));
        UserDefaults::standard().setString("ThemeMode", "light");
    }
    EXPECT_EQ(UserDefaults::standard().filePath(), userFile);
    EXPECT_EQ(UserDefaults::standard().string("ThemeMode"), QString("dark"));
    EXPECT_EQ(UserDefaults(userFile).string("ThemeMode"), QString("dark"));
}

TEST_F(SettingsTest, IsolatedSettingsDeferToAnOverrideFromTheEnvironment)
{
    qputenv("KORVEX_SETTINGS_FILE", m_folder.filePath("from-environment.json").toUtf8());
    {
        IsolatedSettings isolated;
        EXPECT_FALSE(isolated.isActive());
    }
    qunsetenv("KORVEX_SETTINGS_FILE");
}

} // namespace
