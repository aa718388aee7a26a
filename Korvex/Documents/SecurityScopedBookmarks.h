#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QUrl>

#include <optional>

// The one keeper of access to user-chosen files and folders and of the bookmarks
// that let a later run reach them again. There is no sandbox on this platform:
// a bookmark is the location's UTF-8 path, starting access always succeeds and
// stopping it does nothing, but the registry, its keys and the stored bookmarks
// ("SecurityScopedBookmarks": standardized path -> bookmark data) are kept, so the
// callers' protocol stays the same. Activate from one thread (the main thread).
class SecurityScopedBookmarks final {
public:
    static SecurityScopedBookmarks& shared();

    // Registers the location and starts access; true in every case.
    bool activate(const QUrl& url);
    bool isAccessible(const QUrl& url);
    void deactivate(const QUrl& url);
    // deactivate(), then removes the stored bookmark.
    void forget(const QUrl& url);
    // Ends every registration; the stored bookmarks stay.
    void deactivateAll();

    // Where the bookmark stored for the location leads; none when none is
    // stored or it does not resolve.
    std::optional<QUrl> storedBookmarkTargetForTesting(const QUrl& url);

    static inline const QString defaultsKey = QStringLiteral("SecurityScopedBookmarks");

private:
    SecurityScopedBookmarks() = default;

    using BookmarkTable = QHash<QString, QByteArray>;
    void saveBookmark(const QByteArray& data, const QString& path);
    // Callers hold m_lock.
    BookmarkTable storedBookmarks() const;
    void storeBookmarks(const BookmarkTable& bookmarks);

    QMutex m_lock;
    QHash<QString, QUrl> m_activeURLs;
    QHash<QString, bool> m_startedAccess;
};
