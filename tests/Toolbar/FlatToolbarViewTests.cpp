#include "ToolbarTestSupport.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/TextEncoding.h>
#include <Korvex/Editor/EditorCommands.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Toolbar/FlatToolbarButton.h>
#include <Korvex/Toolbar/FlatToolbarCatalog.h>
#include <Korvex/Toolbar/FlatToolbarSetup.h>
#include <Korvex/Toolbar/FlatToolbarView.h>
#include <Korvex/Toolbar/ToolbarMoreMenu.h>

#include <QJsonArray>
#include <QMenu>
#include <QTest>

namespace {

using ID = FlatToolbarItemID;

class FlatToolbarViewTest : public ToolbarFixture {
protected:
    FlatToolbarView* install(int width = 900)
    {
        FlatToolbarView* toolbar = FlatToolbarSetup::setupFlatToolbar(*editor, host);
        editor->view()->resize(width, 400);
        // A hidden widget is told of its size only once shown.
        editor->view()->show();
        toolbar->layoutButtons();
        toolbar->refreshState();
        return toolbar;
    }
};

TEST_F(FlatToolbarViewTest, SitsInTheTopBandAndShowsTheStoredRow)
{
    FlatToolbarView* toolbar = install();
    ASSERT_TRUE(toolbar);
    EXPECT_EQ(FlatToolbarSetup::setupFlatToolbar(*editor, host), toolbar);
    EXPECT_EQ(toolbar->geometry(), QRect(0, 0, 900, 30));
    QList<ID> expected = FlatToolbarCatalog::defaultItemIDs();
    expected.append(ID::more);
    EXPECT_EQ(toolbar->itemIDs(), expected);
    EXPECT_TRUE(toolbar->allButtonsHaveImages());
    EXPECT_EQ(toolbar->button(ID::cut)->toolTip(), Localization::string(QStringLiteral("剪下")));
    EXPECT_EQ(toolbar->button(ID::more)->toolTip(), Localization::string(QStringLiteral("更多")));

    editor->view()->resize(420, 400);
    EXPECT_EQ(toolbar->width(), 420);
    EXPECT_FALSE(toolbar->button(ID::more)->isHidden());
    EXPECT_TRUE(toolbar->button(ID::invisibles)->isHidden());

    FlatToolbarSetup::applyToolbarOrder(*editor, {ID::find, ID::save, ID::find});
    EXPECT_EQ(toolbar->itemIDs(), (QList<ID>{ID::find, ID::save, ID::more}));
    FlatToolbarSetup::resetToolbar(*editor);
    EXPECT_EQ(toolbar->itemIDs().size(), 22);
}

TEST_F(FlatToolbarViewTest, ButtonsSendTheirCommandForTheirWindowAndFollowRulesAndRegistry)
{
    registered = {QStringLiteral("saveDocument:"), QStringLiteral("cut:")};
    FlatToolbarView* toolbar = install();
    FlatToolbarButton* save = toolbar->button(ID::save);
    FlatToolbarButton* cut = toolbar->button(ID::cut);
    FlatToolbarButton* open = toolbar->button(ID::open);
    // Clean document: the rule disables save; no selection disables cut; open is not registered.
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(cut->isEnabled());
    EXPECT_FALSE(open->isEnabled());
    EXPECT_TRUE(toolbar->button(ID::more)->isEnabled());

    editor->document()->isModified = true;
    toolbar->refreshState();
    EXPECT_TRUE(save->isEnabled());
    registered.remove(QStringLiteral("saveDocument:"));
    toolbar->refreshState();
    EXPECT_FALSE(save->isEnabled());

    registered.insert(QStringLiteral("saveDocument:"));
    toolbar->refreshState();
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(sent, QStringList{QStringLiteral("saveDocument:")});
    EXPECT_EQ(targets, QList<EditorViewController*>{editor.get()});
}

TEST_F(FlatToolbarViewTest, SmallToolbarAndStateIconsFollowTheSettings)
{
    FlatToolbarView* toolbar = install();
    EXPECT_EQ(toolbar->button(ID::cut)->imageSize(), 18);
    EXPECT_EQ(toolbar->button(ID::cut)->size(), QSize(28, 28));
    FlatToolbarSetup::toggleSmallToolbar(*editor);
    EXPECT_TRUE(settings().boolValue(FlatToolbarCatalog::smallKey));
    for (const ID id : {ID::cut, ID::more, ID::wordWrap, ID::pin})
        EXPECT_EQ(toolbar->button(id)->imageSize(), 15) << FlatToolbarItemIDs::rawValue(id).toStdString();
    EXPECT_EQ(toolbar->button(ID::cut)->size(), QSize(24, 24));
    FlatToolbarSetup::toggleSmallToolbar(*editor);
    EXPECT_EQ(toolbar->button(ID::cut)->imageSize(), 18);

    editor->setWordWrapEnabled(true);
    toolbar->refreshState();
    EXPECT_EQ(toolbar->button(ID::wordWrap)->imageName(), QStringLiteral("text-wrap"));
    editor->setWordWrapEnabled(false);
    toolbar->refreshState();
    EXPECT_EQ(toolbar->button(ID::wordWrap)->imageName(), QStringLiteral("text-wrap-disabled"));
    EXPECT_EQ(toolbar->button(ID::pin)->imageName(), QStringLiteral("pin"));

    settings().set(FlatToolbarCatalog::hiddenKey, QJsonArray{QStringLiteral("print"), QStringLiteral("pin")});
    toolbar->forceFullLayout();
    EXPECT_TRUE(toolbar->button(ID::print)->isHidden());
    EXPECT_TRUE(toolbar->button(ID::pin)->isHidden());
}

struct MenuRow {
    QString title;     // source text; empty: a separator
    QString selector;  // empty: a submenu
};

QList<MenuRow> rowsOf(const QMenu* menu)
{
    QList<MenuRow> rows;
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator())
            rows.append(MenuRow{});
        else
            rows.append(MenuRow{action->text(), action->property(EditorCommands::selectorProperty).toString()});
    }
    return rows;
}

void expectRows(const QMenu* menu, const QList<std::pair<const char*, const char*>>& expected)
{
    const QList<MenuRow> rows = rowsOf(menu);
    ASSERT_EQ(rows.size(), expected.size()) << menu->title().toStdString();
    for (qsizetype index = 0; index < rows.size(); ++index) {
        const QString title = expected[index].first ? Localization::string(QString::fromUtf8(expected[index].first)) : QString();
        EXPECT_EQ(rows[index].title, title) << index;
        EXPECT_EQ(rows[index].selector, QString::fromLatin1(expected[index].second ? expected[index].second : ""))
            << index;
    }
}

QMenu* submenu(const QMenu* menu, int index)
{
    return menu->actions().value(index)->menu();
}

TEST_F(FlatToolbarViewTest, MoreMenuHasItsFixedItems)
{
    // Each command under its own title, as the main menu shows it.
    std::unique_ptr<QMenu> menu(ToolbarMoreMenu::make(*editor, host));
    EXPECT_EQ(menu->title(), Localization::string(QStringLiteral("更多")));
    expectRows(menu.get(), {{"新增分頁", "newTabAction:"}, {"另存新檔…", "saveDocumentAs:"}, {"全部儲存", "saveAllDocuments:"},
                            {"重新載入", "menuReloadDocument:"}, {"列印…", "printDocument:"}, {nullptr, nullptr},
                            {"復原", "undo:"}, {"重做", "redo:"}, {"剪下", "cut:"},
                            {"複製", "copy:"}, {"貼上", "paste:"}, {nullptr, nullptr},
                            {"尋找…", "menuShowFind:"}, {"取代…", "menuShowReplace:"},
                            {"在檔案中尋找…", "findInFiles:"}, {"前往行…", "menuGoToLine:"}, {nullptr, nullptr},
                            {"排序", nullptr}, {"大小寫", nullptr}, {"編碼", nullptr}, {"行尾字元", nullptr},
                            {"CSV / TSV", nullptr}, {"書籤", nullptr}, {nullptr, nullptr}, {"顯示", nullptr},
                            {nullptr, nullptr}, {"小型工具列", "menuToggleSmallToolbar:"},
                            {"自訂工具列…", "menuCustomizeToolbar:"}, {"重設工具列", "menuResetToolbar:"}});
    expectRows(submenu(menu.get(), 17),
               {{"遞增排序", "menuSortLinesAscending:"}, {"遞減排序", "menuSortLinesDescending:"},
                {"反轉行序", "menuReverseLines:"}, {nullptr, nullptr}, {"移除重複行", "menuUniqueLines:"},
                {"合併行", "menuJoinLines:"}, {"複製目前行", "menuDuplicateLine:"}, {"刪除目前行", "menuDeleteLine:"},
                {nullptr, nullptr}, {"增加縮排", "menuIndentLines:"}, {"減少縮排", "menuOutdentLines:"}});
    expectRows(submenu(menu.get(), 18), {{"大寫", "menuUppercase:"}, {"小寫", "menuLowercase:"}});
    expectRows(submenu(menu.get(), 21), {{"對齊欄位", "menuAlignDelimitedColumns:"},
                                          {"依欄位排序…", "menuSortDelimitedColumn:"}, {"篩選資料列…", "menuFilterDelimited:"}});
    expectRows(submenu(menu.get(), 22), {{"切換書籤", "menuToggleBookmark:"}, {"下一個書籤", "menuNextBookmark:"},
                                          {"上一個書籤", "menuPreviousBookmark:"}});
    expectRows(submenu(menu.get(), 24),
               {{"顯示側邊欄", "toggleSidebarAction:"}, {"自動換行", "menuToggleWordWrap:"},
                {"顯示行號", "menuToggleLineNumbers:"}, {"顯示 Minimap", "menuToggleMinimap:"},
                {"顯示空白字元", "menuToggleInvisibles:"}, {"顯示狀態列", "menuToggleStatusBar:"},
                {"顯示分頁列", "menuToggleTabBar:"}, {"分割編輯器", "menuToggleSplitEditor:"},
                {"全螢幕", "menuToggleFullScreen:"}, {"切換主題", "menuToggleTheme:"}});

    const QList<QAction*> encodings = submenu(menu.get(), 19)->actions();
    ASSERT_EQ(std::size_t(encodings.size()), TextEncoding::all().size());
    for (qsizetype index = 0; index < encodings.size(); ++index) {
        EXPECT_EQ(encodings[index]->data(), QVariant(int(index)));
        EXPECT_EQ(encodings[index]->property(EditorCommands::selectorProperty), QStringLiteral("menuSetEncoding:"));
    }
    const QList<QAction*> endings = submenu(menu.get(), 20)->actions();
    ASSERT_EQ(endings.size(), 3);
    EXPECT_EQ(endings[0]->data(), QStringLiteral("lf"));
    EXPECT_EQ(endings[1]->data(), QStringLiteral("crlf"));
    EXPECT_EQ(endings[2]->data(), QStringLiteral("cr"));

    // An item sends its command for the menu's editor, with itself as the sender.
    encodings.value(1)->trigger();
    EXPECT_EQ(sent, QStringList{QStringLiteral("menuSetEncoding:")});
    EXPECT_EQ(targets, QList<EditorViewController*>{editor.get()});
}

} // namespace
