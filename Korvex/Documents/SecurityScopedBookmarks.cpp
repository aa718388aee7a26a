/*
 * Keeps a registry of the locations in use, in two tables guarded by one lock, and beside it a
 * table of bookmarks in the user defaults. All of them are keyed by the cleaned path, so "/a/b/"
 * and "/a/./b" count as one location. activate() starts from the stored bookmark if there is one,
 * writes a fresh one back and then registers the location. deactivate() and deactivateAll() empty
 * the registry and leave the defaults alone; forget() clears both.
 */
#include "SecurityScopedBookmarks.h"

#include <Platform/Foundation/UserDefaults.h>

#include <QDir>
#include <QJsonObject>

#include <optional>

namespace {

// The path of the standardized file URL: "." and ".." resolved, no trailing slash.
QString keyFor(const QUrl& url)
{
    // A URL with another scheme is keyed by its path part, so the same cleaning applies to it.
    return QDir::cleanPath(url.isLocalFile() ? url.toLocalFile() : url.path());
}

QUrl standardizedURL(const QUrl& url)
{
    return QUrl::fromLocalFile(keyFor(url));
}

// Without a sandbox the bookmark only has to find the location again.
QByteArray makeBookmark(const QUrl& url)
{
    return url.toLocalFile().toUtf8();
}

std::optional<QUrl> resolveBookmark(const QByteArray& data)
{
    const QString path = QString::fromUtf8(data);
    // Empty or relative data does not resolve; activate() then keeps the location it was asked
    // for.
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return std::nullopt;
    return QUrl::fromLocalFile(path);
}

bool startAccessing(const QUrl&)
{
    return true;
}

void stopAccessing(const QUrl&) {}

// Settings store byte data as {"$data": "<base64>"}; a value inside a dictionary
// is data only in that shape.
std::optional<QByteArray> dataValue(const QJsonValue& value)
{
    // toObject() gives an empty object for any other type, so the tests can follow together. A
    // second key beside "$data" makes the value an ordinary dictionary, which is refused.
    const QJsonObject object = value.toObject();
    const QJsonValue encoded = object.value(QStringLiteral("$data"));
    if (!value.isObject() || object.size() != 1 || !encoded.isString())
        return std::nullopt;
    // The default decoding skips illegal characters and would turn damaged text into other bytes;
    // this option reports it instead.
    auto decoded = QByteArray::fromBase64Encoding(encoded.toString().toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

QJsonValue dataJson(const QByteArray& data)
{
    return QJsonObject{{QStringLiteral("$data"), QString::fromLatin1(data.toBase64())}};
}

} // namespace

SecurityScopedBookmarks& SecurityScopedBookmarks::shared()
{
    static SecurityScopedBookmarks instance;
    return instance;
}

bool SecurityScopedBookmarks::activate(const QUrl& url)
{
    const QString key = keyFor(url);
    QByteArray stored;
    {
        // The lock ends with this block: saveBookmark() below takes it again, and a QMutex is not
        // recursive, so holding it on would deadlock.
        QMutexLocker locker(&m_lock);
        if (m_activeURLs.contains(key))
            return true;
        stored = storedBookmarks().value(key);
    }

    QUrl accessURL = standardizedURL(url);
    if (!stored.isEmpty()) {
        if (auto resolved = resolveBookmark(stored))
            accessURL = *resolved;
    }
    const bool started = startAccessing(accessURL);
    // Made from the resolved location but stored under the key that was asked for, so the next
    // activate() with the same URL finds it.
    const QByteArray fresh = makeBookmark(accessURL);
    if (!fresh.isEmpty())
        saveBookmark(fresh, key);

    QMutexLocker locker(&m_lock);
    m_activeURLs.insert(key, accessURL);
    m_startedAccess.insert(key, started);
    return true;
}

bool SecurityScopedBookmarks::isAccessible(const QUrl& url)
{
    QMutexLocker locker(&m_lock);
    return m_activeURLs.contains(keyFor(url));
}

void SecurityScopedBookmarks::deactivate(const QUrl& url)
{
    const QString key = keyFor(url);
    QUrl removedURL;
    bool wasStarted = false;
    {
        QMutexLocker locker(&m_lock);
        // take() on an unknown key gives an empty URL and false, so for a location that is not
        // registered nothing is stopped.
        removedURL = m_activeURLs.take(key);
        wasStarted = m_startedAccess.take(key);
    }
    if (wasStarted)
        stopAccessing(removedURL);
}

void SecurityScopedBookmarks::forget(const QUrl& url)
{
    // deactivate() takes the lock itself, so it has to finish before the lock is taken here.
    deactivate(url);
    QMutexLocker locker(&m_lock);
    BookmarkTable bookmarks = storedBookmarks();
    bookmarks.remove(keyFor(url));
    storeBookmarks(bookmarks);
}

void SecurityScopedBookmarks::deactivateAll()
{
    QHash<QString, QUrl> urls;
    QHash<QString, bool> started;
    {
        QMutexLocker locker(&m_lock);
        // Both tables are emptied in one locked step and the loop works on the copies, so stopping
        // access runs without the lock.
        urls = std::exchange(m_activeURLs, {});
        started = std::exchange(m_startedAccess, {});
    }
    for (auto it = started.cbegin(); it != started.cend(); ++it) {
        if (it.value())
            stopAccessing(urls.value(it.key()));
    }
}

std::optional<QUrl> SecurityScopedBookmarks::storedBookmarkTargetForTesting(const QUrl& url)
{
    QMutexLocker locker(&m_lock);
    const QByteArray stored = storedBookmarks().value(keyFor(url));
    return stored.isEmpty() ? std::nullopt : resolveBookmark(stored);
}

void SecurityScopedBookmarks::saveBookmark(const QByteArray& data, const QString& path)
{
    QMutexLocker locker(&m_lock);
    // The whole table is read, changed and written back under one lock; otherwise two savers could
    // each drop the other's entry.
    BookmarkTable bookmarks = storedBookmarks();
    bookmarks.insert(path, data);
    storeBookmarks(bookmarks);
}

SecurityScopedBookmarks::BookmarkTable SecurityScopedBookmarks::storedBookmarks() const
{
    const auto stored = Platform::UserDefaults::standard().dictionary(defaultsKey);
    if (!stored)
        return {};
    BookmarkTable bookmarks;
    for (auto it = stored->constBegin(); it != stored->constEnd(); ++it) {
        const auto data = dataValue(it.value());
        if (!data)
            return {};  // one value of the wrong shape: the whole table reads empty
        bookmarks.insert(it.key(), *data);
    }
    return bookmarks;
}

void SecurityScopedBookmarks::storeBookmarks(const BookmarkTable& bookmarks)
{
    QJsonObject object;
    for (auto it = bookmarks.cbegin(); it != bookmarks.cend(); ++it)
        object.insert(it.key(), dataJson(it.value()));
    Platform::UserDefaults::standard().set(defaultsKey, object);
}
