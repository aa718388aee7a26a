#include "RegularFile.h"

#include "UndecodableFileName.h"

#include <Korvex/Appearance/Localization.h>

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

std::unexpected<Platform::Error> RegularFile::errnoFailure(int code, const QString& path)
{
    return Platform::failure(errorDomain, code,
                             QStringLiteral("“%1”: %2").arg(path, QString::fromLocal8Bit(std::strerror(code))));
}

Platform::Result<RegularFile> RegularFile::open(const QString& path, Links links)
{
    auto file = openAt(AT_FDCWD, QFile::encodeName(path).constData(), path, links);
    // "No such file" would hide why a file the user sees cannot be opened.
    if (!file && file.error().code == ENOENT) {
        if (auto undecodable = UndecodableFileName::errorFor(path))
            return std::unexpected(std::move(*undecodable));
    }
    return file;
}

Platform::Result<RegularFile> RegularFile::openAt(int folder, const char* name, const QString& path, Links links)
{
    // O_NONBLOCK keeps the open itself from waiting for a FIFO's writer; the type
    // is then checked on the opened descriptor, so nothing can be swapped in between.
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (links == Links::refuse ? O_NOFOLLOW : 0);
    const int fd = ::openat(folder, name, flags);
    if (fd < 0)
        return errnoFailure(errno, path);
    RegularFile file(fd, 0, path);
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return errnoFailure(errno, path);
    if (S_ISDIR(info.st_mode))
        return errnoFailure(EISDIR, path);
    // EINVAL's own text ("Invalid argument") would say nothing to the user.
    if (!S_ISREG(info.st_mode))
        return Platform::failure(errorDomain, EINVAL,
                                 QStringLiteral("“%1”: %2").arg(path, Localization::string(QStringLiteral("不是一般檔案"))));
    file.m_size = info.st_size;
    return file;
}

Platform::Result<QByteArray> RegularFile::read(const QString& path, qint64 maxBytes, Links links)
{
    auto file = open(path, links);
    if (!file)
        return std::unexpected(file.error());
    return file->readAll(maxBytes);
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_size(other.m_size), m_path(std::move(other.m_path))
{
}

RegularFile::~RegularFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Platform::Result<qsizetype> RegularFile::readSome(char* buffer, qsizetype capacity)
{
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer, size_t(capacity));
        if (got >= 0)
            return qsizetype(got);
        if (errno != EINTR)
            return errnoFailure(errno, m_path);
    }
}

Platform::Result<QByteArray> RegularFile::readAll(qint64 maxBytes)
{
    const qint64 limit = maxBytes < 0 ? std::numeric_limits<qint64>::max() : maxBytes;
    // One byte more than the file holds lets the end show up without growing (and
    // copying) a large buffer.
    QByteArray bytes(qsizetype(std::min<qint64>(m_size + 1, limit)), Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            // The file grew since it was opened (or reports no size, as some files
            // of virtual file systems do); keep reading up to the limit.
            if (filled >= limit)
                break;
            bytes.resize(qsizetype(std::min<qint64>(limit, filled + qint64(64) * 1024)));
        }
        const auto got = readSome(bytes.data() + filled, bytes.size() - filled);
        if (!got)
            return std::unexpected(got.error());
        if (*got == 0)
            break;
        filled += *got;
    }
    bytes.truncate(filled);
    return bytes;
}

std::optional<qint64> RegularFile::modificationTimeNanoseconds(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
}

std::optional<QDateTime> RegularFile::modificationDate(const QString& path)
{
    const auto nanoseconds = modificationTimeNanoseconds(path);
    if (!nanoseconds)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*nanoseconds / 1'000'000);
}
