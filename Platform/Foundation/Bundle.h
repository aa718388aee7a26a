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
    // <resources>/[subdirectory/]name.type (a leading dot on the type is optional,
    // an empty type means no extension), file or folder; none when missing.
    static std::optional<QString> pathForResource(const QString& name, const QString& type,
                                                  const QString& subdirectory = {});
    // Localized string table lookup. A table is <resources>/<locale>.lproj/<table>.strings
    // holding one UTF-8 JSON object that maps keys to translations, e.g.
    // {"開啟": "Open"}; values that are not strings are ignored. The locale is tried
    // as given ("_" read as "-"), then as its bare language ("zh-Hant", then "zh");
    // the default locale is QLocale().name(). Each table is read once and kept for the
    // life of the process; lookups are safe from any thread. The key itself when missing.
    static QString localizedString(const QString& key, const QString& table = QStringLiteral("Localizable"),
                                   const QString& localeIdentifier = {});
};

// User-data folders: $XDG_DATA_HOME/Korvex/<sub> (Application Support stand-in) and
// the config folder $XDG_CONFIG_HOME/Korvex. Neither is created here.
class StandardLocations {
public:
    static QString applicationSupportDirectory();  // $XDG_DATA_HOME/Korvex
    static QString configDirectory();              // $XDG_CONFIG_HOME/Korvex
    static QString cacheDirectory();               // $XDG_CACHE_HOME/Korvex
    static QString temporaryDirectory();           // QDir::tempPath()
};

} // namespace Platform
