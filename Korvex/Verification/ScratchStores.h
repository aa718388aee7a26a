#pragma once

#include "ScopedOverride.h"

#include <QString>
#include <QUrl>

#include <optional>

// Points the session file, the session sidecar folder and the recovery folder at
// folders inside `folder` for the lifetime of this object, so that closing
// windows, saving the session and autosaving touch only scratch files; the old
// locations come back afterwards.
class ScratchStores {
public:
    explicit ScratchStores(const QString& folder);
    ScratchStores(const ScratchStores&) = delete;
    ScratchStores& operator=(const ScratchStores&) = delete;

    // Where the session is written while this object lives.
    QString sessionFile() const { return m_sessionFile; }

private:
    QString m_sessionFile;
    ScopedOverride<std::optional<QUrl>> m_sidecars;
    ScopedOverride<std::optional<QUrl>> m_recovery;
    ScopedOverride<std::optional<QUrl>> m_session;
};
