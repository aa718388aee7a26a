/*
 * Turns Traditional Chinese source texts into the language in force and formats templates and
 * dates to match. The main thread reads the choice from the settings store, other threads from a
 * copy guarded by a mutex, so the main thread has to ask once before the others can see a stored
 * choice. The resolved language is not cached: a call goes from stored string to AppLanguage to
 * locale identifier, and from there to a table or a formatter.
 */
#include "Localization.h"

#include "LocalizationReverse.h"
#include "SimplifiedChinese.h"
#include "TemplateFormat.h"

#include <Platform/Foundation/Dispatch.h>
#include <Platform/Foundation/UserDefaults.h>

#include <QLocale>

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>
#include <mutex>

namespace {

const QString kLanguageKey = QStringLiteral("AppLanguage");

// The settings store belongs to the main thread. Calls there read it and keep a copy
// (also refreshed on every change of the key) that calls from other threads read.
struct LanguageMirror {
    std::mutex mutex;
    QString raw;
    bool watching = false;
    std::optional<QStringList> preferredOverride;
};

LanguageMirror& mirror()
{
    static LanguageMirror instance;
    return instance;
}

QString storedLanguageOnMainThread()
{
    Platform::UserDefaults& defaults = Platform::UserDefaults::standard();
    // Read before the lock is taken: the lock covers only the copy, and the change handler below
    // takes the same non-recursive mutex.
    const QString raw = defaults.string(kLanguageKey).value_or(QString());
    LanguageMirror& m = mirror();
    std::lock_guard lock(m.mutex);
    m.raw = raw;
    // Connected once, on the first main-thread read. The store is also the context object, so the
    // connection ends with it.
    if (!m.watching) {
        m.watching = true;
        QObject::connect(&defaults, &Platform::UserDefaults::changed, &defaults, [&defaults](const QString& key) {
            if (key != kLanguageKey)
                return;
            const QString value = defaults.string(kLanguageKey).value_or(QString());
            std::lock_guard inner(mirror().mutex);
            mirror().raw = value;
        });
    }
    return raw;
}

QString storedLanguage()
{
    if (Platform::Dispatch::isMainThread())
        return storedLanguageOnMainThread();
    LanguageMirror& m = mirror();
    std::lock_guard lock(m.mutex);
    return m.raw;
}

// Narrow prefixes are tested before broad ones: "zh-CN" has to meet the first test, since the bare
// "zh" test would make it Traditional. "zh-Hant-TW" falls through to that second test, "es-MX"
// gives Spanish and "fr-FR" reaches the English default.
AppLanguage languageForIdentifier(const QString& identifier)
{
    if (identifier.startsWith(QLatin1String("zh-Hans")) || identifier.startsWith(QLatin1String("zh-CN"))
        || identifier.startsWith(QLatin1String("zh-SG")))
        return AppLanguage::simplifiedChinese;
    if (identifier.startsWith(QLatin1String("zh")))
        return AppLanguage::traditionalChinese;
    if (identifier.startsWith(QLatin1String("ja")))
        return AppLanguage::japanese;
    if (identifier.startsWith(QLatin1String("ko")))
        return AppLanguage::korean;
    if (identifier.startsWith(QLatin1String("es")))
        return AppLanguage::spanish;
    return AppLanguage::english;
}

} // namespace

AppLanguage Localization::language()
{
    return AppLanguages::fromRawValue(storedLanguage()).value_or(AppLanguage::system);
}

QStringList Localization::preferredLanguages()
{
    {
        LanguageMirror& m = mirror();
        std::lock_guard lock(m.mutex);
        if (m.preferredOverride)
            return *m.preferredOverride;
    }
    return QLocale::system().uiLanguages();
}

AppLanguage Localization::resolvedLanguage()
{
    const AppLanguage chosen = language();
    if (chosen != AppLanguage::system)
        return chosen;
    // An override holding an empty list differs from no override: it is read here as "en" and
    // gives English.
    const QStringList preferred = preferredLanguages();
    // Only the first entry counts.
    return languageForIdentifier(preferred.isEmpty() ? QStringLiteral("en") : preferred.first());
}

std::shared_ptr<const TranslationTables::Table> Localization::languageBundle(AppLanguage language)
{
    return TranslationTables::languageTable(AppLanguages::localeIdentifier(language));
}

QString Localization::string(const QString& source)
{
    return string(source, resolvedLanguage());
}

QString Localization::string(const QString& source, AppLanguage language)
{
    if (language == AppLanguage::system)
        language = resolvedLanguage();
    if (language == AppLanguage::traditionalChinese)
        return source;
    // The shared pointer keeps the table alive until the found text has been copied out.
    if (const auto table = languageBundle(language)) {
        if (const auto found = table->constFind(source); found != table->constEnd())
            return *found;
    }
    if (language == AppLanguage::simplifiedChinese)
        return simplified(source);
    return TranslationTables::english().value(source, source);
}

QString Localization::staticText(const QString& text)
{
    // The reverse table is built with the two-argument string(), which does not come back here, so
    // the lookup cannot recurse. A text without a reverse row is taken to be a source already.
    return string(LocalizationReverse::source(text).value_or(text));
}

QString Localization::format(const QString& templateSource, const QVariantList& values)
{
    // Resolved once for both the text and the number locale, so a setting changed midway cannot
    // mix two languages in one message.
    const AppLanguage language = resolvedLanguage();
    return formatTemplate(string(templateSource, language), values,
                          QLocale(AppLanguages::localeIdentifier(language)));
}

QString Localization::localizedDate(const QDateTime& date)
{
    const QString identifier = AppLanguages::localeIdentifier(resolvedLanguage());
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale = icu::Locale::forLanguageTag(identifier.toStdString(), status);
    std::unique_ptr<icu::DateFormat> formatter;
    if (U_SUCCESS(status))
        formatter.reset(icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kMedium, locale));
    // Reached when ICU rejects the tag and also when it cannot create a formatter.
    if (!formatter)
        return QLocale(identifier).toString(date, QLocale::ShortFormat);
    icu::UnicodeString text;
    // UDate is a count of milliseconds since 1970 held in a double, so the value needs no scaling.
    formatter->format(static_cast<UDate>(date.toMSecsSinceEpoch()), text);
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QString Localization::simplified(const QString& text)
{
    return simplifiedChinese(text);
}

void Localization::setPreferredLanguagesForTesting(std::optional<QStringList> languages)
{
    LanguageMirror& m = mirror();
    std::lock_guard lock(m.mutex);
    m.preferredOverride = std::move(languages);
}
