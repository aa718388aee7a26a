#include "LocalizationReverse.h"

#include "Localization.h"
#include "TranslationTables.h"

#include <mutex>

namespace {

// Rows of the English table (1-based, in its order) whose source texts the reverse
// table leaves out: the empty text, and texts never shown through a pass that
// translates a finished menu or view again.
constexpr std::pair<int, int> kUncoveredRows[] = {
    {1, 1},     {127, 127}, {139, 139}, {150, 160}, {220, 221}, {253, 253}, {300, 305},
    {309, 345}, {351, 416}, {463, 463}, {480, 503}, {507, 539},
};

bool isCovered(int row)
{
    for (const auto& [first, last] : kUncoveredRows) {
        if (row >= first && row <= last)
            return false;
    }
    return true;
}

// Earlier English spellings of three texts, still recognised on screen in place
// of the English table's own text.
QString reverseEnglishSpelling(const QString& source, const QString& english)
{
    if (source == QLatin1String("CSV / TSV"))
        return QStringLiteral("CSV/TSV");
    if (source == QStringLiteral("檔案總管"))
        return QStringLiteral("File Explorer");
    if (source == QLatin1String("Git"))
        return QStringLiteral("git");
    return english;
}

QHash<QString, QString> build()
{
    static constexpr AppLanguage kOtherLanguages[] = {AppLanguage::spanish, AppLanguage::japanese,
                                                      AppLanguage::korean, AppLanguage::simplifiedChinese};
    QHash<QString, QString> table;
    auto add = [&](const QString& shown, const QString& source) {
        if (shown != source && !table.contains(shown))
            table.insert(shown, source);
    };
    const QList<TranslationTables::Row>& rows = TranslationTables::englishRows();
    for (int index = 0; index < rows.size(); ++index) {
        if (!isCovered(index + 1))
            continue;
        const QString& source = rows[index].first;
        add(reverseEnglishSpelling(source, Localization::string(source, AppLanguage::english)), source);
        for (const AppLanguage language : kOtherLanguages)
            add(Localization::string(source, language), source);
    }
    return table;
}

struct ReverseCache {
    std::mutex mutex;
    QString builtFrom;  // the language-table folder the table was built from
    bool built = false;
    QHash<QString, QString> table;
};

ReverseCache& cache()
{
    static ReverseCache instance;
    return instance;
}

} // namespace

QHash<QString, QString> LocalizationReverse::byValue()
{
    ReverseCache& c = cache();
    const QString folder = TranslationTables::languageResourcesDirectory();
    std::lock_guard lock(c.mutex);
    if (!c.built || c.builtFrom != folder) {
        c.table = build();
        c.builtFrom = folder;
        c.built = true;
    }
    return c.table;
}

std::optional<QString> LocalizationReverse::source(const QString& shownText)
{
    const QHash<QString, QString> table = byValue();
    const auto found = table.constFind(shownText);
    if (found == table.constEnd())
        return std::nullopt;
    return *found;
}
