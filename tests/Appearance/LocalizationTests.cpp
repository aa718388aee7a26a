#include "LocalizationTestSupport.h"

#include <Korvex/Appearance/LocalizationReverse.h>
#include <Korvex/Appearance/TemplateFormat.h>

#include <Platform/Foundation/Dispatch.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <atomic>
#include <future>

namespace {

class LocalizationTest : public ::testing::Test {
protected:
    ScopedLanguageSettings settings;
    QTemporaryDir resources;

    // A language table in the scratch resources folder, which the translation
    // path then reads instead of the shipped tables.
    void writeTable(const QString& identifier, const QJsonObject& rows)
    {
        QDir(resources.path()).mkpath(identifier + ".lproj");
        QFile file(resources.filePath(identifier + ".lproj/Localizable.strings"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(rows).toJson());
    }
    void useScratchTables() { TranslationTables::setResourcesDirectoryForTesting(resources.path()); }
};

TEST_F(LocalizationTest, SystemLanguageFollowsTheFirstPreferredLanguageOnly)
{
    struct Case {
        QStringList preferred;
        AppLanguage expected;
    };
    const Case cases[] = {
        {{"zh-Hant-TW"}, AppLanguage::traditionalChinese},
        {{"zh-HK"}, AppLanguage::traditionalChinese},
        {{"zh-Hans-HK"}, AppLanguage::simplifiedChinese},
        {{"zh-SG"}, AppLanguage::simplifiedChinese},
        {{"zh-CN"}, AppLanguage::simplifiedChinese},
        {{"ja-JP"}, AppLanguage::japanese},
        {{"ko-KR"}, AppLanguage::korean},
        {{"es-419"}, AppLanguage::spanish},
        {{"pt-BR"}, AppLanguage::english},
        {{}, AppLanguage::english},
        {{"en-GB", "zh-Hans"}, AppLanguage::english},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preferred.join(',').toStdString());
        Localization::setPreferredLanguagesForTesting(c.preferred);
        EXPECT_EQ(Localization::language(), AppLanguage::system);
        EXPECT_EQ(Localization::resolvedLanguage(), c.expected);
    }

    Localization::setPreferredLanguagesForTesting(QStringList{"ko-KR"});
    for (const char* raw : {"Japanese", "JAPANESE", "", "klingon"}) {
        settings.setRawLanguage(QString::fromLatin1(raw));
        EXPECT_EQ(Localization::language(), AppLanguage::system) << raw;
        EXPECT_EQ(Localization::resolvedLanguage(), AppLanguage::korean) << raw;
    }
    settings.setLanguage(AppLanguage::spanish);
    EXPECT_EQ(Localization::resolvedLanguage(), AppLanguage::spanish);
    EXPECT_EQ(AppLanguages::localeIdentifier(AppLanguage::system), QStringLiteral("es"));
}

TEST_F(LocalizationTest, LanguageRawValuesAndLocaleIdentifiers)
{
    const QStringList raws{"system", "english", "traditionalChinese", "simplifiedChinese", "japanese", "korean",
                           "spanish"};
    const QStringList identifiers{"", "en", "zh-Hant", "zh-Hans", "ja", "ko", "es"};
    for (size_t i = 0; i < AppLanguages::allCases.size(); ++i) {
        const AppLanguage language = AppLanguages::allCases[i];
        EXPECT_EQ(AppLanguages::rawValue(language), raws[i]);
        EXPECT_EQ(AppLanguages::fromRawValue(raws[i]), language);
        if (language != AppLanguage::system) {
            EXPECT_EQ(AppLanguages::localeIdentifier(language), identifiers[i]);
        }
    }
    EXPECT_FALSE(AppLanguages::fromRawValue("English").has_value());
}

TEST_F(LocalizationTest, TranslationChainPerLanguage)
{
    writeTable("en", {{"儲存", "Store"}, {"清空", ""}});
    writeTable("zh-Hant", {{"儲存", "不該出現"}});
    writeTable("zh-Hans", {{"搜尋", "查找"}});
    useScratchTables();

    struct Case {
        AppLanguage language;
        const char* source;
        const char* expected;
    };
    const Case cases[] = {
        {AppLanguage::traditionalChinese, "儲存", "儲存"},    // no table for the source language
        {AppLanguage::english, "儲存", "Store"},              // the language table wins
        {AppLanguage::english, "清空", ""},                   // an empty translation is a translation
        {AppLanguage::english, "取消", "Cancel"},             // else the English table
        {AppLanguage::english, "沒有這個字串", "沒有這個字串"},  // else the source
        {AppLanguage::japanese, "儲存", "Save"},              // no Japanese table: English
        {AppLanguage::korean, "沒有這個字串", "沒有這個字串"},
        {AppLanguage::simplifiedChinese, "搜尋", "查找"},
        {AppLanguage::simplifiedChinese, "檔案", "文件"},     // conversion, then the phrase table
        {AppLanguage::simplifiedChinese, "搜尋結果", "搜索结果"},
        {AppLanguage::simplifiedChinese, "偏好設定", "首选项"},  // the longer phrase before "设定"
        {AppLanguage::simplifiedChinese, "報告.txt", "报告.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        settings.setLanguage(c.language);
        EXPECT_EQ(Localization::string(QString::fromUtf8(c.source)), QString::fromUtf8(c.expected));
        EXPECT_EQ(Localization::string(QString::fromUtf8(c.source), c.language), QString::fromUtf8(c.expected));
    }
    for (const AppLanguage language : AppLanguages::allCases)
        EXPECT_EQ(Localization::string(QString(), language), QString());
}

TEST_F(LocalizationTest, AMissingTableIsLookedForAgain)
{
    useScratchTables();
    settings.setLanguage(AppLanguage::korean);
    EXPECT_EQ(Localization::languageBundle(AppLanguage::korean), nullptr);
    EXPECT_EQ(Localization::string("儲存"), QStringLiteral("Save"));
    writeTable("ko", {{"儲存", "저장"}});
    EXPECT_NE(Localization::languageBundle(AppLanguage::korean), nullptr);
    EXPECT_EQ(Localization::string("儲存"), QStringLiteral("저장"));
    EXPECT_EQ(Localization::languageBundle(AppLanguage::traditionalChinese), nullptr);

    // A table that does not parse falls through to the fallbacks.
    QDir(resources.path()).mkpath("es.lproj");
    QFile broken(resources.filePath("es.lproj/Localizable.strings"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{\"儲存\": ");
    broken.close();
    EXPECT_EQ(Localization::string("儲存", AppLanguage::spanish), QStringLiteral("Save"));
    EXPECT_EQ(Localization::string("沒有這個字串", AppLanguage::spanish), QStringLiteral("沒有這個字串"));
}

TEST_F(LocalizationTest, StaticTextBringsAShownTranslationBack)
{
    useScratchTables();
    settings.setLanguage(AppLanguage::simplifiedChinese);
    EXPECT_EQ(Localization::staticText("File"), QStringLiteral("文件"));
    EXPECT_EQ(Localization::staticText("檔案"), QStringLiteral("文件"));
    settings.setLanguage(AppLanguage::traditionalChinese);
    EXPECT_EQ(Localization::staticText("Save As…"), QStringLiteral("另存新檔…"));
    EXPECT_EQ(Localization::staticText("Open Files in Tabs"), QStringLiteral("Open Files in Tabs"));
    EXPECT_EQ(Localization::staticText("a file name"), QStringLiteral("a file name"));
}

TEST_F(LocalizationTest, ReverseTableRule)
{
    useScratchTables();  // English rows only: no language tables in the scratch folder
    const QHash<QString, QString> reverse = LocalizationReverse::byValue();
    EXPECT_EQ(reverse.value("File"), QStringLiteral("檔案"));
    // Two sources share an English text: the earlier one wins.
    EXPECT_EQ(reverse.value("No recent files"), QStringLiteral("沒有最近開啟檔案"));
    EXPECT_EQ(reverse.value("Choose a folder to show in the sidebar"), QStringLiteral("選擇要在側邊欄顯示的資料夾"));
    EXPECT_EQ(reverse.value("New Window"), QStringLiteral("新增視窗"));
    // The three English rows spelled differently from the English table.
    EXPECT_EQ(reverse.value("File Explorer"), QStringLiteral("檔案總管"));
    EXPECT_EQ(reverse.value("CSV/TSV"), QStringLiteral("CSV / TSV"));
    EXPECT_EQ(reverse.value("git"), QStringLiteral("Git"));
    // A translation equal to its source, and sources outside the covered rows.
    for (const char* absent : {"English", "Untitled", "", "Open Files in Tabs", "Off", "Hex Viewer", "Compare", "“%@” changed on disk"})
        EXPECT_FALSE(reverse.contains(QString::fromUtf8(absent))) << absent;
    // Simplified Chinese rows come from the conversion when there is no table.
    EXPECT_EQ(reverse.value("文件"), QStringLiteral("檔案"));
    EXPECT_EQ(LocalizationReverse::source("Save"), QStringLiteral("儲存"));
    EXPECT_EQ(reverse.value("Line %d, Column %d"), QStringLiteral("行 %d，欄 %d"));
}

TEST_F(LocalizationTest, ShippedReverseTableMapsEveryRowToASourceWithThatTranslation)
{
    const QHash<QString, QString> reverse = LocalizationReverse::byValue();
    ASSERT_GT(reverse.size(), 1500);
    const std::pair<const char*, const char*> samples[] = {
        {"File", "檔案"},       {"ファイル", "檔案"},       {"파일", "檔案"},         {"Archivo", "檔案"},
        {"文件", "檔案"},       {"No recent files", "沒有最近開啟檔案"},             {"File Explorer", "檔案總管"},
        {"Guardar", "儲存"},    {"設定…", "偏好設定…"},     {"줄 %d, 열 %d", "行 %d，欄 %d"},
    };
    for (const auto& [shown, source] : samples)
        EXPECT_EQ(reverse.value(QString::fromUtf8(shown)), QString::fromUtf8(source)) << shown;
    // The English table's own text for "檔案總管", and texts of sources left uncovered.
    for (const char* absent : {"Explorer", "ファイルをタブで開く", "Abrir archivos en pestañas", "Hex Viewer"})
        EXPECT_FALSE(reverse.contains(QString::fromUtf8(absent))) << absent;
    static constexpr AppLanguage kLanguages[] = {AppLanguage::english, AppLanguage::spanish, AppLanguage::japanese,
                                                 AppLanguage::korean, AppLanguage::simplifiedChinese};
    const QStringList englishSpellings{"File Explorer", "CSV/TSV", "git"};
    for (auto it = reverse.cbegin(); it != reverse.cend(); ++it) {
        EXPECT_NE(it.key(), it.value());
        bool translatesBack = englishSpellings.contains(it.key());
        for (const AppLanguage language : kLanguages)
            translatesBack = translatesBack || Localization::string(it.value(), language) == it.key();
        EXPECT_TRUE(translatesBack) << it.key().toStdString() << " → " << it.value().toStdString();
    }
}

TEST_F(LocalizationTest, EnglishTableRowsAndOrder)
{
    const auto& rows = TranslationTables::englishRows();
    ASSERT_EQ(rows.size(), 639);
    EXPECT_EQ(TranslationTables::english().size(), 639);
    EXPECT_EQ(rows[0], TranslationTables::Row("", ""));
    EXPECT_EQ(rows[135], TranslationTables::Row("行 %d，欄 %d", "Line %d, Column %d"));
    EXPECT_EQ(rows[136], TranslationTables::Row("   ·   已選 %d 字元", "   ·   %d selected"));
    EXPECT_EQ(rows[232].second, QStringLiteral("Explorer"));
    EXPECT_EQ(rows[416].first, QStringLiteral("輸入新的名稱："));
    EXPECT_EQ(rows[538].first, QStringLiteral("找不到可以開啟「%@」的應用程式。"));
}

QStringList placeholders(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(R"(%(?:\.\d+)?[@df]|%%|%l*d)"));
    QStringList found;
    for (auto it = pattern.globalMatch(text); it.hasNext();)
        found.append(it.next().captured());
    return found;
}

TEST_F(LocalizationTest, EveryShippedTableHasEverySourceRowWithItsPlaceholdersInOrder)
{
    const auto& rows = TranslationTables::englishRows();
    auto checkRow = [](const QString& source, const QString& translation) {
        EXPECT_EQ(placeholders(translation), placeholders(source)) << source.toStdString();
        EXPECT_EQ(translation.startsWith(' '), source.startsWith(' ')) << source.toStdString();
    };
    for (const auto& [source, english] : rows)
        checkRow(source, english);

    int tables = 0;
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::simplifiedChinese, AppLanguage::japanese,
                                       AppLanguage::korean, AppLanguage::spanish}) {
        const auto table = Localization::languageBundle(language);
        if (!table)
            continue;
        ++tables;
        SCOPED_TRACE(AppLanguages::rawValue(language).toStdString());
        EXPECT_EQ(table->size(), rows.size());  // no row of a source the program does not have
        for (const auto& [source, english] : rows) {
            const auto found = table->constFind(source);
            if (found == table->constEnd()) {
                ADD_FAILURE() << "missing row " << source.toStdString();
                continue;
            }
            checkRow(source, *found);
            if (!source.isEmpty()) {
                EXPECT_FALSE(found->isEmpty()) << source.toStdString();
            }
        }
    }
    EXPECT_EQ(tables, 4);  // Simplified Chinese, Japanese, Korean and Spanish ship; English is the built-in table
}

TEST_F(LocalizationTest, BackgroundThreadsSeeTheChosenLanguage)
{
    settings.setLanguage(AppLanguage::english);
    Localization::string("儲存");  // the main thread reads the setting
    settings.setLanguage(AppLanguage::japanese);
    settings.setLanguage(AppLanguage::english);
    std::atomic<int> right{0};
    Platform::Dispatch::concurrentPerform(64, [&](size_t) {
        if (Localization::string("儲存") == QLatin1String("Save") && Localization::format("第 %d 行", {7}) == "Line 7")
            ++right;
    });
    EXPECT_EQ(right.load(), 64);

    // A change on the main thread reaches the background without another main-thread read.
    settings.setLanguage(AppLanguage::traditionalChinese);
    auto background = std::async(std::launch::async, [] { return Localization::string("儲存"); });
    EXPECT_EQ(background.get(), QStringLiteral("儲存"));
}

TEST(TemplateFormat, SpecifiersInOrder)
{
    struct Case {
        const char* format;
        QVariantList values;
        const char* locale;
        const char* expected;
    };
    const Case cases[] = {
        {"行 %d，欄 %d", {3, 14}, "zh-Hant", "行 3，欄 14"},
        {"下載中 %d%%", {42}, "en", "下載中 42%"},
        {"「%@」是 %.1f MB", {"a.txt", 12.34}, "en", "「a.txt」是 12.3 MB"},
        {"%.1f MB", {1.25}, "es", "1,2 MB"},
        {"%.0f MB", {262.5}, "en", "262 MB"},
        {"%.0f MB", {1234567.0}, "en", "1234567 MB"},
        {"%ld / %lld / %u", {5, -6, 7}, "en", "5 / -6 / 7"},
        {"%@ and %@", {"one"}, "en", "one and "},
        {"100% sure, %x, %", {}, "en", "100% sure, %x, %"},
        {"%f", {0.5}, "en", "0.500000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(formatTemplate(QString::fromUtf8(c.format), c.values, QLocale(QString::fromLatin1(c.locale))),
                  QString::fromUtf8(c.expected));
    }
}

TEST_F(LocalizationTest, FormatAndDatesFollowTheLanguage)
{
    settings.setLanguage(AppLanguage::english);
    EXPECT_EQ(Localization::format("行 %d，欄 %d", {3, 4}), QStringLiteral("Line 3, Column 4"));
    EXPECT_EQ(Localization::format("「%@」是 %.1f MB", {"a", 2.25}), QStringLiteral("\"a\" is 2.2 MB"));
    const QDateTime date(QDate(2024, 1, 5), QTime(15, 4, 5));
    EXPECT_TRUE(Localization::localizedDate(date).startsWith("Jan 5, 2024")) << Localization::localizedDate(date).toStdString();
    settings.setLanguage(AppLanguage::japanese);
    EXPECT_TRUE(Localization::localizedDate(date).startsWith("2024/01/05")) << Localization::localizedDate(date).toStdString();
    settings.setLanguage(AppLanguage::traditionalChinese);
    EXPECT_TRUE(Localization::localizedDate(date).startsWith("2024年1月5日")) << Localization::localizedDate(date).toStdString();
}

} // namespace
