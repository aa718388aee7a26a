#pragma once

#include <Platform/Foundation/Result.h>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QUrl>

#include <cstdint>
#include <memory>

// Random read access to one regular file of any size, served from fixed-size
// pages kept in a small least-recently-used cache. Opening reads nothing, so a
// file of many gigabytes opens as fast as a small one, and memory stays bounded
// by maxCachedPages × pageSize. The size is measured once at opening: later
// changes to the file are not noticed. Main thread only (no lock).
class HexFileSource {
public:
    // Errors of opening, besides the file system's own (e.g. a missing path).
    enum class SourceError { notAFile, cannotRead };
    static inline const QString errorDomain = QStringLiteral("Korvex.HexFileSource");
    static Platform::Error error(SourceError error);

    // Opens `url` read-only. A page size below 512 becomes 512, a cache size
    // below 1 becomes 1. Fails with notAFile for anything but a regular file (a
    // folder, a device, a pipe: none of them is opened), with cannotRead when the
    // file cannot be opened or measured, and with the system's error when the
    // path cannot be looked up at all.
    static Platform::Result<std::shared_ptr<HexFileSource>> open(const QUrl& url, qint64 pageSize,
                                                                 qint64 maxCachedPages);
    ~HexFileSource();
    HexFileSource(const HexFileSource&) = delete;
    HexFileSource& operator=(const HexFileSource&) = delete;

    QUrl url() const { return m_url; }
    quint64 fileSize() const { return m_fileSize; }
    qint64 pageSize() const { return m_pageSize; }
    qint64 maxCachedPages() const { return m_maxCachedPages; }
    // The cache: page index to that page's bytes.
    const QHash<quint64, QByteArray>& pages() const { return m_pages; }

    // Up to `length` bytes from `offset`, never past fileSize. Fewer (possibly
    // none) when a page cannot be read: the result ends where the read failed.
    // Empty for a length of 0 or less, an offset at or past the end, a range that
    // overflows 64 bits, and after close(). Never fails otherwise.
    QByteArray data(quint64 offset, qint64 length);

    // Closes the file and drops the cache; reads answer nothing afterwards.
    // Safe to call again.
    void close();

private:
    HexFileSource(QUrl url, int fd, quint64 fileSize, qint64 pageSize, qint64 maxCachedPages);

    QByteArray loadPage(quint64 index);
    void touch(quint64 index);
    void evictIfNeeded();

    QUrl m_url;
    quint64 m_fileSize = 0;
    qint64 m_pageSize = 512;
    qint64 m_maxCachedPages = 1;
    int m_handle = -1;
    QHash<quint64, QByteArray> m_pages;
    QList<quint64> m_accessOrder;  // least recently used first
};
