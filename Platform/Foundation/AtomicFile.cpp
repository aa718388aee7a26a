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

bool writeAll(int fd, const char* data, qsizetype left)
{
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

bool writeAll(int fd, const QByteArray& bytes)
{
    return writeAll(fd, bytes.constData(), bytes.size());
}

// Opens a fresh file next to the target. New files get 0666 minus the umask,
// like any other file the user creates.
int createTemporary(const QString& directory, QString& tempPath, const QString& prefix = QStringLiteral(".korvex-save-"),
                    mode_t mode = 0666)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = directory + u'/' + prefix + QString::number(QRandomGenerator::global()->generate64(), 36);
        const int fd = ::open(QFile::encodeName(tempPath).constData(),
                              O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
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

// Whether the user may change the file. Root passes every permission check, but
// a file without any write bit was protected on purpose and is refused to root
// as well, the way the kernel refuses to execute a file without execute bits.
bool mayWrite(const QByteArray& nativePath, const struct stat& existing)
{
    if (::geteuid() == 0)
        return (existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    // Other failures (a read-only file system) are left for the write to report.
    return ::faccessat(AT_FDCWD, nativePath.constData(), W_OK, AT_EACCESS) == 0 || errno != EACCES;
}

// Gives the fresh file the owner, group and mode of the one it replaces, as far
// as the user may; false when the result would differ in any of them (then the
// rename would change who owns the file or who may read it).
bool takeIdentity(int fd, const struct stat& existing)
{
    struct stat mine {};
    if (::fstat(fd, &mine) != 0)
        return false;
    // The owner comes first because changing it clears set-id bits that the mode
    // then restores.
    if (mine.st_uid != existing.st_uid || mine.st_gid != existing.st_gid) {
        (void)::fchown(fd, mine.st_uid == existing.st_uid ? uid_t(-1) : existing.st_uid,
                       mine.st_gid == existing.st_gid ? gid_t(-1) : existing.st_gid);
    }
    if (::fchmod(fd, existing.st_mode & 07777) != 0 || ::fstat(fd, &mine) != 0)
        return false;
    return mine.st_uid == existing.st_uid && mine.st_gid == existing.st_gid
        && (mine.st_mode & 07777) == (existing.st_mode & 07777);
}

// Replaces everything in `to` by everything in `from`.
bool copyContents(int from, int to)
{
    if (::lseek(from, 0, SEEK_SET) != 0 || ::lseek(to, 0, SEEK_SET) != 0)
        return false;
    QByteArray buffer(qsizetype(1) << 20, Qt::Uninitialized);
    off_t total = 0;
    for (;;) {
        const ssize_t got = ::read(from, buffer.data(), size_t(buffer.size()));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            break;
        if (!writeAll(to, buffer.constData(), got))
            return false;
        total += got;
    }
    return ::ftruncate(to, total) == 0 && ::fsync(to) == 0;
}

// A copy of the old contents that only the user can read: next to the file when
// the folder allows it, else in the temporary folder. -1 when neither works.
int createBackup(const QString& directory, int source, QString& backupPath)
{
    for (const QString& folder : {directory, QDir::tempPath()}) {
        const int fd = createTemporary(folder, backupPath, QStringLiteral(".korvex-backup-"), 0600);
        if (fd < 0)
            continue;
        if (copyContents(source, fd))
            return fd;
        const int code = errno;
        ::close(fd);
        ::unlink(QFile::encodeName(backupPath).constData());
        errno = code;
        return -1;
    }
    return -1;
}

// Writes over the file itself, so that it keeps its owner, group, mode, links and
// inode. The old contents are copied aside first; a write that fails halfway puts
// them back, and the copy is removed whenever the file holds either the old or
// the new bytes in full.
Result<void> writeInPlace(const QString& target, const QString& path, const QByteArray& bytes)
{
    const QByteArray nativeTarget = QFile::encodeName(target);
    const int fd = ::open(nativeTarget.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return errnoFailure(errno, QStringLiteral("Cannot write"), path);
    QString backupPath;
    const int backup = createBackup(folderAndName(target).first, fd, backupPath);
    if (backup < 0) {
        const int code = errno;
        ::close(fd);
        return errnoFailure(code, QStringLiteral("Cannot keep a copy of"), path);
    }
    const QByteArray nativeBackup = QFile::encodeName(backupPath);

    int code = 0;
    if (::lseek(fd, 0, SEEK_SET) != 0 || !writeAll(fd, bytes) || ::ftruncate(fd, off_t(bytes.size())) != 0
        || ::fsync(fd) != 0)
        code = errno;
    const bool restored = code == 0 || copyContents(backup, fd);
    ::close(fd);
    ::close(backup);
    if (restored)
        ::unlink(nativeBackup.constData());
    if (code == 0)
        return ok();
    if (!restored) {
        return failure(kDomain, code,
                       QStringLiteral("Cannot write “%1”: %2. Its previous contents are kept in “%3”.")
                           .arg(path, QString::fromLocal8Bit(std::strerror(code)), backupPath));
    }
    return errnoFailure(code, QStringLiteral("Cannot write"), path);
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
    if (exists && !mayWrite(nativeTarget, existing))
        return errnoFailure(EACCES, QStringLiteral("Cannot write"), path);

    QString tempPath;
    const int fd = createTemporary(directory, tempPath);
    if (fd < 0) {
        // A folder the user may not add to can still hold a file the user may
        // change: that file is written where it is.
        if (exists && (errno == EACCES || errno == EPERM || errno == EROFS))
            return writeInPlace(target, path, bytes);
        return errnoFailure(errno, QStringLiteral("Cannot write"), path);
    }

    const QByteArray nativeTemp = QFile::encodeName(tempPath);
    auto discardTemporary = [&] {
        ::close(fd);
        ::unlink(nativeTemp.constData());
    };
    auto abandon = [&](int code, const QString& what) {
        discardTemporary();
        return errnoFailure(code, what, path);
    };

    if (exists && !takeIdentity(fd, existing)) {
        // The renamed file would belong to someone else or lose its mode.
        discardTemporary();
        return writeInPlace(target, path, bytes);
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
        // A sticky folder lets only the owner replace a file.
        if (exists && (code == EPERM || code == EACCES))
            return writeInPlace(target, path, bytes);
        return errnoFailure(code, QStringLiteral("Cannot replace"), path);
    }
    syncDirectory(directory);
    return ok();
}

} // namespace Platform
