#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <optional>

// What tells one version of a file on disk from another without reading it: the
// modification time to the nanosecond, the size, and the inode with its device
// (a file replaced by rename, `mv`, a checkout or `cp -p` is a new inode even
// when its time was set back).
struct FileVersion {
    qint64 modificationNanoseconds = 0;
    qint64 size = 0;
    quint64 inode = 0;
    quint64 device = 0;

    friend bool operator==(const FileVersion&, const FileVersion&) = default;

    // The file the path names, links followed; none when it cannot be examined.
    static std::optional<FileVersion> of(const QString& path);

    // The path under which this very version now lies in `folder`, when another
    // program renamed it there: the same inode on the same device, untouched
    // since (time and size agree, so a number the system gave again to a new
    // file is not taken for it). None when no entry is, or its name cannot be
    // spelled back to its bytes.
    std::optional<QString> renamedWithin(const QString& folder) const;
};

enum class DiskChange {
    none,            // the file is the one the document knows
    changed,         // another version is on disk
    compareContent,  // the metadata agree but an event came: only the bytes can tell
};

// Any difference counts, an older time as much as a newer one. With everything
// equal, an event from the watcher still asks for the content to be compared, as
// a write can keep size and time (coarse time stamps, a time set back by hand).
DiskChange diskChange(const FileVersion& known, const FileVersion& current, bool watcherFired);

// A fast hash of a file's bytes that does not depend on how they are cut into
// pieces. Only compared within one run of the program, never stored.
class ContentHasher {
public:
    void add(QByteArrayView bytes);
    size_t result();

    // The hash of the whole file; none when it cannot be read.
    static std::optional<size_t> ofFile(const QString& path);

private:
    static constexpr qsizetype blockSize = qsizetype(1) << 20;
    QByteArray m_pending;
    size_t m_value = 0;
    qint64 m_total = 0;
};
