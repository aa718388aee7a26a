/*
 * Keeps a recovery copy of each tab's text as a UTF-8 file named after the tab's ID, and reads the
 * copies back oldest first. A set of IDs shared by the methods records which copies this run wrote
 * or adopted, so that removeKnown deletes those and leaves the rest. Methods that change the
 * folder ask TestingWriteGuard first and leave the disk alone when it refuses.
 */
#include "RecoveryStore.h"

#include "EncodingConverter.h"
#include "RegularFile.h"
#include "UUIDText.h"

#include <Platform/Foundation/AtomicFile.h>
#include <Platform/Foundation/Bundle.h>
#include <Platform/Foundation/TestingWriteGuard.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>

QUrl RecoveryStore::directory()
{
    // An override that is set but empty counts as not set.
    if (overrideDirectory && !overrideDirectory->isEmpty())
        return *overrideDirectory;
    return QUrl::fromLocalFile(Platform::StandardLocations::applicationSupportDirectory() + QStringLiteral("/Autosave"));
}

namespace {

// The copies this run wrote or adopted; main thread only, like the store.
QSet<QUuid>& knownCopies()
{
    static QSet<QUuid> known;
    return known;
}

std::optional<QString> readCopy(const QString& path)
{
    const auto bytes = RegularFile::read(path, -1, RegularFile::Links::refuse);
    if (!bytes)
        return std::nullopt;
    return EncodingConverter::decodeUtf8(*bytes);
}

} // namespace

bool RecoveryStore::write(const QString& text, const QUuid& tabID)
{
    const QString folder = directory().toLocalFile();
    if (Platform::TestingWriteGuard::refuses(folder))
        return false;
    QDir().mkpath(folder);
    // Noted before the write, so removeKnown also clears an earlier copy of this tab when the new
    // write fails.
    knownCopies().insert(tabID);
    return Platform::writeFileAtomically(folder + u'/' + tabFileName(tabID), text.toUtf8()).has_value();
}

QStringList RecoveryStore::setAsideUnreadable()
{
    const QDir folder(directory().toLocalFile());
    if (!folder.exists() || Platform::TestingWriteGuard::refuses(folder.path()))
        return {};
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QStringList aside;
    for (const QString& name : folder.entryList(QDir::Files | QDir::NoSymLinks, QDir::Name)) {
        // Only files named for a tab whose text cannot be read or decoded are moved; other files
        // stay where they are.
        if (!tabIDFromFileName(name) || readCopy(folder.filePath(name)))
            continue;
        QString target = folder.filePath(name + u'.' + stamp + QStringLiteral(".bad"));
        // exists() follows links and is false for one leading nowhere, hence the second test. If
        // the first name is taken, the next ends in "-2.bad", then "-3.bad".
        for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
            target = folder.filePath(name + u'.' + stamp + u'-' + QString::number(n) + QStringLiteral(".bad"));
        if (QFile::rename(folder.filePath(name), target))
            aside.append(target);
    }
    return aside;
}

QList<RecoveryStore::Entry> RecoveryStore::entries()
{
    const QDir folder(directory().toLocalFile());
    if (!folder.exists())
        return {};
    struct Found {
        // The time is kept beside the entry in nanoseconds, because the entry's own date holds
        // only milliseconds.
        Entry entry;
        qint64 time;
    };
    QList<Found> found;
    // A link could show a file from anywhere as a recovered document (and have
    // the launch delete the link); only the folder's own files count.
    for (const QString& name : folder.entryList(QDir::Files | QDir::NoSymLinks, QDir::Name)) {
        const auto tabID = tabIDFromFileName(name);
        if (!tabID)
            continue;
        const QString path = folder.filePath(name);
        auto text = readCopy(path);
        if (!text)
            continue;
        // Nanoseconds, so that files written within one millisecond still sort.
        const qint64 time = RegularFile::modificationTimeNanoseconds(path).value_or(
            QDateTime::currentMSecsSinceEpoch() * 1'000'000);
        found.append({Entry{*tabID, std::move(*text), QDateTime::fromMSecsSinceEpoch(time / 1'000'000)}, time});
    }
    // Oldest first; copies with equal times stay in the name order of the listing.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.time < b.time; });
    QList<Entry> result;
    result.reserve(found.size());
    for (Found& item : found)
        result.append(std::move(item.entry));
    return result;
}

void RecoveryStore::remove(const QUuid& tabID)
{
    // Forgotten even when the guard then refuses to delete the file.
    knownCopies().remove(tabID);
    if (Platform::TestingWriteGuard::refuses(directory().toLocalFile()))
        return;
    QFile::remove(directory().toLocalFile() + u'/' + tabFileName(tabID));
}

void RecoveryStore::adopt(const QUuid& tabID)
{
    // Touches no file: the ID alone makes removeKnown delete this copy like one written in this
    // run.
    knownCopies().insert(tabID);
}

void RecoveryStore::removeKnown()
{
    // Takes the IDs and empties the set in one step, so a second call finds no copies to delete.
    const QSet<QUuid> known = std::exchange(knownCopies(), {});
    const QString folder = directory().toLocalFile();
    if (Platform::TestingWriteGuard::refuses(folder))
        return;
    for (const QUuid& tabID : known)
        QFile::remove(folder + u'/' + tabFileName(tabID));
    // An empty folder goes too; one holding copies set aside stays.
    QDir().rmdir(folder);
}

void RecoveryStore::removeAll()
{
    // The IDs go as well, since the whole folder is deleted, copies set aside included.
    knownCopies().clear();
    if (Platform::TestingWriteGuard::refuses(directory().toLocalFile()))
        return;
    QDir(directory().toLocalFile()).removeRecursively();
}
