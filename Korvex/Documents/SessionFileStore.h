#pragma once

#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

// The session folder: "session.json" and the sidecar files that hold the text of
// untitled documents too large for the session JSON, one "<UUID>.txt" per tab.
// Main thread only.
class SessionFileStore {
public:
    SessionFileStore() = delete;

    // The built-in runners point this at a scratch folder; empty means the
    // "Session" folder under Application Support.
    static inline std::optional<QUrl> overrideDirectory;
    static QUrl directory();  // never created by asking

    // Writes the text as UTF-8, atomically; the sidecar's URL, or none when the
    // write failed.
    static std::optional<QUrl> writeSidecar(const QString& text, const QUuid& tabID);
    static void removeSidecar(const QUuid& tabID);
    // Deletes every "<UUID>.txt" whose UUID is not kept; nothing else is touched.
    static void cleanup(const QSet<QUuid>& keeping);
};
