#pragma once

#include <QString>

#include <array>
#include <optional>

// The application's appearance choice. Stored and exchanged as its raw string.
enum class ThemeMode { system, light, dark };

namespace ThemeModes {

inline constexpr std::array<ThemeMode, 3> allCases{ThemeMode::system, ThemeMode::light, ThemeMode::dark};

QString rawValue(ThemeMode mode);
// Exactly "system", "light" or "dark" (case-sensitive); anything else gives no mode.
std::optional<ThemeMode> fromRawValue(const QString& raw);

} // namespace ThemeModes
