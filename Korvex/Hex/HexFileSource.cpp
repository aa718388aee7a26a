/*
 * Serves byte ranges of a regular file through a page cache. open checks and measures the file,
 * then creates the object; data splits a request at page boundaries and asks loadPage for each
 * piece. loadPage answers from m_pages or reads the disk, then notes the use and evicts. m_pages
 * and m_accessOrder hold the same page indexes, so code that adds or drops a page must update
 * both. After close the size is kept but the handle is -1, so reads come back empty.
 */
#include "HexFileSource.h"

#include <Korvex/Appearance/Localization.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 minimumPageSize = 512;

Platform::Error systemError(int code, const QString& path)
{
    return Platform::Error::make(QStringLiteral("POSIX"), code,
                                 QStringLiteral("“%1”: %2").arg(path, QString::fromLocal8Bit(std::strerror(code))));
}

} // namespace

Platform::Error HexFileSource::error(SourceError error)
{
    switch (error) {
    case SourceError::notAFile:
        return Platform::Error::make(errorDomain, 0,
                                     Localization::string(QStringLiteral("這個項目不是一般檔案，無法以 Hex 開啟。")));
    case SourceError::cannotRead:
        break;
    }
    return Platform::Error::make(errorDomain, 1, Localization::string(QStringLiteral("無法讀取這個檔案的內容。")));
}

Platform::Result<std::shared_ptr<HexFileSource>> HexFileSource::open(const QUrl& url, qint64 pageSize,
                                                                     qint64 maxCachedPages)
{
    const QString path = url.toLocalFile();
    const QByteArray native = path.toLocal8Bit();
    struct stat info {};
    // toLocalFile gives an empty string for a URL that is not a local file, so the message names
    // the URL instead of the path.
    if (path.isEmpty())
        return std::unexpected(systemError(ENOENT, url.toString()));
    if (::stat(native.constData(), &info) != 0)
        return std::unexpected(systemError(errno, path));
    // Checked before opening: opening a pipe or a device could block or have effects.
    if (!S_ISREG(info.st_mode))
        return std::unexpected(error(SourceError::notAFile));

    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(error(SourceError::cannotRead));
    // The size comes from the descriptor that will be read, not from the earlier stat. The file
    // position stays at the end, which pread ignores.
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0) {
        ::close(fd);
        return std::unexpected(error(SourceError::cannotRead));
    }
    // The constructor is private, so std::make_shared could not call it. From here on the object
    // owns fd and closes it in its destructor.
    return std::shared_ptr<HexFileSource>(new HexFileSource(url, fd, static_cast<quint64>(end),
                                                            std::max(pageSize, minimumPageSize),
                                                            std::max<qint64>(maxCachedPages, 1)));
}

HexFileSource::HexFileSource(QUrl url, int fd, quint64 fileSize, qint64 pageSize, qint64 maxCachedPages)
    : m_url(std::move(url)), m_fileSize(fileSize), m_pageSize(pageSize), m_maxCachedPages(maxCachedPages),
      m_handle(fd)
{
}

HexFileSource::~HexFileSource()
{
    close();
}

QByteArray HexFileSource::data(quint64 offset, qint64 length)
{
    if (length <= 0 || offset >= m_fileSize)
        return {};
    quint64 requestEnd = 0;
    if (__builtin_add_overflow(offset, static_cast<quint64>(length), &requestEnd))
        return {};
    const quint64 end = std::min(m_fileSize, requestEnd);

    QByteArray result;
    result.reserve(static_cast<qsizetype>(end - offset));
    const auto pageSize = static_cast<quint64>(m_pageSize);
    quint64 cur = offset;
    // With 512-byte pages, 100 bytes at offset 500 come as 12 from page 0 and 88 from page 1.
    do {
        const QByteArray page = loadPage(cur / pageSize);
        const auto positionInPage = static_cast<qsizetype>(cur % pageSize);
        // A page cut short by an early end of file stops the loop here; otherwise take could be 0
        // and cur would stop advancing.
        if (page.isEmpty() || positionInPage >= page.size())
            break;
        const qsizetype take = static_cast<qsizetype>(
            std::min<quint64>(end - cur, static_cast<quint64>(page.size() - positionInPage)));
        result.append(page.constData() + positionInPage, take);
        cur += static_cast<quint64>(take);
    } while (cur < end);
    return result;
}

void HexFileSource::close()
{
    if (m_handle >= 0)
        ::close(m_handle);
    // The -1 keeps a second call from closing a descriptor number that may have been reused since.
    m_handle = -1;
    m_pages.clear();
    m_accessOrder.clear();
}

QByteArray HexFileSource::loadPage(quint64 index)
{
    if (const auto cached = m_pages.constFind(index); cached != m_pages.cend()) {
        // touch changes only m_accessOrder, so the iterator into m_pages stays valid.
        touch(index);
        return *cached;
    }
    if (m_handle < 0)
        return {};
    const auto pageSize = static_cast<quint64>(m_pageSize);
    // Large indexes are refused before the multiplication below could overflow. For 1024 bytes in
    // 512-byte pages, index 2 passes here and is stopped by the next check, as its start equals
    // the size.
    if (index > m_fileSize / pageSize)
        return {};
    const quint64 start = index * pageSize;
    if (start >= m_fileSize)
        return {};
    const auto wanted = static_cast<qsizetype>(std::min(pageSize, m_fileSize - start));

    QByteArray page(wanted, Qt::Uninitialized);
    qsizetype gathered = 0;
    while (gathered < wanted) {
        // pread may deliver less than asked, so each round continues after the bytes already
        // gathered.
        const ssize_t n = ::pread(m_handle, page.data() + gathered, static_cast<size_t>(wanted - gathered),
                                  static_cast<off_t>(start + static_cast<quint64>(gathered)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return {};  // not cached: the next request tries the disk again
        }
        if (n == 0)
            break;  // the file ended early
        gathered += n;
    }
    page.truncate(gathered);
    m_pages.insert(index, page);
    // Marked as used before evicting, so the new page is last in the order and stays even in a
    // cache of one.
    touch(index);
    evictIfNeeded();
    return page;
}

void HexFileSource::touch(quint64 index)
{
    m_accessOrder.removeAll(index);
    m_accessOrder.append(index);
}

void HexFileSource::evictIfNeeded()
{
    while (m_pages.size() > m_maxCachedPages) {
        if (m_accessOrder.isEmpty())
            return;
        m_pages.remove(m_accessOrder.takeFirst());
    }
}
