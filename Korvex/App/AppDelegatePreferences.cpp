// The application delegate's preferences and theme commands: the preferences
// window, the editor-theme menu, the theme editor and theme files.
#include "AppDelegate.h"

#include "AppPreferencesHost.h"
#include "CommandRouter.h"
#include "DocumentWindow.h"
#include "MainMenu.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Appearance/ThemeManager.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Preferences/PreferencesWindowController.h>
#include <Korvex/Preferences/ThemeEditorWindowController.h>
#include <Korvex/Preferences/ThemeFileCommands.h>
#include <Korvex/Preferences/ThemeMenu.h>
#include <Korvex/Toolbar/FlatToolbarView.h>

#include <QAction>
#include <QApplication>
#include <QMenu>

// Carries out the preferences and theme commands and pushes their effects into what is already on
// screen. One preferences window is created on first use and shown again on later calls. The theme
// menu is remembered when it is filled, so a successful import can refill it in place and then
// reload the theme list in the preferences window. Language and undo-limit changes are carried to
// the open document windows one by one.
void AppDelegate::openPreferences()
{
    if (!PreferencesWindowController::sharedInstance)
        PreferencesWindowController::sharedInstance = new PreferencesWindowController(*m_preferencesHost, this);
    PreferencesWindowController::sharedInstance->showWindow();
}

void AppDelegate::reloadPreferencesThemes()
{
    // Reloads only a preferences window that already exists; a theme import must not create one.
    if (PreferencesWindowController::sharedInstance)
        PreferencesWindowController::sharedInstance->reloadThemes();
}

void AppDelegate::languageDidChange()
{
    MainMenu::rebuild(this);
    for (DocumentWindow* window : std::as_const(m_windowControllers)) {
        window->editor().updateStatusBar();
        if (FlatToolbarView* toolbar = FlatToolbarView::of(window->editor()))
            toolbar->updateLocalization();
    }
    Localization::localize(dockMenu());
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        // Menus are top-level widgets too, so they are skipped here; the main menu and the dock
        // menu were handled above.
        if (window->isWindow() && !qobject_cast<QMenu*>(window))
            localizeWindow(window);
    }
}

void AppDelegate::applyUndoLimitToOpenDocuments(int limit)
{
    for (DocumentWindow* window : std::as_const(m_windowControllers))
        window->editor().applyUndoLimit(limit);
}

void AppDelegate::populateEditorThemeMenu(QMenu* menu)
{
    // Stored before the null check: passing null forgets the old menu, and later refills do
    // nothing.
    m_editorThemeMenu = menu;
    if (!menu)
        return;
    // The items send registered commands, so macros record them like any menu item.
    ThemeMenu::populate(menu, [this](QAction* item, const char* id) {
        CommandRouter::setCommand(item, QString::fromLatin1(id), this);
        // The item is also the context object, so the connection ends with it and the captured
        // pointer is not used afterwards.
        QObject::connect(item, &QAction::triggered, item, [item] { CommandRouter::send(item); });
    });
}

void AppDelegate::refillEditorThemeMenu()
{
    if (m_editorThemeMenu)
        populateEditorThemeMenu(m_editorThemeMenu);
}

void AppDelegate::selectEditorTheme(QAction* sender)
{
    // An item that carries no theme is the choice to follow the system.
    if (const std::optional<EditorTheme> theme = ThemeMenu::themeOf(sender))
        ThemeManager::shared().setEditorTheme(*theme);
    else
        ThemeManager::shared().useSystemEditorTheme();
}

void AppDelegate::openThemeEditor()
{
    ThemeEditorWindowController::shared(*m_preferencesHost).open();
}

void AppDelegate::importEditorTheme()
{
    // An import that returns false leaves the menu and the preferences window as they were.
    if (!ThemeFileCommands::importTheme())
        return;
    refillEditorThemeMenu();
    reloadPreferencesThemes();
}

void AppDelegate::exportEditorTheme()
{
    ThemeFileCommands::exportThemeInForce();
}
