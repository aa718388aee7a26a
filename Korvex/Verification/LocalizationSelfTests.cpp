// Self-tests of the interface translation: the translated main menu and its
// wiring, a translated view tree, and the language tables with their formats,
// reverse mapping and dates. Each puts the stored interface language back.
#include "RunnerOutput.h"
#include "SavedDefaults.h"
#include "SelfTestRunner.h"

#include <Korvex/App/AppDelegate.h>
#include <Korvex/App/MainMenu.h>
#include <Korvex/Appearance/AppLanguage.h>
#include <Korvex/Appearance/Localization.h>
#include <Korvex/Highlighting/GrammarCatalog.h>

#include <Platform/Foundation/UserDefaults.h>

#include <QAction>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>

#include <algorithm>

namespace {

// The tests write the language under this key and hand the same key to SavedDefaults; if the two
// differed, the value put back would not be the one that was changed.
const QString languageKey = QStringLiteral("AppLanguage");

// Changes the stored value and nothing else: the checks that follow rely on the next lookup using
// the language just stored.
void storeLanguage(AppLanguage language)
{
    Platform::UserDefaults::standard().setString(languageKey, AppLanguages::rawValue(language));
}

// Titles that still hold a CJK character, in menu order, an item's title before
// those of its submenu.
void walk(const QList<QAction*>& items, QStringList& untranslated)
{
    // Depth first, with one list passed down by reference, so the titles of all levels end up
    // together.
    for (const QAction* item : items) {
        if (SelfTestRunner::containsCJK(item->text()))
            untranslated.append(item->text());
        // A plain item has no menu, which ends the recursion there.
        if (const QMenu* submenu = item->menu())
            walk(submenu->actions(), untranslated);
    }
}

// Whether an item of the tree is titled exactly `title`.
bool menuContains(const QString& title, const QList<QAction*>& items)
{
    // The comparison is exact, so "Find in Files" would not match "Find in Files…".
    for (const QAction* item : items) {
        if (item->text() == title)
            return true;
        // A submenu without the title must not end the search, since a later sibling may still
        // hold it; therefore only a hit returns here.
        if (const QMenu* submenu = item->menu(); submenu && menuContains(title, submenu->actions()))
            return true;
    }
    return false;
}

} // namespace

// Works through three languages in turn. English comes first and stays stored while the menu is
// built, translated and searched, because those checks look for English titles; the two Chinese
// variants follow and need no menu.
void SelfTestRunner::testLocalization()
{
    // Has to be created before the first storeLanguage(), or it would keep the test's language
    // instead of the user's.
    const SavedDefaults saved({languageKey});
    storeLanguage(AppLanguage::english);
    check(Localization::string(QStringLiteral("檔案")) == QLatin1String("File"),
          QStringLiteral("Localization translates menus"));
    // The lookup returns the format with its placeholders unfilled; both %d have to survive the
    // translation.
    check(Localization::string(QStringLiteral("行 %d，欄 %d")) == QLatin1String("Line %d, Column %d"),
          QStringLiteral("Localization translates status format"));

    // Declared before the menu, so it is destroyed after the menu that was made with its address.
    AppDelegate delegate;
    const std::unique_ptr<QMenuBar> menu = makeMainMenu(&delegate);
    MainMenu::localize(menu.get());
    const QList<QAction*> items = menu->actions();
    QStringList untranslated;
    // Collecting the titles instead of stopping at the first lets a failure name each one that was
    // left over.
    walk(items, untranslated);
    check(untranslated.isEmpty(), QStringLiteral("All menu titles have English translations"),
          [&] { return untranslated.join(QStringLiteral(", ")); });

    // The titles are read as UTF-8 because some end in "…", which takes three bytes; read as
    // Latin-1 it would become three characters and match nothing.
    const auto has = [&items](const char* title) { return menuContains(QString::fromUtf8(title), items); };
    const auto hasAll = [&has](std::initializer_list<const char*> titles) {
        return std::all_of(titles.begin(), titles.end(), has);
    };
    // Store builds hide the language server's menu; this build is never one, so it shows it.
    RunnerOutput::line(QStringLiteral("SKIP External language service menus are hidden in App Store builds "
                                      "(no store build on Linux: Tools shows the language server's commands)"));
    check(!has("Git"), QStringLiteral("Git menu is hidden in App Store builds"));
    // The title depends on whether packs are bundled, so the expected one is chosen the same way.
    check(has(GrammarCatalog::shared().hasBundledPacks() ? "Grammar Packs…" : "Grammar Download Status…"),
          QStringLiteral("Grammar pack status menu is wired"));
    check(has("Document Outline…"), QStringLiteral("Document outline menu is wired"));
    check(has("Diagnostics…"), QStringLiteral("Diagnostics menu is wired"));
    check(hasAll({"Markdown Preview", "Markdown Preview Only", "Markdown WYSIWYG"}),
          QStringLiteral("Markdown preview modes are wired"));
    check(hasAll({"Bold", "Italic", "Link", "Table"}), QStringLiteral("Markdown quick-edit menu is wired"));
    // One row for each check: the English title to look for and the name to report it under, so a
    // missing item is reported by itself.
    const struct {
        const char* title;
        const char* name;
    } wired[] = {
        {"Find Using Selection", "Find Using Selection menu is wired"},
        {"List All Results…", "Find All menu is wired"},
        {"Find in Files…", "Find in Files menu is wired"},
        {"Find in Open Tabs…", "Find in Open Tabs menu is wired"},
        {"Search Folder Names…", "Search Folder Names menu is wired"},
        {"Replace in Files…", "Replace in Files menu is wired"},
        {"Undo Last Replace in Files", "Undo replace-in-files menu is wired"},
    };
    for (const auto& row : wired)
        check(has(row.title), QString::fromLatin1(row.name));

    storeLanguage(AppLanguage::simplifiedChinese);
    check(Localization::string(QStringLiteral("檔案")) == QStringLiteral("文件"),
          QStringLiteral("Simplified Chinese translates file/menu terms"));
    check(Localization::string(QStringLiteral("搜尋")) == QStringLiteral("搜索"),
          QStringLiteral("Simplified Chinese translates search terms"));
    // staticText() is given a shown text and not a key: "File" has to lead back to the key 檔案
    // before the Simplified Chinese 文件 can be found.
    check(Localization::staticText(QStringLiteral("File")) == QStringLiteral("文件"),
          QStringLiteral("Language switching maps English UI text back to Simplified Chinese"));
    // The keys are themselves the Traditional Chinese texts, so here the lookup has to return its
    // argument.
    storeLanguage(AppLanguage::traditionalChinese);
    check(Localization::string(QStringLiteral("檔案")) == QStringLiteral("檔案"),
          QStringLiteral("Traditional Chinese remains the default key text"));
}

// Puts the same kind of key text into three widgets: the label and the button have to be
// translated, the input field has to keep it.
void SelfTestRunner::testViewLocalization()
{
    const SavedDefaults saved({languageKey});
    storeLanguage(AppLanguage::english);

    QLabel label(QStringLiteral("儲存"));
    // Through a QWidget pointer the static type says nothing of the label, so its kind has to be
    // found at run time.
    Localization::localize(static_cast<QWidget*>(&label));
    check(label.text() == QLatin1String("Save"), QStringLiteral("Static labels are localized"));

    QPushButton button(QStringLiteral("關閉"));
    Localization::localize(static_cast<QWidget*>(&button));
    check(button.text() == QLatin1String("Close"), QStringLiteral("Button titles are localized"));

    // The text is the one the label had, which shows that the kind of widget decides and not
    // whether a translation exists.
    QLineEdit field(QStringLiteral("儲存"));
    Localization::localize(static_cast<QWidget*>(&field));
    check(field.text() == QStringLiteral("儲存"), QStringLiteral("Editable field contents are left alone"));
}

void SelfTestRunner::testMultiLanguage()
{
    const SavedDefaults saved({languageKey});
    // Adding or removing a language means changing this number too.
    check(AppLanguages::allCases.size() == 7, QStringLiteral("Seven interface languages are available"));

    // Each row holds the translation expected for the same key, 檔案, so a table that is not loaded
    // shows as a different text.
    const struct {
        AppLanguage language;
        const char* file;
        const char* name;
    } catalogs[] = {
        {AppLanguage::japanese, "ファイル", "Japanese string catalog is loaded"},
        {AppLanguage::korean, "파일", "Korean string catalog is loaded"},
        {AppLanguage::spanish, "Archivo", "Spanish string catalog is loaded"},
    };
    for (const auto& row : catalogs) {
        storeLanguage(row.language);
        check(Localization::string(QStringLiteral("檔案")) == QString::fromUtf8(row.file), QString::fromLatin1(row.name));
    }

    // Spanish stays stored for the rest of the method; the plural, reverse mapping and date checks
    // run with it.
    storeLanguage(AppLanguage::spanish);
    // The spaces and the middle dot belong to the key, so they have to stay exactly as they are.
    const QString cursors = QStringLiteral("   \u00B7   %d 個游標");
    const QString singular = Localization::format(cursors, {1});
    const QString plural = Localization::format(cursors, {3});
    check(singular.contains(QLatin1String("cursor")) && plural.contains(QLatin1String("cursores")),
          QStringLiteral("Plural rules use singular and plural forms"),
          [&] { return QStringLiteral("singular=%1 plural=%2").arg(singular, plural); });
    // The count is the second argument here: the 2 has to select the plural although a text comes
    // before it.
    const QString results = Localization::format(QStringLiteral("「%@」共 %d 筆結果"), {QStringLiteral("demo"), 2});
    check(results.contains(QLatin1String("resultados")) && results.contains(QLatin1String("demo")),
          QStringLiteral("Plural rules work with multiple format arguments"), [&] { return results; });
    // The text is Japanese while Spanish is stored, so the way back to the key cannot go through
    // the current language's table alone: ファイル leads to 檔案 and that to Archivo.
    check(Localization::staticText(QStringLiteral("ファイル")) == QLatin1String("Archivo"),
          QStringLiteral("Language switching maps translated text back to a key"));

    // Second 0 in UTC falls on 1 January 1970, which gives a known year to look for.
    const QString date = Localization::localizedDate(QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
    // A locale with Arabic-Indic digits writes the year without the characters "1970", so one of
    // those digits is accepted as well.
    static const QRegularExpression arabicIndicDigit(QStringLiteral("[\u0660-\u0669]"));
    check(date.contains(QLatin1String("1970")) || date.contains(arabicIndicDigit),
          QStringLiteral("Dates use the selected locale"), [&] { return date; });
}
