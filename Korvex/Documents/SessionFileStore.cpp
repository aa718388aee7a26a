/*
 * Maps each tab ID to one text file in the session folder and writes, deletes or sweeps these
 * files. The folder is worked out anew on each call, so a changed override counts from the next
 * call on. Writing and deleting both ask the testing write guard first and do nothing when it
 * refuses.
 */
#include "SessionFileStore.h"

#include "UUIDText.h"

#include <Platform/Foundation/AtomicFile.h>
#include <Platform/Foundation/Bundle.h>
#include <Platform/Foundation/TestingWriteGuard.h>

#include <QDir>
#include <QFile>

QUrl SessionFileStore::directory()
{
    if (overrideDirectory && !overrideDirectory->isEmpty())
        return *overrideDirectory;
    return QUrl::fromLocalFile(Platform::StandardLocations::applicationSupportDirectory() + QStringLiteral("/Session"));
}

std::optional<QUrl> SessionFileStore::writeSidecar(const QString& text, const QUuid& tabID)
{
    const QString folder = directory().toLocalFile();
    if (Platform::TestingWriteGuard::refuses(folder))
        return std::nullopt;
    // Makes missing parent folders too and accepts a folder that exists, so every write can call
    // it.
    QDir().mkpath(folder);
    const QString path = folder + u'/' + tabFileName(tabID);
    if (!Platform::writeFileAtomically(path, text.toUtf8()))
        return std::nullopt;
    return QUrl::fromLocalFile(path);
}

void SessionFileStore::removeSidecar(const QUuid& tabID)
{
    if (Platform::TestingWriteGuard::refuses(directory().toLocalFile()))
        return;
    QFile::remove(directory().toLocalFile() + u'/' + tabFileName(tabID));
}

void SessionFileStore::cleanup(const QSet<QUuid>& keeping)
{
    const QDir folder(directory().toLocalFile());
    if (!folder.exists() || Platform::TestingWriteGuard::refuses(folder.path()))
        return;
    // Hidden files count too; folders are never deleted. A link is removed as the
    // link it is, never followed: whatever it points to outside stays.
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        const auto tabID = tabIDFromFileName(name);
        // A name that yields no tab ID is passed over. With an empty `keeping`, every file that
        // does yield one is up for deletion.
        if (tabID && !keeping.contains(*tabID))
            QFile::remove(folder.filePath(name));
    }
}
