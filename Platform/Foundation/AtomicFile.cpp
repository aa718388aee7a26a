#include "AtomicFile.h"

#include "Bundle.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <utility>

namespace Platform {

namespace {

const QString kDomain = QStringLiteral("Platform.AtomicFile");
const QString kTemporaryPrefix = QStringLiteral(".korvex-save-");
const QString kManifestSuffix = QStringLiteral(".korvex-in-place.json");
const QString kBackupSuffix = QStringLiteral(".korvex-in-place.backup");

// Taken when the program is loaded: a temporary file older than this was left by
// an earlier run, never by a save still going on in this one.
const timespec processStart = [] {
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}();

QMutex stateMutex;
QString configuredBackupFolder;  // guarded by stateMutex
QSet<QString> sweptFolders;      // guarded by stateMutex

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
    const QByteArray bytes(resolved);
    std::free(resolved);
    const QString path = QFile::decodeName(bytes);
    // A name that is not UTF-8 has no spelling here: the folder as written
    // still leads the kernel to it.
    return QFile::encodeName(path) == bytes ? path : folder;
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
        // Spelled with U+FFFD, the target would be a new file beside the real one.
        if (QFile::encodeName(decoded) != target)
            return failure(kDomain, EILSEQ,
                           QStringLiteral("Cannot write through the link “%1”: it leads to a name that is not UTF-8").arg(current));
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
int createTemporary(const QString& directory, QString& tempPath, const QString& prefix = kTemporaryPrefix,
                    mode_t mode = 0666, const QString& suffix = {})
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = directory + u'/' + prefix + QString::number(QRandomGenerator::global()->generate64(), 36) + suffix;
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

bool isOlderThanThisRun(const struct stat& st)
{
    return st.st_mtim.tv_sec < processStart.tv_sec
        || (st.st_mtim.tv_sec == processStart.tv_sec && st.st_mtim.tv_nsec < processStart.tv_nsec);
}

// Removes what a save killed halfway left in the folder: our own temporary files
// (by name), regular files of this user, older than this run.
void removeStaleTemporaries(const QString& directory)
{
    const QByteArray native = QFile::encodeName(directory);
    DIR* folder = ::opendir(native.constData());
    if (!folder)
        return;
    const QByteArray prefix = QFile::encodeName(kTemporaryPrefix);
    const int folderFd = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
        if (std::strncmp(entry->d_name, prefix.constData(), size_t(prefix.size())) != 0)
            continue;
        struct stat st {};
        if (::fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && isOlderThanThisRun(st))
            ::unlinkat(folderFd, entry->d_name, 0);
    }
    ::closedir(folder);
}

// As above, once per folder and run: a folder of many files is listed at its
// first write only.
void sweepStaleTemporaries(const QString& directory)
{
    {
        QMutexLocker lock(&stateMutex);
        if (sweptFolders.contains(directory))
            return;
        sweptFolders.insert(directory);
    }
    removeStaleTemporaries(directory);
}

// Gives the fresh file every extended attribute of the old one (user data, ACLs).
// False when one that the old file has could not be set: the rename would lose it.
// Attributes of the security and trusted namespaces belong to the system, which
// labels a new file itself; they are tried but never block the rename.
bool copyExtendedAttributes(const QByteArray& from, int to)
{
    ssize_t size = ::listxattr(from.constData(), nullptr, 0);
    if (size <= 0)
        return size == 0 || errno == ENOTSUP;
    QByteArray names(size, Qt::Uninitialized);
    size = ::listxattr(from.constData(), names.data(), size_t(names.size()));
    if (size < 0)
        return false;
    names.truncate(size);
    bool kept = true;
    for (const QByteArray& name : names.split('\0')) {
        if (name.isEmpty())
            continue;
        const ssize_t length = ::getxattr(from.constData(), name.constData(), nullptr, 0);
        QByteArray value(std::max<ssize_t>(length, 0), Qt::Uninitialized);
        const bool copied = length >= 0
            && ::getxattr(from.constData(), name.constData(), value.data(), size_t(value.size())) == length
            && ::fsetxattr(to, name.constData(), value.constData(), size_t(value.size()), 0) == 0;
        if (!copied && !name.startsWith("security.") && !name.startsWith("trusted."))
            kept = false;
    }
    return kept;
}

QString backupFolder()
{
    QMutexLocker lock(&stateMutex);
    if (!configuredBackupFolder.isEmpty())
        return configuredBackupFolder;
    return StandardLocations::applicationSupportDirectory() + QStringLiteral("/Autosave/In-place writes");
}

// A copy of the old contents that only the user can read, in the backup folder
// (the temporary folder when that cannot be used). -1 when neither works.
int createBackup(int source, QString& backupPath)
{
    const QString preferred = backupFolder();
    QDir().mkpath(preferred);
    for (const QString& folder : {preferred, QDir::tempPath()}) {
        const int fd = createTemporary(folder, backupPath, QString(), 0600, kBackupSuffix);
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

QByteArray sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

std::optional<QByteArray> sha256OfFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::nullopt;
    return hash.result().toHex();
}

// The manifest beside a backup says which file it belongs to and what that file
// holds when the write finished, so a later run can tell a finished write from
// an interrupted one.
QString manifestPathFor(const QString& backupPath)
{
    return backupPath.left(backupPath.size() - kBackupSuffix.size()) + kManifestSuffix;
}

// Writes over the file itself, so that it keeps its owner, group, mode, links and
// inode. The old contents are copied aside first, with a manifest; a write that
// fails halfway puts them back, and the copy and manifest are removed whenever the
// file holds either the old or the new bytes in full. A run killed in between
// leaves both for interruptedWrites().
Result<void> writeInPlace(const QString& target, const QString& path, const QByteArray& bytes)
{
    const QByteArray nativeTarget = QFile::encodeName(target);
    const int fd = ::open(nativeTarget.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return errnoFailure(errno, QStringLiteral("Cannot write"), path);
    QString backupPath;
    const int backup = createBackup(fd, backupPath);
    if (backup < 0) {
        const int code = errno;
        ::close(fd);
        return errnoFailure(code, QStringLiteral("Cannot keep a copy of"), path);
    }
    const QByteArray nativeBackup = QFile::encodeName(backupPath);
    const QString manifestPath = manifestPathFor(backupPath);
    const QJsonObject manifest{{QStringLiteral("path"), target},
                               {QStringLiteral("newSize"), double(bytes.size())},
                               {QStringLiteral("newSHA256"), QString::fromLatin1(sha256(bytes))}};
    if (auto written = writeFileAtomically(manifestPath, QJsonDocument(manifest).toJson(QJsonDocument::Compact));
        !written) {
        ::close(fd);
        ::close(backup);
        ::unlink(nativeBackup.constData());
        return std::unexpected(written.error());
    }
    const QByteArray nativeManifest = QFile::encodeName(manifestPath);

    int code = 0;
    if (::lseek(fd, 0, SEEK_SET) != 0 || !writeAll(fd, bytes) || ::ftruncate(fd, off_t(bytes.size())) != 0
        || ::fsync(fd) != 0)
        code = errno;
    const bool restored = code == 0 || copyContents(backup, fd);
    ::close(fd);
    ::close(backup);
    if (restored) {
        ::unlink(nativeManifest.constData());
        ::unlink(nativeBackup.constData());
    }
    if (code == 0)
        return ok();
    if (!restored) {
        return failure(kDomain, code,
                       QStringLiteral("Cannot write “%1”: %2. Its previous contents are kept in “%3”.")
                           .arg(path, QString::fromLocal8Bit(std::strerror(code)), backupPath));
    }
    return errnoFailure(code, QStringLiteral("Cannot write"), path);
}

void discardFiles(const InterruptedWrite& write)
{
    QFile::remove(write.manifestPath);
    QFile::remove(write.backupPath);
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

    // Several names for one file: replacing one name would split it from the
    // others, so the file is written where it is.
    if (exists && existing.st_nlink > 1)
        return writeInPlace(target, path, bytes);

    sweepStaleTemporaries(directory);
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

    if (exists && (!takeIdentity(fd, existing) || !copyExtendedAttributes(nativeTarget, fd))) {
        // The renamed file would belong to someone else, lose its mode or lose
        // extended attributes.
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

void setInPlaceBackupDirectory(const QString& folder)
{
    QMutexLocker lock(&stateMutex);
    configuredBackupFolder = folder;
}

void removeStaleTemporaryFiles(const QString& folder)
{
    removeStaleTemporaries(physicalFolder(folder));
}

namespace {

// A copy without its manifest is what a run killed while copying leaves (the
// manifest comes after the copy): nothing was written over yet, so it goes.
void removeOrphanedBackups(const QDir& folder)
{
    for (const QString& name : folder.entryList({QStringLiteral("*") + kBackupSuffix}, QDir::Files | QDir::NoSymLinks
                                                                                        | QDir::Hidden | QDir::System)) {
        const QString backupPath = folder.filePath(name);
        if (QFileInfo::exists(manifestPathFor(backupPath)))
            continue;
        const QByteArray native = QFile::encodeName(backupPath);
        struct stat st {};
        if (::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
            && isOlderThanThisRun(st))
            ::unlink(native.constData());
    }
}

} // namespace

QList<InterruptedWrite> interruptedWrites()
{
    const QDir folder(backupFolder());
    removeOrphanedBackups(folder);
    QList<InterruptedWrite> found;
    for (const QString& name : folder.entryList({QStringLiteral("*") + kManifestSuffix}, QDir::Files | QDir::NoSymLinks)) {
        InterruptedWrite write;
        write.manifestPath = folder.filePath(name);
        write.backupPath = folder.filePath(name.left(name.size() - kManifestSuffix.size()) + kBackupSuffix);
        QFile file(write.manifestPath);
        if (file.size() > 64 * 1024 || !file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject manifest = QJsonDocument::fromJson(file.readAll()).object();
        write.path = manifest.value(QStringLiteral("path")).toString();
        // The path comes from a file: only an absolute path naming a regular file
        // (not a link) of this user is ever read or written through it.
        struct stat targetStatus {}, backupStatus {};
        const bool usable = QDir::isAbsolutePath(write.path)
            && ::lstat(QFile::encodeName(write.path).constData(), &targetStatus) == 0 && S_ISREG(targetStatus.st_mode)
            && ::lstat(QFile::encodeName(write.backupPath).constData(), &backupStatus) == 0
            && S_ISREG(backupStatus.st_mode) && backupStatus.st_uid == ::geteuid();
        if (!usable) {
            // Nothing left to compare with: the copy stays for the user, the
            // manifest goes so that it is not asked about at every launch.
            QFile::remove(write.manifestPath);
            continue;
        }
        const qint64 newSize = qint64(manifest.value(QStringLiteral("newSize")).toDouble(-1));
        const QByteArray newHash = manifest.value(QStringLiteral("newSHA256")).toString().toLatin1();
        const std::optional<QByteArray> current = sha256OfFile(write.path);
        const bool finished = current && targetStatus.st_size == newSize && *current == newHash;
        const bool untouched = current && targetStatus.st_size == backupStatus.st_size
            && sha256OfFile(write.backupPath) == current;
        if (finished || untouched) {
            discardFiles(write);
            continue;
        }
        found.append(write);
    }
    return found;
}

Result<void> restoreInterruptedWrite(const InterruptedWrite& write)
{
    QFile backup(write.backupPath);
    if (!backup.open(QIODevice::ReadOnly))
        return failure(kDomain, EIO, QStringLiteral("Cannot read “%1”: %2").arg(write.backupPath, backup.errorString()));
    const QByteArray bytes = backup.readAll();
    backup.close();
    if (auto written = writeFileAtomically(write.path, bytes); !written)
        return written;
    discardFiles(write);
    return ok();
}

void discardInterruptedWrite(const InterruptedWrite& write)
{
    discardFiles(write);
}

} // namespace Platform
