/*
 * Walks the absolute path down from the root to its first part with U+FFFD, then lists the folder
 * reached so far. readdir() gives names as raw bytes, so an entry that is not UTF-8 can be decoded
 * and compared with that part. Only a match gives an error.
 */
#include "UndecodableFileName.h"

#include "RegularFile.h"

#include <Korvex/Appearance/Localization.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <dirent.h>

namespace UndecodableFileName {

namespace {

bool isUtf8(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end of the name an error, not something kept for a
    // next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding runs when its result becomes a string.
    const QString text = decoder.decode(bytes);
    return !decoder.hasError();
}

// Whether `folder` holds an entry whose bytes are not UTF-8 and read as `name`.
bool holdsUndecodable(const QString& folder, const QString& name)
{
    DIR* listing = ::opendir(QFile::encodeName(folder).constData());
    if (!listing)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray bytes(entry->d_name);
        // A name that truly contains U+FFFD is valid UTF-8 and is passed over; the bytes "caf" E9
        // are not, and match "caf" followed by U+FFFD.
        if (!isUtf8(bytes) && QString::fromUtf8(bytes) == name) {
            found = true;
            break;
        }
    }
    ::closedir(listing);
    return found;
}

} // namespace

std::optional<Platform::Error> errorFor(const QString& path)
{
    if (!path.contains(QChar::ReplacementCharacter) || QFileInfo::exists(path))
        return std::nullopt;
    const QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    // The first part spelled with U+FFFD is the one that names nothing.
    const QStringList parts = absolute.split(u'/', Qt::SkipEmptyParts);
    QString folder = QStringLiteral("/");
    for (const QString& part : parts) {
        if (part.contains(QChar::ReplacementCharacter)) {
            if (!holdsUndecodable(folder, part))
                return std::nullopt;
            return Platform::Error{RegularFile::errorDomain, EILSEQ,
                                   QStringLiteral("“%1”: %2").arg(path, Localization::string(QStringLiteral(
                                       "名稱含有不是 UTF-8 的位元組。Korvex 在 Linux 上只能開啟與儲存名稱為 UTF-8 的檔案，請先將它改名。")))};
        }
        // The root already ends in a slash: "/" becomes "/home", then "/home/docs".
        folder = folder.endsWith(u'/') ? folder + part : folder + u'/' + part;
    }
    return std::nullopt;
}

} // namespace UndecodableFileName
