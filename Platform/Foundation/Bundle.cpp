/*
 * Finds the program's installed resources and translated texts below one prefix folder, which is
 * worked out anew on each call from the environment or from where the executable lies. Resource
 * files and string tables are both sought under the resource folder of that prefix. Texts come
 * from one JSON table per locale folder, through a process-wide cache keyed by path, so a table
 * changed on disk after its first lookup is not read again. What is missing is no error: a
 * resource comes back as nullopt, a text as its own key.
 */
#include "Bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <mutex>

namespace Platform {

namespace {

QString executableDirectory()
{
    // Qt can tell the folder only once an application object exists; before that, the kernel's
    // link to the running binary is resolved instead.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

using StringTable = QHash<QString, QString>;

// Tables are read once per file; lookups may come from any thread.
class StringTableCache {
public:
    static StringTableCache& shared()
    {
        static StringTableCache cache;
        return cache;
    }

    std::optional<QString> lookup(const QString& path, const QString& key)
    {
        // Held while the file is read too, so two threads never load one table twice, and until
        // the text is copied out, since another insert could move the entries.
        std::lock_guard lock(m_mutex);
        auto it = m_tables.constFind(path);
        // A file that is missing or malformed is stored as an empty table, so it is not tried
        // again in this run.
        if (it == m_tables.constEnd())
            it = m_tables.insert(path, load(path));
        const auto found = it->constFind(key);
        if (found == it->constEnd())
            return std::nullopt;
        return *found;
    }

private:
    static StringTable load(const QString& path)
    {
        StringTable table;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return table;
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            qWarning("Ignoring string table %s: not a JSON object", qPrintable(path));
            return table;
        }
        const QJsonObject object = document.object();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it->isString())
                table.insert(it.key(), it->toString());
        }
        return table;
    }

    std::mutex m_mutex;
    QHash<QString, StringTable> m_tables;
};

// "zh_TW" and "zh-Hant" both name folders with a hyphen; the bare language is
// tried after the full identifier.
QStringList localeCandidates(const QString& identifier)
{
    QString normalized = identifier;
    normalized.replace(QLatin1Char('_'), QLatin1Char('-'));
    QStringList candidates{normalized};
    // Cuts at the first hyphen: "zh-Hant-TW" gives itself and then "zh", not "zh-Hant"; "de" gives
    // only itself.
    const qsizetype hyphen = normalized.indexOf(QLatin1Char('-'));
    if (hyphen > 0)
        candidates.append(normalized.left(hyphen));
    return candidates;
}

} // namespace

QString Bundle::prefix()
{
    const QString override = qEnvironmentVariable("KORVEX_PREFIX");
    if (!override.isEmpty())
        return QDir::cleanPath(QDir(override).absolutePath());
    return QDir::cleanPath(executableDirectory() + QStringLiteral("/.."));
}

QString Bundle::resourcesDirectory()
{
    return prefix() + QStringLiteral("/share/korvex");
}

QString Bundle::librariesDirectory()
{
    return prefix() + QStringLiteral("/lib/korvex");
}

std::optional<QString> Bundle::pathForResource(const QString& name, const QString& type,
                                               const QString& subdirectory)
{
    if (name.isEmpty())
        return std::nullopt;
    QString fileName = name;
    QString extension = type;
    // "png" and ".png" mean the same: "icon" with either becomes "icon.png".
    if (extension.startsWith(QLatin1Char('.')))
        extension.remove(0, 1);
    if (!extension.isEmpty())
        fileName += QLatin1Char('.') + extension;
    QString folder = resourcesDirectory();
    if (!subdirectory.isEmpty())
        folder += QLatin1Char('/') + subdirectory;
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + fileName);
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return path;
}

QString Bundle::localizedString(const QString& key, const QString& table, const QString& localeIdentifier)
{
    const QString identifier = localeIdentifier.isEmpty() ? QLocale().name() : localeIdentifier;
    const QString resources = resourcesDirectory();
    // The fallback works key by key: for "pt_BR", a key absent from "pt-BR.lproj" is still found
    // in "pt.lproj", so a regional table need hold only what differs.
    for (const QString& candidate : localeCandidates(identifier)) {
        const QString path = resources + QLatin1Char('/') + candidate + QStringLiteral(".lproj/") + table
            + QStringLiteral(".strings");
        if (auto value = StringTableCache::shared().lookup(path, key))
            return *value;
    }
    return key;
}

} // namespace Platform
