#include "RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {

namespace {

std::unexpected<Platform::Error> errnoFailure(int code, const QString& path)
{
    return Platform::failure(errorDomain, code,
                             QStringLiteral("“%1”: %2").arg(path, QString::fromLocal8Bit(std::strerror(code))));
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

Platform::Result<QByteArray> read(const QString& path, qint64 maxBytes)
{
    // O_NONBLOCK keeps the open itself from waiting for a FIFO's writer; the type
    // is then checked on the opened descriptor, so nothing can be swapped in between.
    FileDescriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0)
        return errnoFailure(errno, path);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        return errnoFailure(errno, path);
    if (!S_ISREG(info.st_mode))
        return errnoFailure(S_ISDIR(info.st_mode) ? EISDIR : EINVAL, path);

    const qint64 limit = maxBytes < 0 ? std::numeric_limits<qint64>::max() : maxBytes;
    // One byte more than the file holds lets the end show up without growing (and
    // copying) a large buffer.
    QByteArray bytes(qsizetype(std::min<qint64>(qint64(info.st_size) + 1, limit)), Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            // The file grew since fstat (or reports no size, as some files of
            // virtual file systems do); keep reading up to the limit.
            if (filled >= limit)
                break;
            bytes.resize(qsizetype(std::min<qint64>(limit, filled + qint64(64) * 1024)));
        }
        const ssize_t got = ::read(fd.get(), bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errnoFailure(errno, path);
        }
        if (got == 0)
            break;
        filled += got;
    }
    bytes.truncate(filled);
    return bytes;
}

std::optional<qint64> modificationTimeNanoseconds(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

std::optional<QDateTime> modificationDate(const QString& path)
{
    const auto nanoseconds = modificationTimeNanoseconds(path);
    if (!nanoseconds)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*nanoseconds / 1'000'000);
}

} // namespace RegularFile
