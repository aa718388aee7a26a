#include "MarkdownHTMLRenderer.h"

#include "MarkdownEscape.h"
#include "TextReplacements.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <cmath>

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

// A picture in the style of the blocked-image one, holding a note. It widens
// to hold the whole note (a generous 7.5 pixels for a narrow character and 12
// for a wide one at the 12-pixel font), so no translation is cut off.
QString notePictureAddress(const QString& note)
{
    double textWidth = 0;
    for (const QChar character : note)
        textWidth += character.unicode() >= 0x1100 ? 12 : 7.5;
    const int width = std::max(320, int(std::ceil(textWidth)) + 32);
    const QByteArray svg =
        "<svg xmlns='http://www.w3.org/2000/svg' width='" + QByteArray::number(width)
        + "' height='80'><rect width='100%' height='100%' "
          "fill='#8883'/><text x='50%' y='50%' text-anchor='middle' fill='#888' font-size='12'>"
        + markdownEscapeHTML(note).toUtf8() + "</text></svg>";
    return QStringLiteral("data:image/svg+xml;base64,") + QString::fromLatin1(svg.toBase64());
}

struct LocalFile {
    enum class Outcome { read, tooLarge, unreadable };
    Outcome outcome = Outcome::unreadable;
    QByteArray bytes;
    qint64 size = 0;
};

// The bytes of a regular file no larger than `limit`. Opened without following
// a final link and without blocking, so a FIFO or a device put in place after
// the path was resolved is refused, not waited on. A larger file is not read;
// its size is reported.
LocalFile readRegularFile(const QString& path, qint64 limit)
{
    LocalFile result;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return result;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        result.size = info.st_size;
        if (info.st_size > limit) {
            result.outcome = LocalFile::Outcome::tooLarge;
        } else {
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
            if (done == bytes.size()) {
                result.outcome = LocalFile::Outcome::read;
                result.bytes = std::move(bytes);
            }
        }
    }
    ::close(fd);
    return result;
}

// The resolved file a local address names, or none when it must keep its
// address: outside the folder (also after resolving links), the folder itself,
// missing, or holding a NUL, which the file system would cut the path at.
std::optional<QString> resolvedImagePath(const QString& decodedAddress, const QString& baseFolder)
{
    QString path = QUrl::fromPercentEncoding(decodedAddress.toUtf8());
    if (path.contains(QChar::ReplacementCharacter) && !decodedAddress.contains(QChar::ReplacementCharacter))
        path = decodedAddress;
    if (path.contains(QChar(0)))
        return std::nullopt;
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
    return canonicalFile;
}

// The local images of one page: each file is read and encoded at most once,
// and the page holds at most maximumEmbeddedImageBytes of embedded files,
// counted once per reference since each one carries its own copy.
class PageImages {
public:
    PageImages(const QString& baseFolder, const QString& limitNote, const QString& sizeNote)
        : m_folder(baseFolder), m_limitNote(limitNote), m_sizeNote(sizeNote)
    {
    }

    std::optional<QString> replacement(const QString& decodedAddress, const QString& pathForType)
    {
        const std::optional<QString> file = resolvedImagePath(decodedAddress, m_folder);
        if (!file)
            return std::nullopt;
        auto cached = m_files.find(*file);
        if (cached == m_files.end()) {
            const qint64 limit = qMin(MarkdownHTMLRenderer::maximumInlinedImageBytes, m_remaining);
            LocalFile read = readRegularFile(*file, limit);
            Entry entry{read.outcome, {}, read.size};
            if (read.outcome == LocalFile::Outcome::read) {
                const QByteArray encoded = read.bytes.toBase64();
                read.bytes.clear();
                const QString type = mediaType(pathForType);
                entry.address.reserve(5 + type.size() + 8 + encoded.size());
                entry.address += QLatin1String("data:") + type + QLatin1String(";base64,");
                entry.address += QLatin1String(encoded);
            }
            cached = m_files.insert(*file, std::move(entry));
        }
        const Entry& entry = *cached;
        if (entry.outcome == LocalFile::Outcome::unreadable)
            return std::nullopt;
        // Over the limit of one image or of what the page has left: the page
        // could not show the file anyway, and says which limit it met.
        if (entry.size > MarkdownHTMLRenderer::maximumInlinedImageBytes)
            return notePicture(m_sizePicture, m_sizeNote);
        if (entry.outcome == LocalFile::Outcome::tooLarge || entry.size > m_remaining)
            return notePicture(m_limitPicture, m_limitNote);
        m_remaining -= entry.size;
        return entry.address;
    }

private:
    struct Entry {
        LocalFile::Outcome outcome;
        QString address;
        qint64 size = 0;
    };

    static const QString& notePicture(QString& picture, const QString& note)
    {
        if (picture.isEmpty())
            picture = notePictureAddress(note);
        return picture;
    }

    QString m_folder;
    QString m_limitNote;
    QString m_sizeNote;
    QString m_limitPicture;
    QString m_sizePicture;
    qint64 m_remaining = MarkdownHTMLRenderer::maximumEmbeddedImageBytes;
    QHash<QString, Entry> m_files;
};

// Whether an image address leaves the machine, read as the web view reads it:
// blanks and control characters in front are dropped, tabs and line breaks
// anywhere, and a backslash counts as a slash. An address that starts with
// two slashes takes the page's scheme: opened from disk, a share on another
// host.
bool isRemoteAddress(const QString& address)
{
    QString cleaned;
    cleaned.reserve(address.size());
    for (const QChar c : address) {
        if (c == u'\t' || c == u'\n' || c == u'\r' || (cleaned.isEmpty() && c.unicode() <= 0x20))
            continue;
        cleaned += c == u'\\' ? QChar(u'/') : c.toLower();
    }
    return cleaned.startsWith(QLatin1String("//")) || cleaned.startsWith(QLatin1String("http:"))
        || cleaned.startsWith(QLatin1String("https:"));
}

// Whether "<img" may stand in the text, in any case: anything but ASCII after
// a "<" counts too, in case a letter of another script matches one of these.
bool mayHoldImageTag(QStringView html)
{
    const char16_t* text = html.utf16();
    const qsizetype n = html.size();
    for (qsizetype i = 0; i + 3 < n; ++i) {
        if (text[i] != u'<')
            continue;
        const auto is = [&](qsizetype at, char16_t lower) { return (text[at] | 0x20) == lower || text[at] >= 0x80; };
        if (is(i + 1, u'i') && is(i + 2, u'm') && is(i + 3, u'g'))
            return true;
    }
    return false;
}

} // namespace

QString MarkdownHTMLRenderer::inlineLocalImages(const QString& html, const std::optional<QString>& baseFolder,
                                                bool allowRemoteImages, const QString& limitNote,
                                                const QString& sizeNote)
{
    static const QRegularExpression image(QStringLiteral("(<img[^>]*\\bsrc=\")([^\"]+)(\")"),
                                          QRegularExpression::CaseInsensitiveOption);
    // The pattern tries every "<" of the page; a page of markup without images
    // is passed over once instead.
    if (!mayHoldImageTag(html))
        return html;
    std::optional<PageImages> local;
    if (baseFolder)
        local.emplace(*baseFolder, limitNote, sizeNote);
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
        if (isRemoteAddress(decoded)) {
            if (allowRemoteImages)
                continue;
            replacement = blockedPlaceholderAddress();
        } else if (local) {
            replacement = local->replacement(decoded, QUrl::fromPercentEncoding(decoded.toUtf8()));
        }
        if (!replacement)
            continue;
        // The old address (already escaped in the HTML) stays beside the new one
        // so the editable page writes the image back as it was written.
        // Two pieces, so an embedded image (megabytes) is copied only once, into the result.
        replacements.append({{match.capturedStart(2), match.capturedLength(2)}, *replacement});
        replacements.append({{match.capturedEnd(3), 0}, QStringLiteral(" data-source=\"") + address + u'"'});
    }
    return applyTextReplacements(html, replacements);
}
