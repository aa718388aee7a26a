#include "EditorSettings.h"

#include <Platform/Foundation/UserDefaults.h>

#include <algorithm>

namespace EditorSettings {

bool storedBool(const QString& key, bool fallback)
{
    const QJsonValue value = Platform::UserDefaults::standard().object(key);
    return value.isBool() ? value.toBool() : fallback;
}

bool plainBool(const QString& key)
{
    return Platform::UserDefaults::standard().boolValue(key);
}

qint64 integer(const QString& key)
{
    return Platform::UserDefaults::standard().integer(key);
}

double number(const QString& key)
{
    return Platform::UserDefaults::standard().doubleValue(key);
}

int tabWidth()
{
    const qint64 width = integer(QStringLiteral("EditorTabWidth"));
    return width <= 0 ? 4 : int(std::clamp<qint64>(width, 1, 16));
}

} // namespace EditorSettings
