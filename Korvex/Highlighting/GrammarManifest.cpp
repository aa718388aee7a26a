/*
 * Converts the grammar manifest between JSON and its C++ form. decode() checks the top-level keys
 * and passes each language to decodeEntry(), which uses isAbsent() to tell a missing optional key
 * from a wrong one and integer() to accept whole numbers only. A failure at any level is handed up
 * as an empty result, so a caller never gets part of a manifest. encode() writes the same keys
 * back and leaves out optional fields that are not set.
 */
#include "GrammarManifest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

std::optional<qint64> integer(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // JSON numbers arrive as doubles. The bound lies just below 2^53, where each whole number
    // still has an exact double, so the cast loses nothing: 3.0 gives 3, while 3.5 and 1e16 are
    // refused. Negative whole numbers pass.
    if (std::floor(d) != d || std::abs(d) > 9.0e15)
        return std::nullopt;
    return static_cast<qint64>(d);
}

// A key that is not there reads as undefined and an explicit null as null; both count as not
// given.
bool isAbsent(const QJsonObject& object, const char* key)
{
    const auto value = object.value(QLatin1String(key));
    return value.isUndefined() || value.isNull();
}

std::optional<GrammarPackEntry> decodeEntry(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    GrammarPackEntry entry;
    const auto file = object.value(QLatin1String("file"));
    const auto symbol = object.value(QLatin1String("symbol"));
    if (!file.isString() || !symbol.isString())
        return std::nullopt;
    entry.file = file.toString();
    entry.symbol = symbol.toString();
    if (!isAbsent(object, "sources")) {
        const auto sources = object.value(QLatin1String("sources"));
        if (!sources.isArray())
            return std::nullopt;
        QStringList list;
        // One item that is not a string rejects the entry. An empty array gives an empty list,
        // which stays distinct from no list at all.
        for (const auto& item : sources.toArray()) {
            if (!item.isString())
                return std::nullopt;
            list.append(item.toString());
        }
        entry.sources = list;
    }
    if (!isAbsent(object, "sha256")) {
        const auto sha = object.value(QLatin1String("sha256"));
        if (!sha.isString())
            return std::nullopt;
        entry.sha256 = sha.toString();
    }
    // The pairs hold pointers to the entry's fields, so size and version share the same check and
    // a bad number in either rejects the entry.
    for (const auto& [key, field] : {std::pair{"size", &entry.size}, std::pair{"version", &entry.version}}) {
        if (isAbsent(object, key))
            continue;
        const auto number = integer(object.value(QLatin1String(key)));
        if (!number)
            return std::nullopt;
        *field = number;
    }
    return entry;
}

} // namespace

std::optional<GrammarManifest> GrammarManifest::decode(const QByteArray& json)
{
    QJsonParseError error{};
    const auto document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    GrammarManifest manifest;
    // A missing version is undefined, which integer() refuses, so the key is required without a
    // separate test.
    const auto version = integer(object.value(QLatin1String("version")));
    const auto baseURL = object.value(QLatin1String("baseURL"));
    const auto languages = object.value(QLatin1String("languages"));
    if (!version || !baseURL.isString() || !languages.isObject())
        return std::nullopt;
    manifest.version = *version;
    // An empty text is accepted here; GrammarManager::manifestBaseURL() then uses the catalog's
    // base.
    manifest.baseURL = baseURL.toString();
    const QJsonObject map = languages.toObject();
    for (auto it = map.begin(); it != map.end(); ++it) {
        auto entry = decodeEntry(it.value());
        // One undecodable language discards the whole manifest, including the languages already
        // read.
        if (!entry)
            return std::nullopt;
        manifest.languages.insert(it.key(), std::move(*entry));
    }
    return manifest;
}

// For numbers that integer() accepts, decoding the result gives an equal manifest: an unset field
// is omitted and so reads as unset again.
QByteArray GrammarManifest::encode() const
{
    QJsonObject map;
    for (auto it = languages.cbegin(); it != languages.cend(); ++it) {
        const GrammarPackEntry& entry = it.value();
        QJsonObject object{{QStringLiteral("file"), entry.file}, {QStringLiteral("symbol"), entry.symbol}};
        if (entry.sources)
            object.insert(QStringLiteral("sources"), QJsonArray::fromStringList(*entry.sources));
        if (entry.sha256)
            object.insert(QStringLiteral("sha256"), *entry.sha256);
        if (entry.size)
            object.insert(QStringLiteral("size"), static_cast<double>(*entry.size));
        if (entry.version)
            object.insert(QStringLiteral("version"), static_cast<double>(*entry.version));
        map.insert(it.key(), object);
    }
    const QJsonObject root{{QStringLiteral("version"), static_cast<double>(version)},
                           {QStringLiteral("baseURL"), baseURL},
                           {QStringLiteral("languages"), map}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}
