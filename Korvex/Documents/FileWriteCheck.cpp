/*
 * Guards a write over a file by comparing what was known of it with what its name leads to now.
 * of() records the resolved target, version and hash; look() resolves the name again and compares,
 * and check(), isReplacedByLink() and write() all rest on its answer. A write that succeeds
 * returns a new value describing the file just written. The old value is not updated, so the
 * caller must keep the returned one for its next write.
 */
#include "FileWriteCheck.h"

#include <Platform/Foundation/AtomicFile.h>
#include <Platform/Foundation/RealPath.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

bool isRegularFile(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

QString folderOf(const QString& path)
{
    return QFileInfo(path).path();
}

QString describe(FileWriteCheck::Answer answer, const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    switch (answer) {
    case FileWriteCheck::Answer::changed:
        return QStringLiteral("“%1” was changed by another program since it was read.").arg(name);
    case FileWriteCheck::Answer::replacedByLink:
        return QStringLiteral("“%1” now leads to another file through a link.").arg(name);
    case FileWriteCheck::Answer::vanished:
        return QStringLiteral("“%1” is no longer there.").arg(name);
    case FileWriteCheck::Answer::unchanged:
        break;
    }
    return {};
}

} // namespace

FileWriteCheck::FileWriteCheck(QString path, QString target, FileVersion version, size_t contentHash)
    : m_path(std::move(path))
    , m_target(std::move(target))
    , m_version(version)
    , m_contentHash(contentHash)
{
}

std::optional<FileWriteCheck::Answer> FileWriteCheck::answerOf(const Platform::Error& error)
{
    // The codes accepted are 1 to 3; 0 is unchanged, which is never a refusal.
    if (error.domain != errorDomain || error.code <= int(Answer::unchanged) || error.code > int(Answer::vanished))
        return std::nullopt;
    return Answer(error.code);
}

std::optional<FileWriteCheck> FileWriteCheck::of(const QString& path, size_t contentHash)
{
    const std::optional<QString> target = Platform::existingRealPath(path);
    if (!target || !isRegularFile(*target))
        return std::nullopt;
    const std::optional<FileVersion> version = FileVersion::of(*target);
    if (!version)
        return std::nullopt;
    return FileWriteCheck(path, *target, *version, contentHash);
}

FileWriteCheck::Answer FileWriteCheck::check() const
{
    return look().answer;
}

bool FileWriteCheck::isReplacedByLink() const
{
    // Without the content comparison, equal metadata settle the matter and no bytes are read.
    return look(false).answer == Answer::replacedByLink;
}

FileWriteCheck::Look FileWriteCheck::look(bool compareContent) const
{
    struct stat name {};
    // lstat does not follow the name, so a link leading nowhere still passes here and is told
    // apart below.
    if (::lstat(QFile::encodeName(m_path).constData(), &name) != 0)
        return {Answer::vanished, {}};
    const bool nameIsLink = S_ISLNK(name.st_mode);
    const std::optional<QString> now = Platform::existingRealPath(m_path);
    // A link that leads nowhere would make its target: that is a file nobody chose.
    if (!now)
        return {nameIsLink ? Answer::replacedByLink : Answer::vanished, {}};
    // Judged by where the write would really go: a link at the name, or a
    // folder on the way that now leads elsewhere, is never written through.
    if (*now != m_target && (nameIsLink || folderOf(*now) != folderOf(m_target)))
        return {Answer::replacedByLink, *now};
    // A folder or device now at the resolved place counts as no file.
    if (!isRegularFile(*now))
        return {Answer::vanished, {}};
    // The same name in the same folder holding another file (what was a link
    // there is now a file of its own) is another version of the file.
    if (*now != m_target || versionDiffers(m_version, m_contentHash, *now, compareContent))
        return {Answer::changed, *now};
    return {Answer::unchanged, *now};
}

Platform::Result<FileWriteCheck> FileWriteCheck::write(const QByteArray& bytes, Consent consent) const
{
    const Look found = look();
    // Consent covers a changed file only; a link or a missing file is refused whatever the user
    // allowed.
    const bool allowed = found.answer == Answer::unchanged
                         || (found.answer == Answer::changed && consent == Consent::overwriteChange);
    if (!allowed)
        return Platform::failure(errorDomain, int(found.answer), describe(found.answer, m_path));
    // Usually m_target, but not always: if notes.txt was a link to real.txt beside it and is now a
    // file of its own, consent to the change writes notes.txt and leaves real.txt alone.
    if (auto written = Platform::writeFileAtomically(found.target, bytes); !written)
        return std::unexpected(written.error());
    ContentHasher hasher;
    hasher.add(bytes);
    const size_t hash = hasher.result();
    // The version is taken afresh, as the write changed the metadata, while the hash comes from
    // the bytes in memory, so nothing is read back.
    if (auto after = of(m_path, hash))
        return *after;
    // Written, but no longer to be examined (removed at once by another
    // program): the next write finds it gone.
    return FileWriteCheck(m_path, found.target, FileVersion{}, hash);
}

FileWriteCheck FileWriteCheck::movedTo(const QString& path) const
{
    if (path == m_path)
        return *this;
    QString target;
    if (Platform::existingRealPath(path) == m_target) {
        target = m_target;
    } else {
        const QFileInfo entry(path);
        const std::optional<QString> folder = Platform::existingRealPath(entry.path());
        // Only the folder is resolved, not the last name. If a link sits at that name, look()
        // resolves past this target and answers replacedByLink. Where the folder does not exist,
        // the absolute path serves as it is.
        target = folder ? QDir(*folder).filePath(entry.fileName()) : entry.absoluteFilePath();
    }
    return FileWriteCheck(path, target, m_version, m_contentHash);
}

bool FileWriteCheck::versionDiffers(const FileVersion& known, std::optional<size_t> knownHash, const QString& path,
                                    bool compareContent)
{
    const std::optional<FileVersion> current = FileVersion::of(path);
    if (!current)
        return false;
    // compareContent stands in for the watcher's event: when set, equal metadata lead on to the
    // hash, otherwise they end the matter.
    switch (diskChange(known, *current, compareContent)) {
    case DiskChange::none:
        return false;
    case DiskChange::changed:
        return true;
    case DiskChange::compareContent:
        break;
    }
    const std::optional<size_t> hash = ContentHasher::ofFile(path);
    // An unreadable file counts as not different, but a readable one with no known hash counts as
    // different.
    return hash && hash != knownHash;
}
