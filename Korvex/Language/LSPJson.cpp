/*
 * Reads typed values out of JSON without converting between types: each reader checks the type
 * first and gives nothing on a mismatch.
 */
#include "LSPJson.h"

#include <cmath>
#include <limits>

namespace LSPJson {

bool isListOfObjects(const QJsonValue& value)
{
    if (!value.isArray())
        return false;
    const QJsonArray array = value.toArray();
    // An empty array passes.
    return std::all_of(array.begin(), array.end(), [](const QJsonValueConstRef element) { return element.isObject(); });
}

std::optional<QString> string(const QJsonObject& object, QStringView key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

std::optional<qint64> integer(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Accepts 3.0 and refuses 3.5. Infinity equals its own truncation, so it needs the separate
    // finiteness test.
    if (!std::isfinite(number) || std::trunc(number) != number)
        return std::nullopt;
    // Integers the reader kept exactly come back exactly; others must fit.
    if (const qint64 exact = value.toInteger(std::numeric_limits<qint64>::min());
        exact != std::numeric_limits<qint64>::min() || number == static_cast<double>(exact))
        return exact;
    // The minimum doubles as the fallback of toInteger. A number such as 1e300 yields that
    // fallback without being equal to it and ends here, while a real -2^63 equals it and was
    // returned above.
    return std::nullopt;
}

std::optional<qint64> integer(const QJsonObject& object, QStringView key)
{
    // An absent key reads as undefined, which is not a number, so it gives none.
    return integer(object.value(key));
}

std::optional<bool> boolean(const QJsonObject& object, QStringView key)
{
    const QJsonValue value = object.value(key);
    return value.isBool() ? std::optional(value.toBool()) : std::nullopt;
}

std::optional<QJsonObject> object(const QJsonObject& object, QStringView key)
{
    const QJsonValue value = object.value(key);
    return value.isObject() ? std::optional(value.toObject()) : std::nullopt;
}

std::optional<QUrl> url(const QString& uri)
{
    const QUrl parsed(uri, QUrl::StrictMode);
    // An empty string is refused here too.
    if (!parsed.isValid() || parsed.isEmpty())
        return std::nullopt;
    return parsed;
}

} // namespace LSPJson
