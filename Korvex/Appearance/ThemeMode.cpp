/*
 * Converts between ThemeMode and its raw string. fromRawValue compares its input with rawValue for
 * each entry of allCases, so both directions share one spelling.
 */
#include "ThemeMode.h"

namespace ThemeModes {

QString rawValue(ThemeMode mode)
{
    switch (mode) {
    case ThemeMode::system:
        return QStringLiteral("system");
    case ThemeMode::light:
        return QStringLiteral("light");
    case ThemeMode::dark:
        return QStringLiteral("dark");
    }
    // Reached only by a value outside the three enumerators.
    return QStringLiteral("system");
}

std::optional<ThemeMode> fromRawValue(const QString& raw)
{
    for (const ThemeMode mode : allCases) {
        if (rawValue(mode) == raw)
            return mode;
    }
    return std::nullopt;
}

} // namespace ThemeModes
