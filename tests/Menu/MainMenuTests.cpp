/*
 * Runs against the real menu bar, as the window shows it, and checks titles, translations, key
 * bindings, choice lists, enabled state and images. The tests take the installed bar or build
 * another with makeMainMenu, then walk its actions and read the dynamic properties "selector",
 * "keyEquivalent" and "symbolName" stored on them. The delegate is shared state: building a bar
 * gives it new recent, macro and theme submenus, so its pointers belong to the bar built last. A
 * test that needs a certain language therefore sets it before it builds or localizes, and reads
 * the installed bar before it builds another one.
 */
#include "MenuTestSupport.h"

#include <Platform/Text/TextView.h>

#include <QKeyEvent>

#include <Korvex/App/DocumentWindow.h>
#include <Korvex/App/MenuSymbolImages.h>
#include <Korvex/Appearance/Localization.h>
#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Documents/TextEncoding.h>

#include <QHash>
#include <QMainWindow>

namespace {

// Titles in menu order, the theme, recent and macro lists of the delegate (the
// latest built) left out: their fill operations have their own rules. The key
// hint of a shared key is not part of a title.
QStringList titlesOf(QMenuBar* bar, const AppDelegate& delegate)
{
    // The walk lists a heading before its children, depth first. Two bars built from the same
    // table therefore give lists that can be compared index by index.
    QStringList titles;
    // These menus are recognized by pointer, not by title, so the result is right only while the
    // delegate still points into the bar being walked. Their headings are listed; only their
    // contents are skipped.
    const QList<const QMenu*> filledElsewhere{delegate.mainRecentMenu(), delegate.savedMacroMenu(), delegate.editorThemeMenu()};
    const std::function<void(const QList<QAction*>&)> walk = [&](const QList<QAction*>& items) {
        for (QAction* item : items) {
            if (item->isSeparator())
                continue;
            // Keeps what stands before the first tab: "偏好設定…\tCtrl+," gives "偏好設定…", and a text
            // without a tab is kept whole.
            titles.append(item->text().section(QLatin1Char('\t'), 0, 0));
            if (QMenu* submenu = item->menu(); submenu && !filledElsewhere.contains(submenu))
                walk(submenu->actions());
        }
    };
    walk(bar->actions());
    return titles;
}

bool hasHanCharacters(const QString& text)
{
    // The range starts at the CJK punctuation block, so a leftover "、" or "。" counts as well as an
    // ideograph. The ellipsis "…" is U+2026, below the range, and may stay in an English or
    // Spanish title.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x3000 && c.unicode() <= 0x9FFF; });
}

using MainMenuTest = MenuTest;

TEST_F(MainMenuTest, EveryTitleIsTranslatedInAllSevenLanguages)
{
    // Read before the loop builds other bars, because each build moves the delegate's three
    // submenus and their contents would then slip into this list. The titles are also the lookup
    // keys for the translations below.
    const QStringList sources = titlesOf(MainMenu::installed(), *delegate);
    ASSERT_GT(sources.size(), 150);  // fixed items, submenu headings and encodings
    for (const AppLanguage language : AppLanguages::allCases) {
        SCOPED_TRACE(AppLanguages::rawValue(language).toStdString());
        setLanguage(language);
        // The bar is built after the language is set and lives for one pass of the loop, so its
        // titles are collected before the next language starts.
        const std::unique_ptr<QMenuBar> bar = makeMainMenu(delegate.get());
        MainMenu::localize(bar.get());
        const QStringList shown = titlesOf(bar.get(), *delegate);
        // Stops the test when the lengths differ, since the loop below uses one index for both
        // lists and would read past the end of the shorter one.
        ASSERT_EQ(shown.size(), sources.size());
        for (qsizetype index = 0; index < sources.size(); ++index) {
            EXPECT_EQ(shown[index], Localization::string(sources[index], language)) << sources[index].toStdString();
            // A title left in Chinese in a Latin-script language is a missing translation.
            if (language == AppLanguage::english || language == AppLanguage::spanish) {
                EXPECT_FALSE(hasHanCharacters(shown[index])) << shown[index].toStdString();
            }
            // The source titles are themselves traditional Chinese, so in this language the
            // translation has to return its key unchanged.
            if (language == AppLanguage::traditionalChinese) {
                EXPECT_EQ(shown[index], sources[index]);
            }
        }
    }
}

TEST_F(MainMenuTest, TheCsvSubmenuIsCreatedUntranslated)
{
    setLanguage(AppLanguage::english);
    // No localize call follows here, so the translated child title expected at the end has to come
    // from makeMainMenu itself.
    const std::unique_ptr<QMenuBar> bar = makeMainMenu(delegate.get());
    QAction* heading = nullptr;
    // The submenu is found by the selector of its first item, because its title is what the test
    // checks. The call value(0) gives null for an empty submenu, which is then passed over instead
    // of being read out of range.
    forEachItem(bar->actions(), [&](QAction* item) {
        if (item->menu() && item->menu()->actions().value(0)
            && item->menu()->actions().value(0)->property("selector") == QStringLiteral("menuAlignDelimitedColumns:"))
            heading = item;
    });
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text(), QStringLiteral("CSV / TSV"));
    EXPECT_EQ(heading->menu()->title(), QStringLiteral("CSV / TSV"));
    // Its items are translated like every other.
    EXPECT_EQ(heading->menu()->actions().at(0)->text(), Localization::string(QStringLiteral("對齊欄位")));
}

TEST_F(MainMenuTest, KeyEquivalentsOfTheMenuTable)
{
    // Command → Ctrl, Option → Alt; the keys that used Control (Super here) and
    // those two items shared have keys of their own.
    const QHash<QString, QString> expected{
        {"Korvex>偏好設定…", "Ctrl+,"}, {"Korvex>結束 Korvex", "Ctrl+Q"},
        {"檔案>新增視窗", "Ctrl+N"}, {"檔案>新增分頁", "Ctrl+T"}, {"檔案>開啟…", "Ctrl+O"},
        {"檔案>開啟資料夾…", "Ctrl+Shift+O"}, {"檔案>以 Hex 開啟…", "Ctrl+Shift+H"},
        {"檔案>比對檔案…", "Ctrl+Alt+C"}, {"檔案>與目前分頁比對…", "Ctrl+Shift+C"},
        {"檔案>關閉分頁", "Ctrl+W"}, {"檔案>重新開啟關閉的分頁", "Ctrl+Shift+T"},
        {"檔案>關閉視窗", "Ctrl+Shift+W"}, {"檔案>關閉全部", "Ctrl+Alt+W"}, {"檔案>儲存", "Ctrl+S"},
        {"檔案>另存新檔…", "Ctrl+Shift+S"}, {"檔案>列印 Markdown 預覽…", "Ctrl+Alt+Shift+R"},
        {"檔案>全部儲存", "Ctrl+Alt+S"}, {"檔案>列印…", "Ctrl+P"}, {"檔案>結束 Korvex", "Ctrl+Q"},
        {"編輯>復原", "Ctrl+Z"}, {"編輯>重做", "Ctrl+Shift+Z"}, {"編輯>剪下", "Ctrl+X"},
        {"編輯>複製", "Ctrl+C"}, {"編輯>貼上", "Ctrl+V"}, {"編輯>全選", "Ctrl+A"},
        {"行操作>複製目前行", "Ctrl+D"}, {"行操作>刪除目前行", "Ctrl+Shift+K"},
        {"行操作>上移一行", "Ctrl+Alt+Up"}, {"行操作>下移一行", "Ctrl+Alt+Down"},
        {"行操作>增加縮排", "Ctrl+]"}, {"行操作>減少縮排", "Ctrl+["},
        {"行操作>新增上方游標", "Ctrl+Shift+Up"}, {"行操作>新增下方游標", "Ctrl+Shift+Down"},
        {"行操作>取消多重游標", "Shift+Esc"}, {"行操作>折疊目前區塊", "Ctrl+Alt+["},
        {"行操作>展開全部折疊", "Ctrl+Alt+]"},
        {"搜尋>尋找…", "Ctrl+F"}, {"搜尋>取代…", "Ctrl+Alt+F"}, {"搜尋>找下一個", "Ctrl+G"},
        {"搜尋>找上一個", "Ctrl+Shift+G"}, {"搜尋>使用選取內容尋找", "Ctrl+E"}, {"搜尋>前往行…", "Ctrl+L"},
        {"搜尋>前往符號…", "Ctrl+R"}, {"搜尋>命令面板…", "Ctrl+Shift+P"},
        {"搜尋>在檔案中尋找…", "Ctrl+Shift+F"}, {"搜尋>在檔案中取代…", "Ctrl+Alt+Shift+F"},
        {"書籤>切換書籤", "Ctrl+F2"},
        {"檢視>分割編輯器", "Ctrl+Alt+\\"}, {"檢視>Markdown 預覽", "Ctrl+Alt+P"},
        {"檢視>Markdown 純預覽", "Ctrl+Alt+Shift+P"}, {"檢視>顯示側邊欄", "Ctrl+Alt+0"},
        {"檢視>在側邊欄顯示目前檔案", "Ctrl+Shift+E"}, {"檢視>搜尋側邊欄…", "Ctrl+Alt+Shift+E"},
        {"檢視>放大", "Ctrl+="}, {"檢視>縮小", "Ctrl+-"}, {"檢視>重設縮放", "Ctrl+0"},
        {"檢視>最上層顯示", "Ctrl+Alt+Shift+T"},
        {"Markdown>粗體", "Ctrl+B"}, {"Markdown>斜體", "Ctrl+I"}, {"Markdown>連結", "Ctrl+K"},
        {"Markdown>標題", "Ctrl+1"}, {"Markdown>清單", "Ctrl+Shift+L"},
        {"工具>偏好設定…", "Ctrl+,"}, {"工具>文件大綱…", "Ctrl+Alt+O"}, {"工具>診斷…", "Ctrl+Alt+E"},
        {"巨集>開始／停止錄製巨集", "Ctrl+Alt+M"}, {"巨集>播放巨集", "Ctrl+Shift+M"},
        {"視窗>最小化", "Ctrl+M"}, {"視窗>下一個分頁", "Ctrl+Tab"}, {"視窗>上一個分頁", "Ctrl+Shift+Tab"},
        {"視窗>分頁向左移", "Ctrl+Shift+PgUp"}, {"視窗>分頁向右移", "Ctrl+Shift+PgDown"},
    };
    // Keys have the form "menu>item" with the title of the innermost menu. An item in a nested
    // submenu is listed under that submenu, as in "行操作>複製目前行", without the top menu's name.
    QHash<QString, QKeySequence> found;
    const std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        for (QAction* item : menu->actions()) {
            // A heading is only descended into. For the other items the property is read instead
            // of shortcut(), because an item that shares its key has an empty shortcut: "結束
            // Korvex" has to turn up under both "Korvex" and "檔案".
            if (item->menu())
                walk(item->menu());
            else if (item->property("keyEquivalent").isValid())
                found.insert(menu->title() + '>' + item->text().section('\t', 0, 0),
                             item->property("keyEquivalent").value<QKeySequence>());
        }
    };
    for (QAction* menu : MainMenu::installed()->actions())
        walk(menu->menu());
    // The equal size catches a key that was added to the menus but not to the table above; the
    // loop catches missing and changed ones.
    EXPECT_EQ(found.size(), expected.size());
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        // Without this stop, value() would return an empty sequence for a missing item and the
        // next check would report a wrong key instead.
        ASSERT_TRUE(found.contains(it.key())) << it.key().toStdString();
        EXPECT_EQ(found.value(it.key()), QKeySequence(it.value())) << it.key().toStdString();
    }
}

TEST_F(MainMenuTest, EachKeySequenceHasOneOwnerAndTheOtherItemShowsIt)
{
    // Splits the items with a key in two: those that bind it through shortcut(), and those that
    // carry it only as a property and show it as text.
    QHash<QKeySequence, QAction*> owners;
    QList<QAction*> sharing;
    forEachItem(MainMenu::installed()->actions(), [&](QAction* item) {
        if (!item->shortcut().isEmpty()) {
            // Qt treats a sequence bound to two enabled actions as ambiguous and triggers neither,
            // so a second binding would make the key useless for both.
            EXPECT_FALSE(owners.contains(item->shortcut())) << item->text().toStdString();
            owners.insert(item->shortcut(), item);
        } else if (item->property("keyEquivalent").isValid()) {
            sharing.append(item);
        }
    });
    // Only a command listed in two menus shares its key: the first in menu order
    // binds it, as a menu bar searching its items would find it.
    const QList<std::pair<QString, QString>> shared{{"Ctrl+,", "偏好設定…"}, {"Ctrl+Q", "結束 Korvex"}};
    ASSERT_EQ(sharing.size(), shared.size());
    for (const auto& [keys, ownerTitle] : shared) {
        QAction* owner = owners.value(QKeySequence(keys));
        ASSERT_NE(owner, nullptr) << keys.toStdString();
        // The whole text is compared, so the owner must not carry a tab and key hint of its own;
        // its key comes from the bound shortcut.
        EXPECT_EQ(owner->text(), ownerTitle);
    }
    for (QAction* item : sharing) {
        const QKeySequence keys = item->property("keyEquivalent").value<QKeySequence>();
        EXPECT_TRUE(owners.contains(keys)) << item->text().toStdString();
        // QMenu draws the part after a tab in the shortcut column. The second item thus looks
        // bound although its shortcut is empty, for example "結束 Korvex" followed by a tab and
        // Ctrl+Q.
        EXPECT_TRUE(item->text().endsWith('\t' + keys.toString(QKeySequence::NativeText))) << item->text().toStdString();
    }
    // The shown key survives a translation.
    setLanguage(AppLanguage::english);
    // Localizing changes the installed actions in place, so the pointers gathered in the sharing
    // list can be used again to look at the new texts.
    MainMenu::localize(MainMenu::installed());
    for (QAction* item : sharing) {
        const QKeySequence keys = item->property("keyEquivalent").value<QKeySequence>();
        EXPECT_TRUE(item->text().endsWith('\t' + keys.toString(QKeySequence::NativeText))) << item->text().toStdString();
        // Checks the other half of the text: the title before the tab has to be replaced, or a
        // localize call that did nothing would pass.
        EXPECT_FALSE(item->text().startsWith(QString::fromUtf8("偏好設定")) || item->text().startsWith(QString::fromUtf8("結束")))
            << item->text().toStdString();
    }
}

TEST_F(MainMenuTest, TheInstalledMenusReserveTheirKeysFromTheTextView)
{
    // Ctrl+D is "duplicate line", never the text view's forward delete.
    const struct {
        // Ctrl+Shift+Tab is listed with both Key_Tab and Key_Backtab, since Qt usually reports Tab
        // with Shift as Key_Backtab. Both forms have to be recognized as the menu's key for the
        // previous tab.
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool reserved;
    } cases[] = {
        {Qt::Key_D, Qt::ControlModifier, true},
        {Qt::Key_E, Qt::ControlModifier, true},
        {Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, true},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, true},
        {Qt::Key_Delete, Qt::NoModifier, false},
        {Qt::Key_D, Qt::NoModifier, false},
    };
    for (const auto& c : cases) {
        // The event is only handed to the query and not sent to a widget, so the test needs no
        // focus and triggers no command.
        const QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
        EXPECT_EQ(Platform::TextView::isReservedByMenus(&press), c.reserved) << c.key << ' ' << c.modifiers.toInt();
    }
}

TEST_F(MainMenuTest, AboutQuitAndPreferencesAppearTwice)
{
    for (const QString& selector : {QStringLiteral("showAbout:"), QStringLiteral("terminate:"), QStringLiteral("openPreferences:")}) {
        int copies = 0;
        forEachItem(MainMenu::installed()->actions(), [&](QAction* item) {
            // The comparison adds 1 for a match and 0 otherwise. Separators and headings without
            // the property give an empty string and do not count.
            copies += item->property("selector").toString() == selector;
        });
        EXPECT_EQ(copies, 2) << selector.toStdString();
    }
}

TEST_F(MainMenuTest, EncodingAndLineEndingListsCarryTheirChoice)
{
    // Index 1 is the "檔案" menu, right after the application menu.
    QMenu* file = topMenu(MainMenu::installed(), 1);
    // Looks only at the direct children of the file menu and compares the full text. It returns
    // null when nothing matches, so callers assert before they use the result.
    const auto submenu = [file](const QString& title) -> QMenu* {
        for (QAction* item : file->actions()) {
            if (item->menu() && item->text() == title)
                return item->menu();
        }
        return nullptr;
    };
    const std::vector<TextEncoding>& encodings = TextEncoding::all();
    for (const auto& [title, selector] : {std::pair{QStringLiteral("編碼"), QStringLiteral("menuSetEncoding:")},
                                          std::pair{QStringLiteral("以編碼重新載入"), QStringLiteral("menuReloadWithEncoding:")}}) {
        QMenu* menu = submenu(title);
        ASSERT_NE(menu, nullptr);
        // The sizes must agree before the loop, which uses the position in the menu as an index
        // into the encodings.
        ASSERT_EQ(menu->actions().size(), qsizetype(encodings.size()));
        for (qsizetype index = 0; index < menu->actions().size(); ++index) {
            QAction* item = menu->actions().at(index);
            EXPECT_EQ(item->text(), encodings[size_t(index)].menuTitle());
            // The item's data is the position of its encoding in TextEncoding::all(), so the menu
            // has to keep that list's order: the third item carries 2.
            EXPECT_EQ(item->data().toInt(), index);
            EXPECT_EQ(item->property("selector").toString(), selector);
            EXPECT_TRUE(item->shortcut().isEmpty());
        }
    }
    QMenu* endings = submenu(QStringLiteral("行尾字元"));
    ASSERT_NE(endings, nullptr);
    // The shown title and the stored value differ in case: the item titled "CRLF" carries the
    // string "crlf" as its data.
    QStringList titles, values;
    for (QAction* item : endings->actions()) {
        titles.append(item->text());
        values.append(item->data().toString());
    }
    EXPECT_EQ(titles, (QStringList{"LF", "CRLF", "CR"}));
    EXPECT_EQ(values, (QStringList{"lf", "crlf", "cr"}));
}

TEST_F(MainMenuTest, RebuildingLeavesTheDelegateWithTheNewestSubmenusAndWindowsShowIt)
{
    QMainWindow window;
    MainMenu::attach(&window);
    const QMenuBar* first = MainMenu::installed();
    // Action lists compare by pointer, so this demands that the window shows the very same actions
    // as the installed bar, not equal-looking copies.
    EXPECT_EQ(window.menuBar()->actions(), first->actions());

    setLanguage(AppLanguage::english);
    MainMenu::rebuild(delegate.get());
    QMenuBar* second = MainMenu::installed();
    ASSERT_NE(second, nullptr);
    // The window is not attached a second time; a rebuild has to reach the windows attached
    // earlier and replace their actions.
    EXPECT_EQ(window.menuBar()->actions(), second->actions());
    EXPECT_EQ(window.menuBar()->actions().at(1)->text(), Localization::string(QStringLiteral("檔案")));

    // A null menu counts as not found. Otherwise an unset delegate pointer would match the first
    // plain item, whose menu() is null too.
    const auto inTree = [second](const QMenu* menu) {
        bool found = false;
        forEachItem(second->actions(), [&](QAction* item) { found = found || (menu && item->menu() == menu); });
        return found;
    };
    EXPECT_TRUE(inTree(delegate->mainRecentMenu()));
    EXPECT_TRUE(inTree(delegate->savedMacroMenu()));
    EXPECT_TRUE(inTree(delegate->editorThemeMenu()));
    EXPECT_EQ(delegate->editorThemeMenu()->title(), Localization::string(QStringLiteral("主題")));
    EXPECT_FALSE(delegate->editorThemeMenu()->actions().isEmpty());
}

TEST_F(MainMenuTest, PlaceholdersStayDisabledAndTheApplicationMenuIsAlwaysEnabled)
{
    QMenuBar* bar = MainMenu::installed();
    QList<QMenu*> menus;
    forEachItem(bar->actions(), [&](QAction* item) {
        if (item->menu())
            menus.append(item->menu());
    });
    // No window at all: menus validate against nobody.
    for (QMenu* menu : menus) {
        // Emitting the signal by hand runs the check that enables or disables items, without
        // opening a popup on screen.
        Q_EMIT menu->aboutToShow();
    }
    // The application menu's items are enabled whenever someone registered their command.
    for (QAction* item : topMenu(bar, 0)->actions()) {
        const QString selector = item->property("selector").toString();
        if (!item->isSeparator()) {
            // The expected state comes from the registry, so the test holds whichever commands
            // happen to be registered when it runs.
            EXPECT_EQ(item->isEnabled(), CommandRegistry::shared().contains(selector)) << item->text().toStdString();
        }
    }
    int placeholders = 0;
    forEachItem(bar->actions(), [&](QAction* item) {
        if (item->text() == QStringLiteral("剪貼簿記錄") || item->text() == QStringLiteral("Korvex 說明")) {
            EXPECT_FALSE(item->isEnabled());
            ++placeholders;
        }
    });
    // Makes sure both placeholders were met; with a changed title the check inside the walk would
    // not run and the test would pass unnoticed.
    EXPECT_EQ(placeholders, 2);
    // Without an editor nothing answers an editor command; the delegate's items stay enabled.
    EXPECT_FALSE(itemWithSelector(bar, QStringLiteral("menuGoToLine:"))->isEnabled());
    EXPECT_TRUE(itemWithSelector(bar, QStringLiteral("newDocument:"))->isEnabled());
    // Once the menu closes every routed item takes keys again.
    for (QMenu* menu : menus)
        Q_EMIT menu->aboutToHide();
    // Qt does not fire the shortcut of a disabled action. If the item stayed disabled after the
    // menu closed, Ctrl+L would remain dead even once an editor is there to answer it.
    EXPECT_TRUE(itemWithSelector(bar, QStringLiteral("menuGoToLine:"))->isEnabled());
    // The re-enabling on close must leave out placeholders. Index 9 is the last menu, "說明".
    EXPECT_FALSE(std::ranges::any_of(topMenu(bar, 9)->actions(), [](QAction* item) {
        return item->text() == QStringLiteral("Korvex 說明") && item->isEnabled();
    }));
}

} // namespace

namespace {

TEST_F(MainMenuTest, EveryItemWithASymbolShowsItsImage)
{
    int withImage = 0;
    forEachItem(MainMenu::installed()->actions(), [&](QAction* item) {
        const QString symbol = item->property("symbolName").toString();
        if (symbol.isEmpty()) {
            // Checks the reverse case too: an item that names no symbol must not have an icon. The
            // return below leaves only this visit, and the walk goes on.
            EXPECT_TRUE(item->icon().isNull()) << item->text().toStdString();
            return;
        }
        ++withImage;
        EXPECT_FALSE(item->icon().isNull()) << symbol.toStdString();
    });
    // A lower bound, so that the test cannot pass with the symbol property missing from the items.
    EXPECT_GT(withImage, 50);
    // The grammar item's image follows the packs, so both drawings must exist.
    for (const QString& symbol : {QStringLiteral("shippingbox"), QStringLiteral("arrow.down.circle")})
        EXPECT_FALSE(MenuSymbolImages::icon(symbol).isNull()) << symbol.toStdString();
}

} // namespace
