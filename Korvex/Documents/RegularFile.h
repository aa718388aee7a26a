#pragma once

#include <Platform/Foundation/Result.h>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// A file opened for reading the way documents need it: only regular files open,
// so a FIFO, a socket or a device never blocks the caller; anything else is an
// error value. Safe from any thread.
class RegularFile {
public:
    static inline const QString errorDomain = QStringLiteral("POSIX");

    // Whether a symbolic link as the last part of the path is followed; a refused
    // link fails with ELOOP.
    enum class Links { follow, refuse };

    static Platform::Result<RegularFile> open(const QString& path, Links links = Links::follow);
    // As open(), for `name` inside the folder open as the descriptor `folder`,
    // which spares the system looking up every folder of a long path again;
    // `path` names the file in errors.
    static Platform::Result<RegularFile> openAt(int folder, const char* name, const QString& path,
                                                Links links = Links::follow);
    // The error for an errno value, worded like the ones this class returns.
    static std::unexpected<Platform::Error> errnoFailure(int code, const QString& path);
    // The whole file, or at most its first maxBytes when maxBytes is not negative.
    static Platform::Result<QByteArray> read(const QString& path, qint64 maxBytes = -1, Links links = Links::follow);

    // The content modification time in nanoseconds since the epoch; none when the
    // file system cannot say.
    static std::optional<qint64> modificationTimeNanoseconds(const QString& path);
    static std::optional<QDateTime> modificationDate(const QString& path);

    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&&) = delete;
    RegularFile(const RegularFile&) = delete;
    ~RegularFile();

    // The size when the file was opened; it may change while it is read.
    qint64 size() const { return m_size; }
    // Up to `capacity` bytes; 0 at the end of the file.
    Platform::Result<qsizetype> readSome(char* buffer, qsizetype capacity);
    Platform::Result<QByteArray> readAll(qint64 maxBytes = -1);

private:
    RegularFile(int fd, qint64 size, QString path) : m_fd(fd), m_size(size), m_path(std::move(path)) {}

    int m_fd = -1;
    qint64 m_size = 0;
    QString m_path;
};
