/*
 * Loads the translation tables from JSON files and keeps them for the life of the program. The
 * English table comes from one ordered list of pairs, read on first use into function statics.
 * Language tables are read per locale identifier into a cache whose mutex guards both the map and
 * the directory override, so a lookup gets a table from the directory in force.
 */
#include "TranslationTables.h"

#include <Platform/Foundation/Bundle.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <mutex>

namespace TranslationTables {

namespace {

std::optional<QJsonDocument> readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning("Ignoring translation table %s: %s", qPrintable(path), qPrintable(error.errorString()));
        return std::nullopt;
    }
    return document;
}

QList<Row> readEnglishRows()
{
    const QString path = Platform::Bundle::resourcesDirectory() + QStringLiteral("/Localization/english.json");
    const auto document = readJson(path);
    if (!document || !document->isArray()) {
        qWarning("The English table %s is missing or not an array; English shows the source texts", qPrintable(path));
        return {};
    }
    QList<Row> rows;
    for (const QJsonValue& value : document->array()) {
        const QJsonArray pair = value.toArray();
        // Malformed rows are dropped one by one. A value that is not an array became an empty one
        // above and fails the size test here.
        if (pair.size() == 2 && pair.at(0).isString() && pair.at(1).isString())
            rows.append({pair.at(0).toString(), pair.at(1).toString()});
    }
    return rows;
}

struct LanguageTableCache {
    std::mutex mutex;
    QString directoryOverride;
    QHash<QString, std::shared_ptr<const Table>> tables;
};

LanguageTableCache& cache()
{
    static LanguageTableCache instance;
    return instance;
}

QString directoryLocked(const LanguageTableCache& c)
{
    // The caller must hold the cache's mutex, because another thread may be changing the override.
    return c.directoryOverride.isEmpty() ? Platform::Bundle::resourcesDirectory() : c.directoryOverride;
}

} // namespace

const QList<Row>& englishRows()
{
    static const QList<Row> rows = readEnglishRows();
    return rows;
}

const Table& english()
{
    static const Table table = [] {
        Table t;
        for (const Row& row : englishRows()) {
            // The first row of a repeated source wins: after [A, x] and [A, y], A maps to x, while
            // englishRows() still holds both.
            if (!t.contains(row.first))
                t.insert(row.first, row.second);
        }
        return t;
    }();
    return table;
}

std::shared_ptr<const Table> languageTable(const QString& localeIdentifier)
{
    LanguageTableCache& c = cache();
    std::lock_guard lock(c.mutex);
    if (const auto found = c.tables.constFind(localeIdentifier); found != c.tables.constEnd())
        return *found;
    const QString path = directoryLocked(c) + QLatin1Char('/') + localeIdentifier + QStringLiteral(".lproj/Localizable.strings");
    QFile file(path);
    // Opening the file here tells a missing table (null, not cached) from a broken one (empty,
    // cached below); readJson gives no document for either.
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    auto table = std::make_shared<Table>();
    // A table that is there but unreadable counts as empty (every text falls through
    // to the fallbacks) and is reported once, not at every lookup.
    const auto document = readJson(path);
    if (!document || !document->isObject()) {
        // readJson has already warned about a parse error, so only a well-formed document of
        // another kind, such as an array, is reported here.
        if (document)
            qWarning("Ignoring translation table %s: not a JSON object", qPrintable(path));
        c.tables.insert(localeIdentifier, table);
        return table;
    }
    const QJsonObject object = document->object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it->isString())
            table->insert(it.key(), it->toString());
    }
    c.tables.insert(localeIdentifier, table);
    return table;
}

void setResourcesDirectoryForTesting(const QString& path)
{
    LanguageTableCache& c = cache();
    std::lock_guard lock(c.mutex);
    c.directoryOverride = path;
    // The map is keyed by identifier alone, so tables from the earlier folder would otherwise
    // still be found. Callers holding one keep it alive through their shared pointer.
    c.tables.clear();
}

QString languageResourcesDirectory()
{
    LanguageTableCache& c = cache();
    std::lock_guard lock(c.mutex);
    return directoryLocked(c);
}

} // namespace TranslationTables
