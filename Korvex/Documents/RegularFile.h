#pragma once

#include <Platform/Foundation/Result.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// Reading files the way documents need them: only regular files are read, so a
// FIFO, a socket or a device never blocks the caller; anything else is an error
// value. Safe from any thread.
namespace RegularFile {

inline const QString errorDomain = QStringLiteral("POSIX");

// The whole file, or at most its first maxBytes when maxBytes is not negative.
Platform::Result<QByteArray> read(const QString& path, qint64 maxBytes = -1);

// The content modification time in nanoseconds since the epoch; none when the
// file system cannot say.
std::optional<qint64> modificationTimeNanoseconds(const QString& path);
std::optional<QDateTime> modificationDate(const QString& path);

} // namespace RegularFile
