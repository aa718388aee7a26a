#include "MarkdownHTMLRenderer.h"

#include "TextReplacements.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString& blockedPlaceholderAddress()
{
    static const QString address = [] {
        const QByteArray svg =
            "<svg xmlns='http://www.w3.org/2000/svg' width='320' height='80'><rect width='100%' height='100%' "
            "fill='#8883'/><text x='50%' y='50%' text-anchor='middle' fill='#888' font-size='12'>Remote image "
            "blocked</text></svg>";
        return QStringLiteral("data:image/svg+xml;base64,") + QString::fromLatin1(svg.toBase64());
    }();
    return address;
}

QString mediaType(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    if (suffix == QLatin1String("gif"))
        return QStringLiteral("image/gif");
    if (suffix == QLatin1String("svg"))
        return QStringLiteral("image/svg+xml");
    if (suffix == QLatin1String("webp"))
        return QStringLiteral("image/webp");
    return QStringLiteral("application/octet-stream");
}

bool isInside(const QString& path, QString folder)
{
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return path == folder.chopped(1) || path.startsWith(folder);
}

// The bytes of a regular file no larger than the limit. Opened without
// following a final link and without blocking, so a FIFO or a device put in
// place after the path was resolved is refused, not waited on.
std::optional<QByteArray> readRegularFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> result;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)
        && info.st_size <= MarkdownHTMLRenderer::maximumInlinedImageBytes) {
        QByteArray bytes;
        bytes.resize(qsizetype(info.st_size));
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += got;
        }
        if (done == bytes.size())
            result = std::move(bytes);
    }
    ::close(fd);
    return result;
}

// The data: address of a local image, or none when it must keep its address.
std::optional<QString> embeddedAddress(const QString& decodedAddress, const QString& baseFolder)
{
    QString path = QUrl::fromPercentEncoding(decodedAddress.toUtf8());
    if (path.contains(QChar::ReplacementCharacter) && !decodedAddress.contains(QChar::ReplacementCharacter))
        path = decodedAddress;
    const QString folder = QDir::cleanPath(baseFolder);
    const QString file = QDir::cleanPath(path.startsWith(u'/') ? path : folder + u'/' + path);
    if (!isInside(file, folder))
        return std::nullopt;
    // The same test on the resolved paths: a link inside the folder that points
    // out of it is not followed.
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonicalFile = QFileInfo(file).canonicalFilePath();
    if (canonicalFolder.isEmpty() || canonicalFile.isEmpty() || !isInside(canonicalFile, canonicalFolder)
        || canonicalFile == canonicalFolder)
        return std::nullopt;
    const std::optional<QByteArray> bytes = readRegularFile(canonicalFile);
    if (!bytes)
        return std::nullopt;
    return QStringLiteral("data:") + mediaType(file) + QStringLiteral(";base64,") + QString::fromLatin1(bytes->toBase64());
}

} // namespace

QString MarkdownHTMLRenderer::inlineLocalImages(const QString& html, const std::optional<QString>& baseFolder,
                                                bool allowRemoteImages)
{
    static const QRegularExpression image(QStringLiteral("(<img[^>]*\\bsrc=\")([^\"]+)(\")"),
                                          QRegularExpression::CaseInsensitiveOption);
    QList<TextReplacement> replacements;
    for (auto it = image.globalMatch(html); it.hasNext();) {
        const auto match = it.next();
        const QString address = match.captured(2);
        QString decoded = address;
        decoded.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        const QString lower = decoded.toLower();
        std::optional<QString> replacement;
        if (lower.startsWith(QLatin1String("data:")))
            continue;
        if (lower.startsWith(QLatin1String("http://")) || lower.startsWith(QLatin1String("https://"))) {
            if (allowRemoteImages)
                continue;
            replacement = blockedPlaceholderAddress();
        } else if (baseFolder) {
            replacement = embeddedAddress(decoded, *baseFolder);
        }
        if (!replacement)
            continue;
        // The old address (already escaped in the HTML) stays beside the new one
        // so the editable page writes the image back as it was written.
        replacements.append({{match.capturedStart(2), match.capturedLength(2) + 1},
                             *replacement + QStringLiteral("\" data-source=\"") + address + u'"'});
    }
    return applyTextReplacements(html, replacements);
}
