#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QStringList>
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

    // Writes the text atomically; whether the copy is on disk now. The tab's copy
    // then counts as known to this run (removeKnown()).
    static bool write(const QString& text, const QUuid& tabID);
    // Every readable "<UUID>.txt" holding valid UTF-8, oldest first (equal dates in
    // name order); symbolic links are skipped, never followed. Nothing is deleted;
    // skipped files stay.
    static QList<Entry> entries();
    // Renames every "<UUID>.txt" that cannot be read or is not valid UTF-8 to
    // "<UUID>.txt.<time>.bad" in the same folder, where entries() no longer lists
    // it and no removal of this store touches it; the new paths, so the caller can
    // say once where they are. Links are left alone.
    static QStringList setAsideUnreadable();
    static void remove(const QUuid& tabID);
    // Takes the tab's copy as one this run answers for: its text is held by an open
    // document (a tab restored from the session with the same text).
    static void adopt(const QUuid& tabID);
    // Deletes the copies this run wrote or adopted and has not removed since; the
    // quit path calls it once the session holds their texts. Copies it does not
    // know (set aside, left by another run) stay.
    static void removeKnown();
    // Deletes the folder with everything in it.
    static void removeAll();
};
