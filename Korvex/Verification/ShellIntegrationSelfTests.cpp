// Self-tests of how the application meets the desktop: the security-scoped
// bookmark store on a scratch folder.
#include "SelfTestRunner.h"

#include "ScratchFolder.h"
#include <Korvex/Documents/SecurityScopedBookmarks.h>

#include <Platform/Foundation/AtomicFile.h>

#include <QFileInfo>
#include <QUrl>

void SelfTestRunner::testSecurityScopedBookmarks()
{
    const ScratchFolder scratch(QStringLiteral("bookmark"));
    const QUrl folder = QUrl::fromLocalFile(scratch.path() + QLatin1Char('/'));
    const QString notePath = scratch.filePath(QStringLiteral("note.txt"));
    // A failure to write the note shows up as the readability check failing.
    (void)Platform::writeFileAtomically(notePath, QByteArrayLiteral("bookmark"));

    SecurityScopedBookmarks& bookmarks = SecurityScopedBookmarks::shared();
    check(bookmarks.activate(folder), QStringLiteral("Security-scoped bookmark activates a user folder"));
    check(bookmarks.isAccessible(folder), QStringLiteral("Security-scoped bookmark reports active access"));
    check(QFileInfo(notePath).isReadable(), QStringLiteral("Files inside an activated folder are readable"));

    bookmarks.deactivate(folder);
    check(!bookmarks.isAccessible(folder), QStringLiteral("Security-scoped bookmark releases access"));

    check(bookmarks.activate(folder), QStringLiteral("Stored security-scoped bookmark resolves again"));
    bookmarks.deactivate(folder);

    bookmarks.forget(folder);
}
