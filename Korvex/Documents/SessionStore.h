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

    // Writes the session atomically (creating the session folder in any case).
    // A file already there that does not decode is kept as "session.json.bad"
    // first. False, with one log line, when the session could not be written; the
    // previous file is then unchanged.
    static bool save(const SessionState& state);

    // The session in the file; fails when it cannot be read or decoded.
    static Platform::Result<SessionState> load();
};
