#include "SidebarFileOperations.h"

#include <Korvex/Appearance/Localization.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace SidebarFileOperations {

namespace {

bool exists(const QString& path)
{
    // A dangling link is an item too.
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString alreadyExistsReason()
{
    return Localization::string(QStringLiteral("已有同名的項目。"));
}

QString invalidNameReason()
{
    return Localization::string(QStringLiteral("名稱不能含有「/」，也不能是「.」或「..」。"));
}

std::optional<QString> checkName(const QString& name, bool nestedFolders)
{
    const QStringList parts = nestedFolders ? name.split(u'/') : QStringList{name};
    for (const QString& part : parts) {
        if (part.isEmpty() || part == u"." || part == u".." || part.contains(u'/'))
            return invalidNameReason();
    }
    return std::nullopt;
}

std::optional<QString> createItem(const QString& folder, const QString& name, bool isDirectory)
{
    if (auto problem = checkName(name, isDirectory))
        return problem;
    const QString path = QDir(folder).filePath(name);
    if (exists(path))
        return alreadyExistsReason();
    if (isDirectory) {
        errno = 0;
        if (!QDir().mkpath(path))
            return systemReason(errno ? errno : EACCES);
        return std::nullopt;
    }
    // O_EXCL: a file that appeared meanwhile is never truncated.
    const QByteArray encoded = QFile::encodeName(path);
    const int descriptor = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return errno == EEXIST ? alreadyExistsReason() : systemReason(errno);
    ::close(descriptor);
    return std::nullopt;
}

std::optional<QString> rename(const QString& path, const QString& newName)
{
    if (auto problem = checkName(newName, false))
        return problem;
    const QString target = QFileInfo(path).dir().filePath(newName);
    if (exists(target))
        return alreadyExistsReason();
    // renameat2 with RENAME_NOREPLACE would close the last gap, but is not on
    // every file system; link-free rename after the check is what the desktop does.
    if (std::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) != 0)
        return systemReason(errno);
    return std::nullopt;
}

std::optional<QString> moveToTrash(const QString& path)
{
    QFile file(path);
    if (!file.moveToTrash())
        return file.errorString();
    return std::nullopt;
}

} // namespace SidebarFileOperations
