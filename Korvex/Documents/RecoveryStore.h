#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

// The recovery folder: autosaved UTF-8 copies of modified untitled documents, one
// "<UUID>.txt" per tab, read back at the next launch. Main thread only.
class RecoveryStore {
public:
    RecoveryStore() = delete;

    struct Entry {
        QUuid tabID;
        QString content;
        QDateTime date;  // the file's content modification date
    };

    // The built-in runners point this at a scratch folder; empty means the
    // "Autosave" folder under Application Support.
    static inline std::optional<QUrl> overrideDirectory;
    static QUrl directory();  // never created by asking

    // Writes the text atomically; failures are not reported.
    static void write(const QString& text, const QUuid& tabID);
    // Every readable "<UUID>.txt" holding valid UTF-8, oldest first (equal dates in
    // name order); symbolic links are skipped, never followed. Nothing is deleted;
    // skipped files stay.
    static QList<Entry> entries();
    static void remove(const QUuid& tabID);
    // Deletes the folder with everything in it.
    static void removeAll();
};
