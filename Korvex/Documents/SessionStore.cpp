#include "SessionStore.h"

#include "RegularFile.h"
#include "SessionFileStore.h"

#include <Platform/Foundation/AtomicFile.h>
#include <Platform/Foundation/TestingWriteGuard.h>

#include <QDateTime>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

#include <cerrno>
#include <cstdio>

namespace {

constexpr qsizetype kKeptUndecodableCopies = 5;

// A file that does not decode (or is too large to be a session) would be
// restored as nothing and then overwritten: it is renamed aside first, so a
// session written by something newer, or damaged, can still be recovered by hand.
// Renaming costs nothing whatever the size. Each copy is named
// "<file>.<time>-<n>.bad" with a time that sorts by name; a later one never
// replaces an earlier one, and only the newest few are kept.
Platform::Result<void> keepUndecodableFile(const QString& path)
{
    const QFileInfo session(path);
    // Anything but a regular file is left for the write to refuse.
    if (!session.isFile())
        return Platform::ok();
    if (session.size() <= SessionStore::maximumFileSize) {
        const auto bytes = RegularFile::read(path, SessionStore::maximumFileSize);
        if (!bytes || SessionState::decode(*bytes))
            return Platform::ok();
    }
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'"));
    QString aside;
    for (int repeat = 1; aside.isEmpty() || QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++repeat)
        aside = path + u'.' + stamp + u'-' + QString::number(repeat) + QStringLiteral(".bad");
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0)
        return RegularFile::errnoFailure(errno, path);
    qWarning("Korvex session file %s cannot be used; kept it as %s", qPrintable(path), qPrintable(aside));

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

Platform::Result<void> SessionStore::save(const SessionState& state)
{
    const QString path = fileURL().toLocalFile();
    if (Platform::TestingWriteGuard::refuses(path))
        return std::unexpected(Platform::Error::make(QStringLiteral("Korvex.Session"), EPERM,
                                                     QStringLiteral("a test may not write the account's own session")));
    QDir().mkpath(SessionFileStore::directory().toLocalFile());
    auto written = [&]() -> Platform::Result<void> {
        const auto json = state.encode();
        if (!json)
            return std::unexpected(json.error());
        if (auto kept = keepUndecodableFile(path); !kept)
            return kept;
        return Platform::writeFileAtomically(path, *json);
    }();
    if (!written)
        qWarning("Korvex session save failed: %s", qUtf8Printable(written.error().description));
    return written;
}

Platform::Result<SessionState> SessionStore::load()
{
    const QString path = fileURL().toLocalFile();
    // Checked before reading, so a huge file never reaches memory.
    if (const auto file = RegularFile::open(path); file && file->size() > maximumFileSize)
        return RegularFile::errnoFailure(EFBIG, path);
    const auto bytes = RegularFile::read(path, maximumFileSize + 1);
    if (bytes && bytes->size() > maximumFileSize)
        return RegularFile::errnoFailure(EFBIG, path);
    if (!bytes)
        return std::unexpected(bytes.error());
    return SessionState::decode(*bytes);
}
