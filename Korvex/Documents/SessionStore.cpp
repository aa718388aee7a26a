#include "SessionStore.h"

#include "RegularFile.h"
#include "SessionFileStore.h"

#include <Platform/Foundation/AtomicFile.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

namespace {

constexpr qsizetype kKeptUndecodableCopies = 5;

// A file that does not decode would be restored as nothing and then overwritten:
// its bytes go aside first, so a session written by something newer, or damaged,
// can still be recovered by hand. Each copy is named "<file>.<time>.bad" with a
// time that sorts by name; a later one never replaces an earlier one, and only the
// newest few are kept.
Platform::Result<void> keepUndecodableFile(const QString& path)
{
    const auto bytes = RegularFile::read(path);
    if (!bytes || SessionState::decode(*bytes))
        return Platform::ok();
    const QFileInfo session(path);
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'"));
    QString copy;
    for (int repeat = 1; copy.isEmpty() || QFileInfo::exists(copy); ++repeat)
        copy = path + u'.' + stamp + u'-' + QString::number(repeat) + QStringLiteral(".bad");
    if (auto written = Platform::writeFileAtomically(copy, *bytes); !written)
        return written;

    QDir folder = session.absoluteDir();
    const QStringList copies
        = folder.entryList({session.fileName() + QStringLiteral(".*.bad")}, QDir::Files | QDir::Hidden, QDir::Name);
    for (qsizetype i = 0; i + kKeptUndecodableCopies < copies.size(); ++i)
        folder.remove(copies[i]);
    return Platform::ok();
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
