#pragma once

#include <tests/support/FakePreferencesHost.h>

#include <Korvex/App/RegisteredDefaults.h>
#include <Korvex/Appearance/AppearanceNotifications.h>
#include <Korvex/Appearance/AppearancePalette.h>
#include <Korvex/Appearance/Localization.h>
#include <Korvex/Appearance/ThemeManager.h>
#include <Korvex/Documents/RecoveryStore.h>
#include <Korvex/Documents/SessionFileStore.h>
#include <Platform/Foundation/NotificationCenter.h>
#include <Platform/Foundation/UserDefaults.h>
#include <Platform/UI/Alert.h>
#include <Platform/UI/OpenPanel.h>
#include <Platform/UI/SavePanel.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// A scratch settings file with the shell's registered defaults, the theme state
// loaded from it on a light system, Traditional Chinese as the system language,
// what the windows ask of the application recorded in `host`, every alert and panel answered by the test, and the
// two appearance notifications counted. Windows made on first use go with
// `owner`.
class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        startWithFreshSettings();
        RecoveryStore::overrideDirectory = QUrl::fromLocalFile(path(QStringLiteral("Recovery")));
        SessionFileStore::overrideDirectory = QUrl::fromLocalFile(path(QStringLiteral("Session")));

        owner = std::make_unique<QObject>();
        host.owner = owner.get();

        Platform::Alert::answerHookForTesting = [this](const Platform::Alert& alert) {
            alerts.append(alert.messageText + QLatin1Char('\n') + alert.informativeText);
            return Platform::Alert::firstButtonReturn;
        };
        Platform::SavePanel::answerHookForTesting = [this](const Platform::SavePanel& panel) {
            proposedNames.append(panel.nameFieldStringValue);
            return saveAnswer;
        };
        Platform::OpenPanel::answerHookForTesting = [this](const Platform::OpenPanel&) -> std::optional<QList<QUrl>> {
            if (!openAnswer)
                return std::nullopt;
            return QList<QUrl>{*openAnswer};
        };

        auto& center = Platform::NotificationCenter::defaultCenter();
        center.addObserver(AppearanceNotifications::editorPreferencesDidChange, owner.get(),
                           [this](const Platform::Notification&) { ++preferencePosts; });
        center.addObserver(AppearanceNotifications::themeDidChange, owner.get(),
                           [this](const Platform::Notification&) { ++themePosts; });
    }

    void TearDown() override
    {
        owner.reset();
        Platform::Alert::answerHookForTesting = {};
        Platform::SavePanel::answerHookForTesting = {};
        Platform::OpenPanel::answerHookForTesting = {};
        RecoveryStore::overrideDirectory.reset();
        SessionFileStore::overrideDirectory.reset();
        settings().removeObject(QStringLiteral("AppLanguage"));
        Localization::setPreferredLanguagesForTesting(std::nullopt);
        ThemeManager::shared().useSystemEditorTheme();
        QGuiApplication::setPalette(QPalette());
    }

    // A new settings file with the shell's registered defaults, Traditional Chinese
    // as the system language, a light system, no custom themes and no chosen theme
    // (the shared theme state outlives a test), and the counters at zero.
    void startWithFreshSettings()
    {
        Platform::UserDefaults::setStandardFileOverride(
            path(QStringLiteral("settings-%1.json").arg(++settingsFiles)));
        RegisteredDefaults::registerIn(settings());
        Localization::setPreferredLanguagesForTesting(QStringList{QStringLiteral("zh-Hant")});
        QGuiApplication::setPalette(fusionPalette(false));
        settings().setData(QStringLiteral("CustomEditorThemes"), EditorTheme::encodeList({}));
        ThemeManager::shared().load();
        ThemeManager::shared().useSystemEditorTheme();
        host.languageChanges = host.exportRequests = host.menuRefills = preferencePosts = themePosts = 0;
        host.undoLimitsApplied.clear();
        alerts.clear();
        proposedNames.clear();
    }

    static Platform::UserDefaults& settings() { return Platform::UserDefaults::standard(); }
    QString path(const QString& name) const { return folder.filePath(name); }
    static void settle() { QCoreApplication::processEvents(); }

    QTemporaryDir folder;
    int settingsFiles = 0;
    FakePreferencesHost host;
    std::unique_ptr<QObject> owner;
    int preferencePosts = 0;
    int themePosts = 0;
    QStringList alerts;
    QStringList proposedNames;
    std::optional<QUrl> saveAnswer;
    std::optional<QUrl> openAnswer;
};
