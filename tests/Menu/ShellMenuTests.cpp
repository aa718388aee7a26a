#include "MenuTestSupport.h"

#include <Korvex/App/DocumentWindow.h>
#include <Korvex/Documents/RecentItemsManager.h>
#include <Korvex/Editor/EditorTabStrip.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace {

using ShellMenuTest = MenuTest;

QStringList titles(const QMenu* menu)
{
    QStringList all;
    for (const QAction* item : menu->actions())
        all.append(item->isSeparator() ? QStringLiteral("-") : item->text());
    return all;
}

TEST_F(ShellMenuTest, RecentMenusListFileNamesWithPathsAndClearTogether)
{
    QMenu menu;
    delegate->populateRecentMenu(&menu);
    ASSERT_EQ(titles(&menu), QStringList{QStringLiteral("無最近開啟檔案")});
    EXPECT_FALSE(menu.actions().front()->isEnabled());

    const QUrl first = QUrl::fromLocalFile(QStringLiteral("/projects/a/notes.txt"));
    const QUrl second = QUrl::fromLocalFile(QStringLiteral("/projects/b/notes.txt"));
    RecentItemsManager::shared().setRecentDocumentURLs({second, first});
    RecentItemsManager::shared().setRecentWorkspaceURL(QUrl::fromLocalFile(QStringLiteral("/projects")));
    delegate->populateRecentMenu(&menu);
    EXPECT_EQ(titles(&menu), (QStringList{QStringLiteral("notes.txt"), QStringLiteral("notes.txt"), QStringLiteral("-"),
                                          QStringLiteral("清除選單")}));
    EXPECT_EQ(menu.actions()[0]->toolTip(), QStringLiteral("/projects/b/notes.txt"));
    EXPECT_EQ(menu.actions()[1]->data().toUrl(), first);

    // The File menu's recent submenu is read again as it opens.
    ASSERT_TRUE(delegate->mainRecentMenu());
    Q_EMIT delegate->mainRecentMenu()->aboutToShow();
    EXPECT_EQ(delegate->mainRecentMenu()->actions().size(), 4);

    delegate->clearRecentDocuments();
    EXPECT_EQ(titles(delegate->mainRecentMenu()), QStringList{QStringLiteral("無最近開啟檔案")});
    QMenu* dockRecent = delegate->dockMenu()->actions().last()->menu();
    ASSERT_TRUE(dockRecent);
    EXPECT_EQ(titles(dockRecent), QStringList{QStringLiteral("無最近開啟檔案")});
    EXPECT_TRUE(RecentItemsManager::shared().recentWorkspaceURL().has_value());
}

TEST_F(ShellMenuTest, KeysReachAnOpenMenuWhileTheFocusIsOffTheText)
{
    delegate->installKeyMonitor();
    DocumentWindow* window = delegate->createNewDocumentWindow();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Stands for a page of the preview: it has the focus and takes no typed text.
    auto* page = new QPushButton(QStringLiteral("page"), window);
    page->setFocusPolicy(Qt::StrongFocus);
    page->show();
    page->setFocus(Qt::OtherFocusReason);
    EditorTextView* text = window->editor().editorTextView();
    text->setString(QString());

    QMenu menu;
    QAction* first = menu.addAction(QStringLiteral("First"));
    QAction* second = menu.addAction(QStringLiteral("Second"));
    menu.popup(window->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    menu.setActiveAction(first);

    // Keys come in through the window under the menu, as they do from the display.
    QTest::keyClick(window->windowHandle(), Qt::Key_Down);
    EXPECT_EQ(menu.activeAction(), second);
    QTest::keyClick(window->windowHandle(), Qt::Key_X);
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(menu.isVisible());
    EXPECT_EQ(text->string(), QString());
}

TEST_F(ShellMenuTest, StatusMenuOffersANewWindowUntilOneIsOpenThenANewTab)
{
    QMenu menu;
    delegate->rebuildStatusMenu(&menu);
    ASSERT_GE(menu.actions().size(), 8);
    EXPECT_EQ(menu.actions().front()->property("selector").toString(), QStringLiteral("newDocument:"));
    EXPECT_EQ(menu.actions().last()->property("selector").toString(), QStringLiteral("terminate:"));
    EXPECT_EQ(menu.actions()[3]->text(), QStringLiteral("最近開啟"));
    EXPECT_TRUE(menu.actions()[3]->menu());

    DocumentWindow* window = delegate->createNewDocumentWindow();
    delegate->rebuildStatusMenu(&menu);
    EXPECT_EQ(menu.actions().front()->property("selector").toString(), QStringLiteral("newDocumentOrTabFromMenuBar:"));
    ASSERT_TRUE(window->editor().tabBarController());
    const qsizetype tabs = window->editor().tabBarController()->documents().size();
    delegate->newDocumentOrTabFromMenuBar();
    EXPECT_EQ(window->editor().tabBarController()->documents().size(), tabs + 1);
    EXPECT_EQ(delegate->windowControllers().size(), 1);
}

TEST_F(ShellMenuTest, TypingWhileTheFocusIsOffTheTextGoesIntoTheTextUnlessACommandKeyIsHeld)
{
    delegate->installKeyMonitor();
    DocumentWindow* window = delegate->createNewDocumentWindow();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* button = new QPushButton(QStringLiteral("elsewhere"), window);
    button->setFocusPolicy(Qt::StrongFocus);
    button->show();
    EditorTextView* text = window->editor().editorTextView();

    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString typed;  // what reaches the text; empty: nothing
    };
    const Case cases[] = {
        {Qt::Key_A, Qt::NoModifier, QStringLiteral("a")},
        {Qt::Key_B, Qt::ShiftModifier, QStringLiteral("B")},
        {Qt::Key_Return, Qt::NoModifier, QStringLiteral("\n")},
        {Qt::Key_C, Qt::AltModifier, QString()},
        {Qt::Key_D, Qt::MetaModifier, QString()},
    };
    for (const Case& each : cases) {
        text->setString(QString());
        button->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), button);
        QTest::keyClick(window->windowHandle(), each.key, each.modifiers);
        // (A test key carries the text of the unshifted key.)
        EXPECT_EQ(text->string().toLower(), each.typed.toLower()) << each.key;
        EXPECT_EQ(QApplication::focusWidget() == text, !each.typed.isEmpty()) << each.key;
    }
}

} // namespace
