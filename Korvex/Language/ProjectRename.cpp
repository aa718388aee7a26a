/*
 * Replaces a whole word across the files under a folder, in two steps. plan walks the tree, reads
 * each candidate and collects the new text together with a digest of the bytes it read, without
 * touching the disk. write then stores one such change, and only if the file still has that
 * digest. Documents that are open are searched in their current text and carry no new text, so
 * they have to be changed by whoever holds them.
 */
#include "ProjectRename.h"

#include <Korvex/Appearance/Localization.h>
#include <Platform/Foundation/AtomicFile.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace ProjectRename {

namespace {

std::optional<QByteArray> readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // A file that grew past the limit since the walk measured it is left alone.
    QByteArray bytes = file.read(maxFileSize + 1);
    // One byte more than the limit was asked for, so a file exactly at the limit passes and a
    // longer one is noticed without reading it all.
    if (bytes.size() > maxFileSize || file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace

const QStringList& skippedFolders()
{
    static const QStringList names{QStringLiteral(".git"),         QStringLiteral(".build"), QStringLiteral("build"),
                                   QStringLiteral("DerivedData"),  QStringLiteral("node_modules"),
                                   QStringLiteral("Pods"),         QStringLiteral(".swiftpm"),
                                   QStringLiteral("Vendor"),       QStringLiteral("vendor")};
    return names;
}

std::optional<QRegularExpression> wordPattern(const QString& oldName)
{
    // An empty name would match between characters all over the text.
    if (oldName.isEmpty())
        return std::nullopt;
    // The lookarounds keep the match to a whole word: "foo" is found in "a.foo()" but not in
    // "foobar" or "my_foo". Escaping makes a name such as "a.b" match literally.
    QRegularExpression pattern(QStringLiteral("(?<![A-Za-z0-9_])") + QRegularExpression::escape(oldName)
                               + QStringLiteral("(?![A-Za-z0-9_])"));
    if (!pattern.isValid())
        return std::nullopt;
    return pattern;
}

// Copies the text between matches and puts newName, taken literally, in place of each. For "foo +
// foo" and "ab", the first match sets copied to 3, the second starts at 6 and adds " + " before
// "ab", giving "ab + ab" with a count of 2. No match gives nullopt, which lets plan skip the file.
std::optional<Replacement> replaceAll(const QString& text, const QRegularExpression& pattern, const QString& newName)
{
    Replacement result;
    qsizetype copied = 0;
    QRegularExpressionMatchIterator matches = pattern.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        result.text += QStringView(text).mid(copied, match.capturedStart() - copied);
        result.text += newName;
        copied = match.capturedEnd();
        ++result.count;
    }
    if (result.count == 0)
        return std::nullopt;
    result.text += QStringView(text).mid(copied);
    return result;
}

QList<QUrl> candidateFiles(const QString& root, const QSet<QString>& extensions, qsizetype limit)
{
    QList<QUrl> files;
    QStringList folders{QDir::cleanPath(root)};
    // Depth first, each folder's entries before the next folder's; no entry is
    // followed through a link, and nothing but folders and regular files counts.
    while (!folders.isEmpty() && files.size() < limit) {
        const QString folder = folders.takeLast();
        QStringList subfolders;
        QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        while (entries.hasNext() && files.size() < limit) {
            entries.next();
            const QFileInfo info = entries.fileInfo();
            if (info.isSymLink())
                continue;
            const QString name = info.fileName();
            if (info.isDir()) {
                // Compared by exact name at every depth below the root. The root itself is not
                // checked, so a root called "build" is still walked.
                if (!skippedFolders().contains(name))
                    subfolders.append(info.filePath());
                continue;
            }
            if (name.startsWith(u'.') || !info.isFile() || info.size() > maxFileSize)
                continue;
            // The suffix is lowered before the lookup, so `extensions` must hold lower-case
            // entries without the dot.
            if (!extensions.contains(info.suffix().toLower()))
                continue;
            files.append(QUrl::fromLocalFile(info.filePath()));
        }
        // Reversed, so that the stack hands them out in the order they were met.
        for (auto it = subfolders.crbegin(); it != subfolders.crend(); ++it)
            folders.append(*it);
    }
    return files;
}

std::optional<QString> decodeStrictUTF8(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end count as an error instead of waiting for more
    // input. Refusing invalid text keeps write from storing replacement characters over the
    // original bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QByteArray digest(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

Plan plan(const QString& root, const QRegularExpression& pattern, const QString& newName,
          const QSet<QString>& extensions, const QHash<QUrl, QString>& openTexts, const std::atomic_bool* cancel)
{
    Plan result;
    const QList<QUrl> files = candidateFiles(root, extensions);
    result.candidates = files.size();
    for (const QUrl& url : files) {
        // Checked once per file. On cancellation the changes found so far stay in the result, so
        // callers must look at `cancelled` before treating it as complete.
        if (cancel && cancel->load()) {
            result.cancelled = true;
            break;
        }
        FileChange change{url};
        const auto open = openTexts.constFind(url);
        std::optional<QString> text;
        // The open text wins over the file on disk, which may lack unsaved edits.
        if (open != openTexts.constEnd()) {
            change.isOpen = true;
            text = *open;
        } else if (const auto bytes = readFile(url.toLocalFile())) {
            // Taken from the raw bytes, before decoding, since write compares it with the bytes it
            // reads.
            change.readDigest = digest(*bytes);
            text = decodeStrictUTF8(*bytes);
        }
        if (!text)
            continue;
        auto replaced = replaceAll(*text, pattern, newName);
        if (!replaced)
            continue;
        change.count = replaced->count;
        // An open document is changed where it is: only the fact is carried.
        if (!change.isOpen)
            change.newText = std::move(replaced->text);
        result.changes.append(std::move(change));
    }
    return result;
}

// Returns nullopt on success and a message for the user on failure.
std::optional<QString> write(const FileChange& change)
{
    const QString path = change.url.toLocalFile();
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isFile())
        return Localization::string(QStringLiteral("已不是一般檔案"));
    const auto bytes = readFile(path);
    // An unreadable or oversized file is reported like a changed one, because the planned text can
    // no longer be matched to it.
    if (!bytes || digest(*bytes) != change.readDigest)
        return Localization::string(QStringLiteral("讀取後已被修改"));
    const Platform::Result<void> written = Platform::writeFileAtomically(path, change.newText.toUtf8());
    if (!written)
        return written.error().description;
    return std::nullopt;
}

} // namespace ProjectRename
