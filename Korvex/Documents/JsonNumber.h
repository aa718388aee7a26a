#pragma once

#include <QJsonValue>

#include <optional>

// JSON numbers arrive as doubles or 64-bit integers; a stored integer field takes
// only a number with an integral value that fits a signed 64-bit integer exactly.
inline std::optional<qint64> jsonInteger(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    // toInteger() gives its default for fractions and values out of range; two
    // different defaults tell that apart from a stored value equal to one of them.
    const qint64 first = value.toInteger(0);
    if (first != value.toInteger(1))
        return std::nullopt;
    return first;
}
