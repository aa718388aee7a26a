#include "SessionStore.h"

#include "RegularFile.h"
#include "SessionFileStore.h"

#include <Platform/Foundation/AtomicFile.h>

#include <QDir>
#include <QtGlobal>

namespace {

// A file that does not decode would be restored as nothing and then overwritten:
// its bytes go aside first, so a session written by something newer, or damaged,
// can still be recovered by hand.
Platform::Result<void> keepUndecodableFile(const QString& path)
{
    const auto bytes = RegularFile::read(path);
    if (!bytes || SessionState::decode(*bytes))
        return Platform::ok();
    return Platform::writeFileAtomically(path + QStringLiteral(".bad"), *bytes);
}

} // namespace

QUrl SessionStore::fileURL()
{
    if (overrideFileURL && !overrideFileURL->isEmpty())
        return *overrideFileURL;
    return QUrl::fromLocalFile(SessionFileStore::directory().toLocalFile() + QStringLiteral("/session.json"));
}

bool SessionStore::save(const SessionState& state)
{
    QDir().mkpath(SessionFileStore::directory().toLocalFile());
    const QString path = fileURL().toLocalFile();
    auto written = [&]() -> Platform::Result<void> {
        const auto json = state.encode();
        if (!json)
            return std::unexpected(json.error());
        if (auto kept = keepUndecodableFile(path); !kept)
            return kept;
        return Platform::writeFileAtomically(path, *json);
    }();
    if (!written) {
        qWarning("Korvex session save failed: %s", qUtf8Printable(written.error().description));
        return false;
    }
    return true;
}

Platform::Result<SessionState> SessionStore::load()
{
    const auto bytes = RegularFile::read(fileURL().toLocalFile());
    if (!bytes)
        return std::unexpected(bytes.error());
    return SessionState::decode(*bytes);
}
