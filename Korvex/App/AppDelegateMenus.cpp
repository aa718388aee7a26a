// The application delegate's smaller menus: the recent-documents menus, the Dock
// menu model (the desktop entry's actions are the Dock menu the desktop shows),
// the status item in the tray and the About panel.
#include "AppDelegate.h"

#include "AboutPanel.h"
#include "CommandRouter.h"
#include "DocumentWindow.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Chrome/TablerIcon.h>
#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Commands/DelegateCommandIds.h>
#include <Korvex/Commands/StandardCommandIds.h>
#include <Korvex/Documents/RecentItemsManager.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/EditorViewController.h>

#include <Platform/Foundation/UserDefaults.h>
#include <Platform/UI/DialogPresentation.h>

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QSystemTrayIcon>

namespace {

// Marks the recent-files submenu of the Dock menu, so updateDockMenu can find it whatever its
// translated title is.
constexpr int dockRecentTag = 100;
const char* const tagProperty = "tag";

// Returns the item so that the caller can add data or a tooltip. The item is also the context of
// its own connection, which therefore ends when the menu is cleared.
QAction* addCommandItem(QMenu* menu, const QString& title, const char* id, AppDelegate* delegate)
{
    QAction* item = menu->addAction(title);
    CommandRouter::setCommand(item, QString::fromLatin1(id), delegate);
    QObject::connect(item, &QAction::triggered, item, [item] { CommandRouter::send(item); });
    return item;
}

// The command's own title (CommandDescription), untranslated.
QString sourceTitle(const char* id)
{
    return CommandRegistry::shared().title(QString::fromLatin1(id));
}

// An item under the command's own title, translated.
QAction* addCommandItem(QMenu* menu, const char* id, AppDelegate* delegate)
{
    return addCommandItem(menu, Localization::string(sourceTitle(id)), id, delegate);
}

// Tags must not be 0: an item without the property reads as an invalid QVariant, whose toInt() is
// 0, so looking for 0 would match the first untagged item.
QAction* itemTagged(QMenu* menu, int tag)
{
    for (QAction* item : menu->actions()) {
        if (item->property(tagProperty).toInt() == tag)
            return item;
    }
    return nullptr;
}

} // namespace

QMenu* AppDelegate::mainRecentMenu() const
{
    return m_mainRecentMenu;
}

void AppDelegate::setMainRecentMenu(QMenu* menu)
{
    m_mainRecentMenu = menu;
}

QMenu* AppDelegate::savedMacroMenu() const
{
    return m_savedMacroMenu;
}

void AppDelegate::setSavedMacroMenu(QMenu* menu)
{
    m_savedMacroMenu = menu;
}

QMenu* AppDelegate::editorThemeMenu() const
{
    return m_editorThemeMenu;
}

// Fills the main, Dock and status menus alike. It starts from an empty menu each time, so it can
// be called on one that is already filled. With no recent files it leaves one disabled item and no
// clear command.
void AppDelegate::populateRecentMenu(QMenu* menu)
{
    if (!menu)
        return;
    menu->clear();
    const QList<QUrl> urls = RecentItemsManager::shared().recentDocumentURLs();
    for (const QUrl& url : urls) {
        QAction* item = addCommandItem(menu, url.fileName(), DelegateCommandIds::openRecentDocument, this);
        // openRecentDocument reads the URL back from here; the title holds just the file name.
        item->setData(url);
        // Tells equal names apart: /a/notes.txt and /b/notes.txt both show as notes.txt.
        item->setToolTip(url.toLocalFile());
    }
    if (urls.isEmpty()) {
        menu->addAction(Localization::string(QStringLiteral("無最近開啟檔案")))->setEnabled(false);
        return;
    }
    // QMenu shows no tooltips for its actions unless this is set.
    menu->setToolTipsVisible(true);
    menu->addSeparator();
    addCommandItem(menu, DelegateCommandIds::clearRecentDocuments, this);
}

void AppDelegate::openRecentDocument(QAction* sender)
{
    const QUrl url = sender ? sender->data().toUrl() : QUrl();
    if (url.isLocalFile())
        openDocument(url);
}

void AppDelegate::clearRecentDocuments()
{
    Platform::UserDefaults::standard().removeObject(RecentItemsManager::documentsKey);
    // The menus hold items built from the old list, so they must be rebuilt after the stored one
    // is removed.
    refreshRecentMenus();
}

// Built on the first call and kept for later ones. The recent submenu is still empty at that
// point; updateDockMenu fills it.
QMenu* AppDelegate::dockMenu()
{
    if (m_dockMenu)
        return m_dockMenu.get();
    m_dockMenu = std::make_unique<QMenu>();
    QMenu* menu = m_dockMenu.get();
    // Source titles, translated in place with the rest of the menu.
    addCommandItem(menu, sourceTitle(DelegateCommandIds::dockNewTab), DelegateCommandIds::dockNewTab, this);
    addCommandItem(menu, sourceTitle(DelegateCommandIds::dockNewWindow), DelegateCommandIds::dockNewWindow, this);
    menu->addSeparator();
    auto* recent = new QMenu(QStringLiteral("最近開啟"), menu);
    menu->addMenu(recent)->setProperty(tagProperty, dockRecentTag);
    // Runs once, over the fixed titles. Items added later by populateRecentMenu are already
    // translated when they are created.
    Localization::localize(menu);
    return menu;
}

void AppDelegate::updateDockMenu()
{
    // Going through dockMenu() means that a refresh builds the menu if nobody has asked for it
    // yet.
    if (QAction* recent = itemTagged(dockMenu(), dockRecentTag); recent && recent->menu())
        populateRecentMenu(recent->menu());
}

void AppDelegate::refreshRecentMenus()
{
    updateDockMenu();
    if (m_mainRecentMenu)
        populateRecentMenu(m_mainRecentMenu);
}

void AppDelegate::dockNewTab()
{
    // Adds a tab only if the active window is a document window with a tab bar. A compare window,
    // a dialog or no active window at all leads to a new document window.
    auto* window = qobject_cast<DocumentWindow*>(QApplication::activeWindow());
    if (window && window->editor().tabBarController())
        window->editor().newTabAction();
    else
        createNewDocumentWindow();
}

void AppDelegate::dockNewWindow()
{
    createNewDocumentWindow();
}

void AppDelegate::setupMenuBarExtra()
{
    // The menu doubles as the mark that setup has run; a second call would otherwise add another
    // tray icon.
    if (m_statusMenu)
        return;
    m_statusMenu = std::make_unique<QMenu>(QStringLiteral("Korvex"));
    rebuildStatusMenu(m_statusMenu.get());
    // Rebuilt as it opens, so its first item and recent files follow the windows.
    QObject::connect(m_statusMenu.get(), &QMenu::aboutToShow, this, [this] { rebuildStatusMenu(m_statusMenu.get()); });
    // Without a tray the menu still exists, and only the icon is left out.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_statusItem = new QSystemTrayIcon(this);
    const QPixmap image = TablerIcon::image(QStringLiteral("file-plus"), 18, qApp->palette().windowText().color(), qApp->devicePixelRatio());
    m_statusItem->setIcon(image.isNull() ? QIcon::fromTheme(QStringLiteral("document-new")) : QIcon(image));
    m_statusItem->setToolTip(QStringLiteral("Korvex"));
    // The tray icon does not take ownership of the menu; m_statusMenu has to keep it alive while
    // the icon uses it.
    m_statusItem->setContextMenu(m_statusMenu.get());
    m_statusItem->show();
}

void AppDelegate::rebuildStatusMenu(QMenu* menu)
{
    if (!menu)
        return;
    menu->clear();
    // With no document window open the first item is the plain new-document command; otherwise it
    // is the one that newDocumentOrTabFromMenuBar handles, which prefers a tab.
    addCommandItem(menu, m_windowControllers.isEmpty() ? DelegateCommandIds::newDocument : DelegateCommandIds::newDocumentOrTabFromMenuBar,
                   this);
    addCommandItem(menu, DelegateCommandIds::openDocumentFromMenu, this);
    addCommandItem(menu, DelegateCommandIds::openFolderFromMenu, this);
    auto* recent = new QMenu(Localization::string(QStringLiteral("最近開啟")), menu);
    populateRecentMenu(recent);
    menu->addMenu(recent);
    menu->addSeparator();
    addCommandItem(menu, DelegateCommandIds::openPreferences, this);
    menu->addSeparator();
    addCommandItem(menu, StandardCommandIds::terminate, this);
}

void AppDelegate::newDocumentOrTabFromMenuBar()
{
    EditorViewController* editor = activeEditorViewController();
    if (!editor) {
        createNewDocumentWindow();
        return;
    }
    // The window is shown and raised before the tab is added, because the tray menu can be used
    // while it is hidden or behind others.
    if (QWidget* window = editor->view() ? editor->view()->window() : nullptr) {
        window->show();
        window->raise();
        window->activateWindow();
    }
    if (editor->tabBarController())
        editor->newTabAction();
    else
        createNewDocumentWindow();
}

void AppDelegate::showAbout()
{
    AboutPanel panel(QApplication::activeWindow());
    // Must come before exec(), which returns only once the panel is closed.
    Platform::keepInFront(&panel);
    panel.exec();
}
