#include "AppLanguage.h"

#include "Localization.h"

namespace AppLanguages {

QString rawValue(AppLanguage language)
{
    switch (language) {
    case AppLanguage::system:
        return QStringLiteral("system");
    case AppLanguage::english:
        return QStringLiteral("english");
    case AppLanguage::traditionalChinese:
        return QStringLiteral("traditionalChinese");
    case AppLanguage::simplifiedChinese:
        return QStringLiteral("simplifiedChinese");
    case AppLanguage::japanese:
        return QStringLiteral("japanese");
    case AppLanguage::korean:
        return QStringLiteral("korean");
    case AppLanguage::spanish:
        return QStringLiteral("spanish");
    }
    return QStringLiteral("system");
}

std::optional<AppLanguage> fromRawValue(const QString& raw)
{
    for (const AppLanguage language : allCases) {
        if (rawValue(language) == raw)
            return language;
    }
    return std::nullopt;
}

QString localeIdentifier(AppLanguage language)
{
    switch (language) {
    case AppLanguage::system:
        // The resolved language is never system, so this ends after one step.
        return localeIdentifier(Localization::resolvedLanguage());
    case AppLanguage::english:
        return QStringLiteral("en");
    case AppLanguage::traditionalChinese:
        return QStringLiteral("zh-Hant");
    case AppLanguage::simplifiedChinese:
        return QStringLiteral("zh-Hans");
    case AppLanguage::japanese:
        return QStringLiteral("ja");
    case AppLanguage::korean:
        return QStringLiteral("ko");
    case AppLanguage::spanish:
        return QStringLiteral("es");
    }
    return QStringLiteral("en");
}

} // namespace AppLanguages
