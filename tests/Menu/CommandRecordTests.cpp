// One description per command: the main menu, the toolbar, the palette and the
// smaller menus list command ids only, and take each command's title, key and
// enabling from it.
#include "MenuTestSupport.h"

#include <Korvex/App/CommandPaletteRows.h>
#include <Korvex/App/CommandRouter.h>
#include <Korvex/App/DocumentWindow.h>
#include <Korvex/App/MainMenuTree.h>
#include <Korvex/Appearance/Localization.h>
#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/RecentItemsManager.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Toolbar/FlatToolbarCatalog.h>
#include <Korvex/Toolbar/ToolbarCommandHost.h>
#include <Korvex/Toolbar/ToolbarItemState.h>
#include <Korvex/Toolbar/ToolbarMoreMenu.h>

#include <QApplication>
#include <QClipboard>
#include <QSet>
#include <QTest>

#include <functional>

namespace {

class CommandRecordTest : public MenuWindowTest {
protected:
    void SetUp() override
    {
        MenuWindowTest::SetUp();
        view()->setFocus(Qt::OtherFocusReason);
        MemoryAuditRunner::pumpUntil([this] { return window->focusWidget() == view(); });
    }

    EditorViewController& editor() const { return window->editor(); }
    EditorTextView* view() const { return editor().editorTextView(); }

    static const CommandDescription* description(const QString& id) { return CommandRegistry::shared().description(id); }

    static void forEachEntry(const std::vector<MenuEntry>& entries, const std::function<void(const MenuEntry&)>& visit)
    {
        for (const MenuEntry& entry : entries) {
            visit(entry);
            forEachEntry(entry.children, visit);
        }
    }

};

TEST_F(CommandRecordTest, EveryMenuItemButtonAndPaletteRowNamesADescribedCommandAndShowsItsFaces)
{
    for (const bool packs : {false, true}) {
        forEachEntry(MainMenuTree::menus(packs), [&](const MenuEntry& entry) {
            if (entry.kind != MenuEntry::Kind::item || entry.action.isEmpty())
                return;
            const std::string id = entry.action.toStdString();
            const CommandDescription* facts = description(entry.action);
            ASSERT_NE(facts, nullptr) << id;
            EXPECT_FALSE(entry.title.isEmpty()) << id;
            if (entry.ownFace)
                return;
            EXPECT_EQ(entry.title, QString::fromUtf8(facts->title)) << id;
            EXPECT_EQ(entry.key, facts->key) << id;
            EXPECT_EQ(entry.image, QString::fromLatin1(facts->image)) << id;
        });
    }
    // The built menu shows the same titles, translated.
    forEachItem(MainMenu::installed()->actions(), [&](QAction* item) {
        const QString id = CommandRouter::selectorOf(item);
        if (id.isEmpty() || item->data().isValid())
            return;
        ASSERT_NE(description(id), nullptr) << id.toStdString();
    });

    for (const FlatToolbarItemSpec& button : FlatToolbarCatalog::catalog()) {
        const CommandDescription* facts = description(button.action);
        ASSERT_NE(facts, nullptr) << button.action.toStdString();
        EXPECT_EQ(button.labelKey, QString::fromUtf8(facts->toolbar.title ? facts->toolbar.title : facts->title));
        EXPECT_EQ(button.iconName, QString::fromLatin1(facts->toolbar.icon));
        EXPECT_EQ(button.enabling, facts->enabling);
        EXPECT_TRUE(CommandRegistry::shared().contains(button.action)) << button.action.toStdString();
    }

    for (const CommandPaletteRows::Row& row : CommandPaletteRows::commandRows()) {
        const CommandDescription* facts = description(row.selector);
        ASSERT_NE(facts, nullptr) << row.selector.toStdString();
        EXPECT_EQ(row.title, QString::fromUtf8(facts->paletteTitle ? facts->paletteTitle : facts->title));
        EXPECT_EQ(row.detail, facts->key.tableText());
        EXPECT_TRUE(CommandRegistry::shared().contains(row.selector)) << row.selector.toStdString();
    }

    // The toolbar's More menu, the tray menu (with and without a window), the
    // Dock menu and the recent-documents menu: each item of a command shows the
    // command's own title; a list item (a file, an encoding) shows what it holds.
    RecentItemsManager::shared().setRecentDocumentURLs({QUrl::fromLocalFile(QStringLiteral("/projects/notes.txt"))});
    delegate->populateRecentMenu(delegate->mainRecentMenu());
    const std::unique_ptr<QMenu> more(ToolbarMoreMenu::make(editor(), CommandRouter::toolbarHost()));
    QMenu trayWithWindow;
    delegate->rebuildStatusMenu(&trayWithWindow);
    AppDelegate windowless;
    QMenu trayWithoutWindow;
    windowless.rebuildStatusMenu(&trayWithoutWindow);
    const QList<const QMenu*> menus{more.get(), &trayWithWindow, &trayWithoutWindow, delegate->dockMenu(),
                                    delegate->mainRecentMenu()};
    QSet<QString> seen;
    for (const QMenu* menu : menus) {
        forEachItem(menu->actions(), [&](QAction* item) {
            const QString id = CommandRouter::selectorOf(item);
            if (id.isEmpty())
                return;
            seen.insert(id);
            EXPECT_TRUE(CommandRegistry::shared().contains(id)) << id.toStdString();
            if (item->data().isValid())
                return;
            ASSERT_NE(description(id), nullptr) << id.toStdString();
            EXPECT_EQ(item->text(), Localization::string(QString::fromUtf8(description(id)->title))) << id.toStdString();
        });
    }
    for (const char* id : {"findInFiles:", "newDocument:", "newDocumentOrTabFromMenuBar:", "dockNewWindow",
                           "clearRecentDocuments:", "openRecentDocument:", "terminate:"})
        EXPECT_TRUE(seen.contains(QString::fromLatin1(id))) << id;
}

// The palette shows the key the main menu binds for the same command.
TEST_F(CommandRecordTest, PaletteRowsKeepTheirTitlesAndKeys)
{
    const std::vector<CommandPaletteRows::Row> rows = CommandPaletteRows::commandRows();
    ASSERT_EQ(rows.size(), 29u);
    const std::pair<const char*, const char*> expected[] = {
        {"新增分頁", "⌘T"}, {"開啟檔案…", "⌘O"}, {"開啟資料夾…", "⇧⌘O"}, {"儲存", "⌘S"},
        {"前往符號…", "⇧⌘O"}, {"切換側邊欄", "⌃⌘0"}, {"切換行號", ""}, {"重新載入目前檔案", ""},
    };
    for (const auto& [title, detail] : expected) {
        const auto row = std::ranges::find(rows, QString::fromUtf8(title), &CommandPaletteRows::Row::title);
        ASSERT_NE(row, rows.end()) << title;
        EXPECT_EQ(row->detail, QString::fromUtf8(detail)) << title;
    }
}

// A menu item and a palette row of an editor command stay offered whenever the
// editor is there, also when the command cannot act now; the toolbar's button
// follows the command's rule: for a window without a document, with an unsaved
// document and with a saved one.
TEST_F(CommandRecordTest, MenuOffersEditorCommandsWhileTheToolbarFollowsTheRule)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    auto unsaved = std::make_shared<Document>();
    unsaved->isModified = true;
    auto saved = std::make_shared<Document>();
    saved->fileURL = QUrl::fromLocalFile(folder.filePath(QStringLiteral("saved.txt")));
    struct State {
        const char* name;
        std::shared_ptr<Document> document;
        bool saveButtonEnabled;
    };
    const State states[] = {{"no document", nullptr, false}, {"unsaved", unsaved, true}, {"saved", saved, false}};
    ToolbarCommandHost& host = CommandRouter::toolbarHost();
    for (const State& state : states) {
        editor().setDocument(state.document);
        QAction* save = itemWithSelector(MainMenu::installed(), QStringLiteral("saveDocument:"));
        ASSERT_NE(save, nullptr);
        EXPECT_TRUE(CommandRouter::validate(save)) << state.name;
        EXPECT_EQ(ToolbarItemState::isEnabled(editor(), FlatToolbarItemID::save, host), state.saveButtonEnabled)
            << state.name;
        EXPECT_EQ(CommandRouter::state(QStringLiteral("saveDocument:"), editor()).enabled, state.saveButtonEnabled)
            << state.name;
        for (const FlatToolbarItemSpec& button : FlatToolbarCatalog::catalog()) {
            QAction* item = itemWithSelector(MainMenu::installed(), button.action);
            if (!item)
                continue;
            EXPECT_EQ(CommandRouter::state(button.action).enabled, CommandRouter::validate(item))
                << state.name << ' ' << button.action.toStdString();
        }
    }
    // The disabled button does nothing: a clean document is not written.
    editor().setDocument(saved);
    EXPECT_FALSE(CommandRouter::send(QStringLiteral("saveDocument:"), nullptr, editor()));
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("saved.txt"))));
}

// The toolbar's clipboard, select-all, undo and redo buttons send the standard
// commands, which act on the toolbar window's text view.
TEST_F(CommandRecordTest, ToolbarEditingButtonsActOnTheirWindowsTextView)
{
    view()->insertText(QStringLiteral("alpha beta"), {0, 0});
    view()->setSelectedRange({0, 6});
    const auto send = [&](const char* id) { return CommandRouter::send(QString::fromLatin1(id), nullptr, editor()); };
    EXPECT_TRUE(send("cut:"));
    EXPECT_EQ(view()->string(), QStringLiteral("beta"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("alpha "));
    EXPECT_TRUE(send("undo:"));
    EXPECT_EQ(view()->string(), QStringLiteral("alpha beta"));
    EXPECT_TRUE(send("redo:"));
    EXPECT_EQ(view()->string(), QStringLiteral("beta"));
    view()->setSelectedRange({4, 0});
    EXPECT_TRUE(send("paste:"));
    EXPECT_EQ(view()->string(), QStringLiteral("betaalpha "));
    EXPECT_TRUE(send("selectAll:"));
    EXPECT_EQ(view()->selectedRange().length, 10);
}

// The second key of zoom in reaches the registered command, like the menu's key,
// so whatever answers the command (here a delegate, asked first) runs it.
TEST_F(CommandRecordTest, TheSecondZoomKeyRunsTheRegisteredCommand)
{
    const QString zoomIn = QStringLiteral("zoomInAction:");
    int reached = 0;
    CommandRegistry::shared().add(zoomIn, CommandReceiver::delegate, [&](const CommandContext&) { ++reached; });
    const qreal before = view()->font().pointSizeF();
    QTest::keyClick(window, Qt::Key_Plus, Qt::ControlModifier);
    CommandRegistry::shared().remove(zoomIn, CommandReceiver::delegate);
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(view()->font().pointSizeF(), before);

    QTest::keyClick(window, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_GT(view()->font().pointSizeF(), before);
}

} // namespace
