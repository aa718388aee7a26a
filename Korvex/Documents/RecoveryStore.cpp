#include "RecoveryStore.h"

#include "EncodingConverter.h"
#include "RegularFile.h"
#include "UUIDText.h"

#include <Platform/Foundation/AtomicFile.h>
#include <Platform/Foundation/Bundle.h>

#include <QDir>
#include <QFile>

#include <algorithm>

QUrl RecoveryStore::directory()
{
    if (overrideDirectory && !overrideDirectory->isEmpty())
        return *overrideDirectory;
    return QUrl::fromLocalFile(Platform::StandardLocations::applicationSupportDirectory() + QStringLiteral("/Autosave"));
}

void RecoveryStore::write(const QString& text, const QUuid& tabID)
{
    const QString folder = directory().toLocalFile();
    QDir().mkpath(folder);
    (void)Platform::writeFileAtomically(folder + u'/' + tabFileName(tabID), text.toUtf8());
}

QList<RecoveryStore::Entry> RecoveryStore::entries()
{
    const QDir folder(directory().toLocalFile());
    if (!folder.exists())
        return {};
    struct Found {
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
        const auto bytes = RegularFile::read(path, -1, RegularFile::Links::refuse);
        if (!bytes)
            continue;
        auto text = EncodingConverter::decodeUtf8(*bytes);
        if (!text)
            continue;
        // Nanoseconds, so that files written within one millisecond still sort.
        const qint64 time = RegularFile::modificationTimeNanoseconds(path).value_or(
            QDateTime::currentMSecsSinceEpoch() * 1'000'000);
        found.append({Entry{*tabID, std::move(*text), QDateTime::fromMSecsSinceEpoch(time / 1'000'000)}, time});
    }
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.time < b.time; });
    QList<Entry> result;
    result.reserve(found.size());
    for (Found& item : found)
        result.append(std::move(item.entry));
    return result;
}

void RecoveryStore::remove(const QUuid& tabID)
{
    QFile::remove(directory().toLocalFile() + u'/' + tabFileName(tabID));
}

void RecoveryStore::removeAll()
{
    QDir(directory().toLocalFile()).removeRecursively();
}
