#include "IsolatedSettings.h"

#include <Platform/Foundation/UserDefaults.h>

#include <QtGlobal>

IsolatedSettings::IsolatedSettings()
{
    if (!qEnvironmentVariableIsEmpty("KORVEX_SETTINGS_FILE"))
        return;
    m_previousFile = Platform::UserDefaults::standard().filePath();
    m_folder = std::make_unique<ScratchFolder>(QStringLiteral("settings"));
    Platform::UserDefaults::setStandardFileOverride(m_folder->filePath(QStringLiteral("settings.json")));
}

IsolatedSettings::~IsolatedSettings()
{
    if (m_folder)
        Platform::UserDefaults::setStandardFileOverride(m_previousFile);
}
