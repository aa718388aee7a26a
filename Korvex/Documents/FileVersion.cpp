/*
 * Tells file versions apart by their stat data first and by a content hash where that cannot
 * settle it. diskChange weighs two versions already taken and asks for the bytes when they agree
 * but an event came. ContentHasher answers that with a hash built block by block, fed through add
 * and closed by result.
 */
#include "FileVersion.h"

#include "RegularFile.h"

#include <QFile>
#include <QHashFunctions>

#include <dirent.h>
#include <sys/stat.h>

std::optional<FileVersion> FileVersion::of(const QString& path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    // Seconds are widened to 64 bits before multiplying; 2 s and 5 ns give 2'000'000'005.
    return FileVersion{.modificationNanoseconds = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec,
                       .size = qint64(st.st_size),
                       .inode = quint64(st.st_ino),
                       .device = quint64(st.st_dev)};
}

std::optional<QString> FileVersion::renamedWithin(const QString& folder) const
{
    const QByteArray folderBytes = QFile::encodeName(folder);
    DIR* listing = ::opendir(folderBytes.constData());
    if (!listing)
        return std::nullopt;
    std::optional<QString> found;
    // The listing carries each entry's inode: only a matching one is examined.
    while (const dirent* entry = ::readdir(listing)) {
        if (quint64(entry->d_ino) != inode)
            continue;
        const QByteArray name(entry->d_name);
        const QString path = folder + u'/' + QFile::decodeName(name);
        // A name that does not survive decoding and encoding would give a path to another entry or
        // to none.
        if (QFile::encodeName(path) != folderBytes + '/' + name)
            continue;
        struct stat st {};
        // lstat looks at the entry itself, so a symbolic link is dropped before of(), which
        // follows links.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (FileVersion::of(path) == *this) {
            found = path;
            break;
        }
    }
    ::closedir(listing);
    return found;
}

DiskChange diskChange(const FileVersion& known, const FileVersion& current, bool watcherFired)
{
    if (known != current)
        return DiskChange::changed;
    return watcherFired ? DiskChange::compareContent : DiskChange::none;
}

void ContentHasher::add(QByteArrayView bytes)
{
    m_total += bytes.size();
    // Whole blocks are hashed straight from the caller's bytes; only a block cut
    // by a piece boundary is gathered first.
    if (!m_pending.isEmpty()) {
        // With 1'048'570 bytes pending and 100 arriving, 6 complete the block and 94 go on below.
        const qsizetype take = std::min(blockSize - m_pending.size(), bytes.size());
        m_pending.append(bytes.first(take));
        bytes = bytes.sliced(take);
        if (m_pending.size() < blockSize)
            return;
        // Each block's hash seeds the next, so the order of blocks counts.
        m_value = qHashBits(m_pending.constData(), size_t(m_pending.size()), m_value);
        m_pending.clear();
    }
    while (bytes.size() >= blockSize) {
        m_value = qHashBits(bytes.constData(), size_t(blockSize), m_value);
        bytes = bytes.sliced(blockSize);
    }
    // Copied, so the caller may reuse its buffer at once, as ofFile does.
    m_pending.append(bytes);
}

size_t ContentHasher::result()
{
    // Works on a copy of the running value; the hasher itself stays as it was.
    size_t value = m_value;
    if (!m_pending.isEmpty())
        value = qHashBits(m_pending.constData(), size_t(m_pending.size()), value);
    return qHashMulti(0, value, m_total);
}

std::optional<size_t> ContentHasher::ofFile(const QString& path)
{
    auto file = RegularFile::open(path);
    if (!file)
        return std::nullopt;
    ContentHasher hasher;
    QByteArray buffer(blockSize, Qt::Uninitialized);
    for (;;) {
        const auto got = file->readSome(buffer.data(), buffer.size());
        if (!got)
            return std::nullopt;
        if (*got == 0)
            break;
        hasher.add(QByteArrayView(buffer.constData(), *got));
    }
    return hasher.result();
}
