#pragma once

#include <Korvex/Appearance/Localization.h>

#include <Platform/Foundation/UserDefaults.h>

#include <QTemporaryDir>

// Points the process-wide settings at a scratch file for one test and puts the
// language, the preferred-language list and the table folder back afterwards.
class ScopedLanguageSettings {
public:
    ScopedLanguageSettings()
    {
        Platform::UserDefaults::setStandardFileOverride(m_dir.filePath("settings.json"));
        Platform::UserDefaults::standard();
    }
    ~ScopedLanguageSettings()
    {
        Platform::UserDefaults::standard().removeObject("AppLanguage");
        Localization::setPreferredLanguagesForTesting(std::nullopt);
        TranslationTables::setResourcesDirectoryForTesting(QString());
    }

    void setLanguage(AppLanguage language)
    {
        Platform::UserDefaults::standard().setString("AppLanguage", AppLanguages::rawValue(language));
    }
    void setRawLanguage(const QString& raw) { Platform::UserDefaults::standard().setString("AppLanguage", raw); }

private:
    QTemporaryDir m_dir;
};
