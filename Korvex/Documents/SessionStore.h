#pragma once

#include "SessionState.h"

#include <Platform/Foundation/Result.h>

#include <QUrl>

#include <optional>

// The session file, "session.json" in the session folder. Main thread only.
class SessionStore {
public:
    SessionStore() = delete;

    // Replaces the whole file location; the built-in runners set and clear it.
    static inline std::optional<QUrl> overrideFileURL;
    static QUrl fileURL();

    // Larger files are refused unread: a session is a few windows of tabs, with
    // large untitled texts in sidecar files.
    static constexpr qint64 maximumFileSize = qint64(16) << 20;

    // Writes the session atomically (creating the session folder in any case).
    // A file already there that does not decode, or is larger than
    // maximumFileSize, is renamed aside ("session.json.<time>-<n>.bad") first.
    // The error, also in one log line, when the session could not be written;
    // the previous file is then unchanged.
    static Platform::Result<void> save(const SessionState& state);

    // The session in the file; fails when it cannot be read or decoded, or is too large.
    static Platform::Result<SessionState> load();
};
