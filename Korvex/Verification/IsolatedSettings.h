#pragma once

#include "ScratchFolder.h"

#include <QString>

#include <memory>

// While a runner runs, the settings store reads and writes a scratch file, so a run
// never touches the user's settings. When $KORVEX_SETTINGS_FILE already names a
// file, the caller has isolated the run itself and the store is left alone.
class IsolatedSettings {
public:
    IsolatedSettings();
    ~IsolatedSettings();
    IsolatedSettings(const IsolatedSettings&) = delete;
    IsolatedSettings& operator=(const IsolatedSettings&) = delete;

    bool isActive() const { return m_folder != nullptr; }

private:
    std::unique_ptr<ScratchFolder> m_folder;
    QString m_previousFile;
};
