#include "RealPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>

namespace Platform {

std::optional<QString> existingRealPath(const QString& path)
{
    char* resolved = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!resolved)
        return std::nullopt;
    const QByteArray bytes(resolved);
    std::free(resolved);
    const QString real = QFile::decodeName(bytes);
    // A name that is not UTF-8 cannot be spelled, and so not compared.
    if (QFile::encodeName(real) != bytes)
        return std::nullopt;
    return real;
}

std::optional<QString> realPath(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    const QString absolute = QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path);
    errno = 0;
    if (auto real = existingRealPath(absolute))
        return real;
    // A dangling link is not "missing": what it points to is where a write goes,
    // and that cannot be told here.
    if (errno != ENOENT || QFileInfo(absolute).isSymLink())
        return std::nullopt;
    const QFileInfo info(absolute);
    const QString name = info.fileName();
    if (name.isEmpty() || name == u"." || name == u"..")
        return std::nullopt;
    const auto folder = existingRealPath(info.path());
    if (!folder)
        return std::nullopt;
    return folder->endsWith(u'/') ? *folder + name : *folder + u'/' + name;
}

bool isAtOrUnder(const QString& path, const QString& folder)
{
    if (folder.isEmpty())
        return false;
    if (path == folder)
        return true;
    return path.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
}

bool liesUnder(const QString& path, const QString& realFolder)
{
    const auto real = realPath(path);
    return real && isAtOrUnder(*real, realFolder);
}

} // namespace Platform
