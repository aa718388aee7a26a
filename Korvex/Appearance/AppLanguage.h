#pragma once

#include <QString>

#include <array>
#include <optional>

// The interface-language choice, stored under "AppLanguage" as its raw value
// (the case name).
enum class AppLanguage { system, english, traditionalChinese, simplifiedChinese, japanese, korean, spanish };

namespace AppLanguages {

// Also the order of the language pop-up.
inline constexpr std::array<AppLanguage, 7> allCases{
    AppLanguage::system, AppLanguage::english,  AppLanguage::traditionalChinese, AppLanguage::simplifiedChinese,
    AppLanguage::japanese, AppLanguage::korean, AppLanguage::spanish};

QString rawValue(AppLanguage language);
// Exactly one of the seven raw values (case-sensitive); anything else gives none.
std::optional<AppLanguage> fromRawValue(const QString& raw);
// "en", "zh-Hant", "zh-Hans", "ja", "ko", "es"; for system, that of the resolved
// language.
QString localeIdentifier(AppLanguage language);

} // namespace AppLanguages
