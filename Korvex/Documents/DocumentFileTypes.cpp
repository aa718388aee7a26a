#include "DocumentFileTypes.h"
#include "DocumentFileNames.h"

#include <Korvex/Appearance/Localization.h>

#include "CharsetGuess.h"
#include "ByteStatistics.h"
#include "RegularFile.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QMimeType>

#include <array>
#include <cstring>

namespace {

constexpr std::array kTextExtensions{
    "txt", "text", "md", "markdown", "mdown", "mkd", "rst", "swift", "m", "mm", "h", "hh", "c", "cc", "cpp",
    "cxx", "hpp", "py", "pyw", "rb", "php", "pl", "pm", "lua", "r", "js", "jsx", "mjs", "cjs", "ts", "tsx",
    "vue", "svelte", "java", "kt", "kts", "scala", "go", "rs", "cs", "fs", "sh", "bash", "zsh", "fish", "bat",
    "cmd", "ps1", "html", "htm", "xhtml", "css", "scss", "sass", "less", "json", "jsonc", "json5", "xml",
    "plist", "yaml", "yml", "toml", "ini", "conf", "cfg", "properties", "csv", "tsv", "log", "diff", "patch",
    "sql", "graphql", "gql", "tex", "bib", "org", "adoc", "asciidoc", "gitignore", "gitattributes",
    "editorconfig", "env", "makefile", "mk", "cmake",
};

constexpr std::array kBinaryExtensions{
    "png", "jpg", "jpeg", "gif", "bmp", "tif", "tiff", "webp", "heic", "heif", "ico", "icns", "raw", "psd",
    "ai", "sketch", "pdf", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "pages", "numbers", "key", "odt",
    "ods", "odp", "rtf", "zip", "gz", "tgz", "bz2", "xz", "rar", "7z", "tar", "dmg", "iso", "pkg", "mp3",
    "wav", "aiff", "flac", "m4a", "aac", "ogg", "mp4", "mov", "avi", "mkv", "webm", "m4v", "wmv", "exe",
    "dll", "dylib", "so", "a", "o", "class", "jar", "war", "woff", "woff2", "ttf", "otf", "eot", "db",
    "sqlite", "sqlite3", "realm", "wasm",
};

constexpr std::array kAmbiguousExtensions{"dat", "bin", "pak"};

template <size_t N>
QSet<QString> makeSet(const std::array<const char*, N>& names)
{
    QSet<QString> set;
    for (const char* name : names)
        set.insert(QString::fromLatin1(name));
    return set;
}

constexpr qsizetype kNulSampleSize = 4096;
constexpr qint64 kFileSampleSize = 8192;

// A kind of content, as a set of MIME types: a type belongs to the kind when it is
// or inherits one of `names`, or when it or an ancestor starts with one of `prefixes`.
struct ContentKind {
    QStringList names;
    QStringList prefixes = {};
};

bool belongsTo(const QMimeType& type, const ContentKind& kind)
{
    for (const QString& name : kind.names) {
        if (type.inherits(name))
            return true;
    }
    if (kind.prefixes.isEmpty())
        return false;
    QStringList lineage = type.allAncestors();
    lineage.prepend(type.name());
    for (const QString& name : lineage) {
        for (const QString& prefix : kind.prefixes) {
            if (name.startsWith(prefix))
                return true;
        }
    }
    return false;
}

// Tested in this order: folder, image, PDF, movie, audio, archive, spreadsheet,
// presentation, font, executable.
bool isBinaryKind(const QMimeType& type)
{
    static const ContentKind kinds[] = {
        {{"inode/directory"}},
        {{}, {"image/"}},
        {{"application/pdf"}},
        {{}, {"video/"}},
        {{}, {"audio/"}},
        {{"application/zip", "application/x-tar", "application/gzip", "application/x-bzip", "application/x-bzip2",
          "application/x-xz", "application/x-lzma", "application/zstd", "application/x-7z-compressed",
          "application/vnd.rar", "application/x-rar", "application/x-archive", "application/x-cpio",
          "application/x-compress", "application/x-cd-image", "application/x-apple-diskimage",
          "application/vnd.debian.binary-package", "application/x-rpm"}},
        {{"application/vnd.ms-excel", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
          "application/vnd.oasis.opendocument.spreadsheet", "application/x-iwork-numbers-sffnumbers"}},
        {{"application/vnd.ms-powerpoint",
          "application/vnd.openxmlformats-officedocument.presentationml.presentation",
          "application/vnd.oasis.opendocument.presentation", "application/x-iwork-keynote-sffkey"}},
        {{"application/x-font-ttf", "application/x-font-otf", "application/vnd.ms-fontobject",
          "application/x-font-type1", "application/x-font-bdf", "application/x-font-pcf"},
         {"font/"}},
    };
    for (const ContentKind& kind : kinds) {
        if (belongsTo(type, kind))
            return true;
    }
    // The MIME database files scripts under executables as well; they are source
    // code, so a type that is also plain text is not counted as an executable.
    static const ContentKind executable{
        {"application/x-executable", "application/x-sharedlib", "application/x-pie-executable",
         "application/x-object", "application/x-mach-binary", "application/vnd.microsoft.portable-executable",
         "application/x-msdownload", "application/x-ms-dos-executable"}};
    return belongsTo(type, executable) && !type.inherits(QStringLiteral("text/plain"));
}

// Text, source code, JSON, XML, YAML, HTML, property list.
bool isTextKind(const QMimeType& type)
{
    static const ContentKind text{
        {"text/plain", "application/json", "application/xml", "application/x-yaml", "text/html",
         "application/x-plist"},
        {"text/"}};
    return belongsTo(type, text);
}

// The lists, not the MIME table.
std::optional<bool> byExtensionLists(const QString& extension)
{
    if (DocumentFileTypes::binaryExtensions().contains(extension))
        return false;
    if (DocumentFileTypes::textExtensions().contains(extension))
        return true;
    return std::nullopt;
}

} // namespace

namespace DocumentFileTypes {

const QSet<QString>& textExtensions()
{
    static const QSet<QString> set = makeSet(kTextExtensions);
    return set;
}

const QSet<QString>& binaryExtensions()
{
    static const QSet<QString> set = makeSet(kBinaryExtensions);
    return set;
}

const QSet<QString>& ambiguousExtensions()
{
    static const QSet<QString> set = makeSet(kAmbiguousExtensions);
    return set;
}

bool looksLikeText(QByteArrayView data)
{
    if (data.isEmpty())
        return true;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const qsizetype size = data.size();
    const auto startsWith = [&](std::initializer_list<unsigned char> mark) {
        return size >= qsizetype(mark.size()) && std::memcmp(bytes, mark.begin(), mark.size()) == 0;
    };
    if (startsWith({0xFF, 0xFE}) || startsWith({0xFE, 0xFF}) || startsWith({0xEF, 0xBB, 0xBF})
        || startsWith({0x00, 0x00, 0xFE, 0xFF}))
        return true;

    const ByteStatistics statistics = ByteStatistics::of(data);
    if (statistics.hasNul) {
        // UTF-16 without a mark puts a NUL at every other offset; a few stray NULs
        // make data binary.
        const qsizetype sampleSize = std::min(size, kNulSampleSize);
        // UTF-32 without a mark has three NULs in each ASCII character.
        if (unmarkedUtf32(data.first(sampleSize)))
            return true;
        qsizetype even = 0;
        qsizetype odd = 0;
        for (qsizetype i = 0; i < sampleSize; ++i) {
            if (bytes[i] == 0)
                ++(i % 2 == 0 ? even : odd);
        }
        // Executables and other binary formats are full of NULs at both offsets;
        // UTF-16 has them at one offset only.
        const qsizetype threshold = sampleSize > 3 ? sampleSize / 4 : 1;
        return (even > threshold && odd <= threshold) || (odd > threshold && even <= threshold);
    }
    return statistics.fewEnoughControlBytes();
}

bool looksLikeTextFile(const QUrl& url)
{
    if (!url.isLocalFile())
        return false;
    auto file = RegularFile::open(url.toLocalFile());
    if (!file)
        return false;
    // A file that opens but cannot be read is judged by an empty sample (text);
    // reading it as a document then reports the real error.
    const auto sample = file->readAll(kFileSampleSize);
    return looksLikeText(sample ? *sample : QByteArray());
}

std::optional<bool> canOpenByExtension(const QString& fileName)
{
    return byExtensionLists(QFileInfo(fileName).suffix().toLower());
}

std::optional<bool> canOpenByName(const QString& fileName)
{
    const QString extension = QFileInfo(fileName).suffix().toLower();
    if (const auto listed = byExtensionLists(extension))
        return listed;
    if (ambiguousExtensions().contains(extension))
        return std::nullopt;

    // By name only: the content is sniffed by our own rule, with its 8,192-byte cap.
    static const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    // The shared table files text formats under media kinds too (".dts" device
    // trees as DTS audio, SVG as an image): where a name says binary, the bytes
    // have the last word, and bytes that read as text are text.
    if (!type.isValid() || type.isDefault() || isBinaryKind(type))
        return std::nullopt;
    if (isTextKind(type))
        return true;
    return std::nullopt;
}

bool canOpen(const QUrl& url)
{
    if (!url.isLocalFile())
        return false;
    const QFileInfo info(url.toLocalFile());
    if (!info.exists() || info.isDir())
        return false;
    if (const auto byName = canOpenByName(info.fileName()))
        return *byName;
    return looksLikeTextFile(url);
}

QStringList openPanelContentTypes()
{
    const QMimeDatabase database;
    QStringList types;
    const auto append = [&](const QMimeType& type) {
        if (type.isValid() && !type.isDefault() && !types.contains(type.name()))
            types.append(type.name());
    };
    for (const char* name : {"text/plain", "application/json", "application/xml", "text/html",
                             "application/x-plist", "text/csv", "text/tab-separated-values", "inode/directory"})
        append(database.mimeTypeForName(QString::fromLatin1(name)));
    for (const char* extension : kTextExtensions)
        append(database.mimeTypeForFile(QStringLiteral("x.") + QLatin1String(extension),
                                        QMimeDatabase::MatchExtension));
    return types;
}

QStringList openPanelNameFilters()
{
    // Only our own list: the shared MIME database would add every pattern of the
    // type it guesses for an extension (".pm" brings in a desktop-publishing type).
    QStringList patterns;
    patterns.reserve(qsizetype(kTextExtensions.size()) + 1);
    for (const char* extension : kTextExtensions)
        patterns.append(QStringLiteral("*.") + QLatin1String(extension));
    patterns.append(QStringLiteral("*"));
    return {Localization::string(QStringLiteral("文字檔")) + QStringLiteral(" (") + patterns.join(u' ') + u')',
            Localization::string(QStringLiteral("所有檔案")) + QStringLiteral(" (*)")};
}

bool openPanelListsFileName(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot <= 0)
        return true;
    return textExtensions().contains(fileName.mid(dot + 1).toLower());
}

} // namespace DocumentFileTypes
