#pragma once

#include <QString>

#include <optional>

namespace Platform {

// Where the program's own files live. The build tree mirrors the install tree:
// <prefix>/bin/korvex, <prefix>/share/korvex/ (resources), <prefix>/lib/korvex/
// (the preview library and grammar packs). $KORVEX_PREFIX overrides the prefix.
class Bundle {
public:
    static QString prefix();
    static QString resourcesDirectory();  // <prefix>/share/korvex
    static QString librariesDirectory();  // <prefix>/lib/korvex
    // resource "name" of type "ext" (optionally in a sub-folder); none when missing.
    static std::optional<QString> pathForResource(const QString& name, const QString& type,
                                                  const QString& subdirectory = {});
    // Localized string table lookup: <resources>/<locale>.lproj/<table>.strings (JSON
    // object file); the key itself when missing.
    static QString localizedString(const QString& key, const QString& table = QStringLiteral("Localizable"),
                                   const QString& localeIdentifier = {});
};

// User-data folders: $XDG_DATA_HOME/Korvex/<sub> (Application Support stand-in) and
// the config folder $XDG_CONFIG_HOME/Korvex. Neither is created here.
class StandardLocations {
public:
    static QString applicationSupportDirectory();  // $XDG_DATA_HOME/Korvex
    static QString configDirectory();              // $XDG_CONFIG_HOME/Korvex
    static QString temporaryDirectory();           // QDir::tempPath()
};

} // namespace Platform
