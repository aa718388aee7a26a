/*
 * Redirects three static store locations into one folder, using a ScopedOverride member for each,
 * so destroying the members restores the old values. The session file path has to be the first
 * member, because the last override is initialised from it.
 */
#include "ScratchStores.h"

#include <Korvex/Documents/RecoveryStore.h>
#include <Korvex/Documents/SessionFileStore.h>
#include <Korvex/Documents/SessionStore.h>

#include <QDir>

namespace {

std::optional<QUrl> inside(const QString& folder, const QString& name)
{
    return QUrl::fromLocalFile(QDir(folder).filePath(name));
}

} // namespace

ScratchStores::ScratchStores(const QString& folder)
    : m_sessionFile(QDir(folder).filePath(QStringLiteral("Session/session.json")))
    , m_sidecars(SessionFileStore::overrideDirectory, inside(folder, QStringLiteral("Session")))
    , m_recovery(RecoveryStore::overrideDirectory, inside(folder, QStringLiteral("Autosave")))
    , m_session(SessionStore::overrideFileURL, QUrl::fromLocalFile(m_sessionFile))
{
    // The session store writes into an existing folder only.
    QDir().mkpath(QDir(folder).filePath(QStringLiteral("Session")));
}
