#pragma once

#include "MacroStep.h"

#include <Platform/Foundation/Result.h>

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace Platform {
class UserDefaults;
}

// Where macros are kept: the last macro in the setting "LastMacro" (the JSON of its
// steps as data) and saved macros as "<name>.json" files in one folder. Widget-free;
// main thread only (file operations are synchronous).
class MacroLibrary {
public:
    static inline const QString lastMacroKey = QStringLiteral("LastMacro");
    static constexpr qint64 maximumFileSize = qint64(32) << 20;

    MacroLibrary(QString directory, Platform::UserDefaults& defaults);
    // The application's: "Macros" in the application data folder (looked up at each
    // use), the standard settings.
    static MacroLibrary& shared();

    QString directory() const;

    // The stored last macro; empty when the setting is missing or does not decode.
    std::vector<MacroStep> loadLastMacro() const;
    void saveLastMacro(const std::vector<MacroStep>& steps) const;

    // The file name a macro name is saved under: "/" and NUL become "-", then ".json".
    static QString fileName(const QString& name);
    // Writes the steps atomically to the name's file (creating the folder, replacing
    // a file of that name) and answers its URL. An empty name, or one whose file
    // would not sit directly in the folder, is refused.
    Platform::Result<QUrl> save(const QString& name, const std::vector<MacroStep>& steps) const;
    // The saved macro files: not hidden, extension "json" in any case, in the
    // file manager's order (case-insensitive, digit runs by value). Empty when the
    // folder is missing or unreadable.
    QList<QUrl> savedMacros() const;

    struct Loaded {
        std::vector<MacroStep> steps;
        // A file that does not decode is renamed aside (its name, ".unreadable-"
        // and the date) so that it is neither listed nor overwritten; its new path.
        std::optional<QString> setAsidePath;
    };
    // A saved macro's steps; a file that cannot be read loads empty and stays.
    Loaded load(const QUrl& url) const;

private:
    MacroLibrary(Platform::UserDefaults& defaults);

    std::optional<QString> m_directory;  // none: the application data folder's
    Platform::UserDefaults& m_defaults;
};
