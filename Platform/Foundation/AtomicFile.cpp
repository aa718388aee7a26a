#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace Platform {

namespace {

const QString kDomain = QStringLiteral("Platform.AtomicFile");

std::unexpected<Error> errnoFailure(int code, const QString& what, const QString& path)
{
    return failure(kDomain, code,
                   QStringLiteral("%1 “%2”: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(code))));
}

// The folder as the kernel sees it, every link on the way followed. A relative
// link target counts from there: "x/../y" is not "y" when "x" is itself a link.
// A folder that cannot be resolved (missing) stays as written; the write then
// reports why.
QString physicalFolder(const QString& folder)
{
    char* resolved = ::realpath(QFile::encodeName(folder).constData(), nullptr);
    if (!resolved)
        return folder;
    const QString path = QFile::decodeName(resolved);
    std::free(resolved);
    return path;
}

// Splits "/a/b/c" into "/a/b" and "c" without touching "." or "..".
std::pair<QString, QString> folderAndName(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return {slash <= 0 ? QStringLiteral("/") : path.left(slash), path.mid(slash + 1)};
}

QString joined(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// Follows a chain of symbolic links to the path that really holds the bytes, so
// that the link itself survives the rename. A dangling link resolves to the path
// it names; the write then creates that file. Paths are never cleaned by text
// (that would read ".." after a linked folder wrongly); the answer is the
// physical folder joined with the file name.
Result<QString> resolveSymlinks(const QString& path)
{
    QString current = QDir::isAbsolutePath(path) ? path : joined(QDir::currentPath(), path);
    for (int hops = 0; hops < 40; ++hops) {
        const auto [folder, name] = folderAndName(current);
        const QString physical = physicalFolder(folder);
        const QByteArray native = QFile::encodeName(current);
        struct stat st {};
        if (::lstat(native.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return joined(physical, name);
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink(native.constData(), target.data(), size_t(target.size()));
        if (length < 0)
            return errnoFailure(errno, QStringLiteral("Cannot read the link"), current);
        target.truncate(length);
        const QString decoded = QFile::decodeName(target);
        current = QDir::isAbsolutePath(decoded) ? decoded : joined(physical, decoded);
    }
    return errnoFailure(ELOOP, QStringLiteral("Cannot resolve the link"), path);
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// Opens a fresh file next to the target. New files get 0666 minus the umask,
// like any other file the user creates.
int createTemporary(const QString& directory, QString& tempPath)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = directory + QStringLiteral("/.korvex-save-")
            + QString::number(QRandomGenerator::global()->generate64(), 36);
        const int fd = ::open(QFile::encodeName(tempPath).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

void syncDirectory(const QString& directory)
{
    // Makes the rename itself durable. Some file systems refuse fsync on a
    // directory; the data is already in place then, so that is not a failure.
    const int fd = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

Result<void> writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty())
        return failure(kDomain, EINVAL, QStringLiteral("Cannot write a file without a path"));

    const auto resolved = resolveSymlinks(path);
    if (!resolved)
        return std::unexpected(resolved.error());
    const QString target = *resolved;
    const QByteArray nativeTarget = QFile::encodeName(target);
    const QString directory = folderAndName(target).first;

    struct stat existing {};
    const bool exists = ::stat(nativeTarget.constData(), &existing) == 0;
    if (!exists && errno != ENOENT)
        return errnoFailure(errno, QStringLiteral("Cannot write"), path);
    if (exists && !S_ISREG(existing.st_mode))
        return failure(kDomain, EISDIR,
                       QStringLiteral("Cannot write “%1”: it is not a regular file").arg(path));

    QString tempPath;
    const int fd = createTemporary(directory, tempPath);
    if (fd < 0)
        return errnoFailure(errno, QStringLiteral("Cannot write"), path);

    const QByteArray nativeTemp = QFile::encodeName(tempPath);
    auto abandon = [&](int code, const QString& what) {
        ::close(fd);
        ::unlink(nativeTemp.constData());
        return errnoFailure(code, what, path);
    };

    if (exists) {
        // Keep what the user set on the file. Changing the owner only works for
        // root and is only attempted when it differs; it comes first because it
        // clears set-id bits that the mode then restores.
        struct stat mine {};
        if (::fstat(fd, &mine) == 0 && (mine.st_uid != existing.st_uid || mine.st_gid != existing.st_gid))
            (void)::fchown(fd, existing.st_uid, existing.st_gid);
        if (::fchmod(fd, existing.st_mode & 07777) != 0)
            return abandon(errno, QStringLiteral("Cannot keep the permissions of"));
    }
    if (!writeAll(fd, bytes))
        return abandon(errno, QStringLiteral("Cannot write"));
    if (::fsync(fd) != 0)
        return abandon(errno, QStringLiteral("Cannot flush"));
    if (::close(fd) != 0) {
        const int code = errno;
        ::unlink(nativeTemp.constData());
        return errnoFailure(code, QStringLiteral("Cannot write"), path);
    }
    if (::rename(nativeTemp.constData(), nativeTarget.constData()) != 0) {
        const int code = errno;
        ::unlink(nativeTemp.constData());
        return errnoFailure(code, QStringLiteral("Cannot replace"), path);
    }
    syncDirectory(directory);
    return ok();
}

} // namespace Platform
