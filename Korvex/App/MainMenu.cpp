#include "MainMenu.h"

#include <Platform/Text/TextView.h>

#include "AppDelegate.h"
#include "CommandRouter.h"
#include "MainMenuTree.h"
#include "MenuSymbolImages.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/LineEnding.h>
#include <Korvex/Documents/TextEncoding.h>
#include <Korvex/Highlighting/GrammarCatalog.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QWindow>

namespace {

struct MenuState {
    // Deleted by install() or with the application object, never at exit:
    // widgets must not outlive the application.
    QMenuBar* installed = nullptr;
    QList<QPointer<QMainWindow>> windows;
};

MenuState& state()
{
    static MenuState menus;
    return menus;
}

const char* const keyEquivalentProperty = "keyEquivalent";
const char* const keyHintProperty = "keyHint";
const char* const alwaysEnabledProperty = "alwaysEnabled";
const char* const windowListProperty = "windowListItem";

QString shownTitle(const MenuEntry& entry)
{
    return entry.translated ? Localization::string(entry.title) : entry.title;
}

bool isRegistered(const QAction* item)
{
    return CommandRegistry::shared().contains(CommandRouter::selectorOf(item));
}

// Before a menu shows: the enabled state and check marks from the receivers. After
// it closes every registered item is enabled again, so a key equivalent always
// reaches the router, which asks its receiver at that moment; an item nobody
// registered stays disabled and its key does nothing.
void validateOnShow(QMenu* menu)
{
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
        for (QAction* item : menu->actions()) {
            if (CommandRouter::selectorOf(item).isEmpty())
                continue;
            if (item->property(alwaysEnabledProperty).toBool())
                item->setEnabled(isRegistered(item));
            else
                item->setEnabled(CommandRouter::validate(item));
        }
    });
    QObject::connect(menu, &QMenu::aboutToHide, menu, [menu] {
        for (QAction* item : menu->actions()) {
            if (!CommandRouter::selectorOf(item).isEmpty())
                item->setEnabled(isRegistered(item));
        }
    });
}

// Top-level widgets in the order their windows were made.
QWidgetList windowsInOpeningOrder()
{
    const QWidgetList widgets = QApplication::topLevelWidgets();
    QWidgetList ordered;
    for (const QWindow* window : QGuiApplication::topLevelWindows()) {
        for (QWidget* widget : widgets) {
            if (widget->windowHandle() == window)
                ordered.append(widget);
        }
    }
    return ordered;
}

// The open windows at the end of the Window menu, as the window list of a menu bar.
void listWindowsOnShow(QMenu* menu)
{
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
        for (QAction* item : menu->actions()) {
            if (item->property(windowListProperty).toBool())
                delete item;
        }
        QWidget* key = QApplication::activeWindow();
        bool first = true;
        for (QWidget* window : windowsInOpeningOrder()) {
            if (!window->isVisible() || window->windowType() != Qt::Window || window->windowTitle().isEmpty())
                continue;
            if (first) {
                QAction* separator = menu->addSeparator();
                separator->setProperty(windowListProperty, true);
                first = false;
            }
            QAction* item = menu->addAction(window->windowTitle());
            item->setProperty(windowListProperty, true);
            item->setCheckable(true);
            item->setChecked(window == key);
            QObject::connect(item, &QAction::triggered, window, [window = QPointer<QWidget>(window)] {
                if (!window)
                    return;
                window->showNormal();
                window->raise();
                window->activateWindow();
            });
        }
    });
}

class Builder {
public:
    explicit Builder(AppDelegate* delegate)
        : m_delegate(delegate)
    {
    }

    void fill(QMenu* menu, const std::vector<MenuEntry>& entries, bool alwaysEnabled)
    {
        for (const MenuEntry& entry : entries) {
            switch (entry.kind) {
            case MenuEntry::Kind::separator:
                menu->addSeparator();
                break;
            case MenuEntry::Kind::item:
                menu->addAction(makeItem(entry, shownTitle(entry), menu, alwaysEnabled));
                break;
            case MenuEntry::Kind::submenu:
                menu->addMenu(makeSubmenu(entry, menu));
                break;
            case MenuEntry::Kind::encodingItems: {
                const std::vector<TextEncoding>& encodings = TextEncoding::all();
                for (size_t index = 0; index < encodings.size(); ++index) {
                    QAction* item = makeItem(entry, Localization::string(encodings[index].menuTitle()), menu, false);
                    item->setData(int(index));
                    menu->addAction(item);
                }
                break;
            }
            case MenuEntry::Kind::lineEndingItems:
                for (LineEnding ending : allLineEndings) {
                    QAction* item = makeItem(entry, Localization::string(rawValue(ending).toUpper()), menu, false);
                    item->setData(rawValue(ending));
                    menu->addAction(item);
                }
                break;
            }
        }
    }

    QMenu* makeSubmenu(const MenuEntry& entry, QWidget* parent)
    {
        auto* menu = new QMenu(shownTitle(entry), parent);
        switch (entry.role) {
        case MenuEntry::Role::recentDocuments:
            if (m_delegate) {
                m_delegate->setMainRecentMenu(menu);
                fillNowAndOnOpening(menu, &AppDelegate::populateRecentMenu);
            }
            break;
        case MenuEntry::Role::editorThemes:
            if (m_delegate)
                m_delegate->populateEditorThemeMenu(menu);
            break;
        case MenuEntry::Role::savedMacros:
            if (m_delegate) {
                m_delegate->setSavedMacroMenu(menu);
                fillNowAndOnOpening(menu, &AppDelegate::populateSavedMacroMenu);
            }
            break;
        case MenuEntry::Role::none:
            break;
        }
        fill(menu, entry.children, false);
        validateOnShow(menu);
        return menu;
    }

private:
    // A list that changes outside the menu (files opened, macros saved) is read
    // again each time the menu opens.
    void fillNowAndOnOpening(QMenu* menu, void (AppDelegate::*populate)(QMenu*))
    {
        (m_delegate->*populate)(menu);
        QObject::connect(menu, &QMenu::aboutToShow, m_delegate,
                         [delegate = m_delegate, menu, populate] { (delegate->*populate)(menu); });
    }

    QAction* makeItem(const MenuEntry& entry, const QString& title, QObject* parent, bool alwaysEnabled)
    {
        auto* item = new QAction(title, parent);
        item->setEnabled(entry.enabled);
        if (entry.action.isEmpty())
            return item;
        CommandRouter::setCommand(item, entry.action,
                                  entry.target == MenuEntry::Target::delegate ? m_delegate : nullptr);
        item->setEnabled(entry.enabled && isRegistered(item));
        if (!entry.image.isEmpty()) {
            item->setProperty("symbolName", entry.image);
            item->setIcon(MenuSymbolImages::icon(entry.image));
        }
        if (alwaysEnabled)
            item->setProperty(alwaysEnabledProperty, true);
        const QKeySequence keys = entry.key.keySequence();
        if (!keys.isEmpty()) {
            item->setProperty(keyEquivalentProperty, keys);
            if (m_boundKeys.contains(keys)) {
                item->setProperty(keyHintProperty, keys.toString(QKeySequence::NativeText));
                item->setText(title + QLatin1Char('\t') + item->property(keyHintProperty).toString());
            } else {
                m_boundKeys.insert(keys);
                item->setShortcut(keys);
                item->setShortcutContext(Qt::WindowShortcut);
            }
        }
        QObject::connect(item, &QAction::triggered, item, [item] { CommandRouter::send(item); });
        return item;
    }

    AppDelegate* m_delegate;
    QSet<QKeySequence> m_boundKeys;
};

void showInstalledMenus(QMainWindow* window)
{
    QMenuBar* bar = window->menuBar();
    bar->clear();
    if (QMenuBar* model = state().installed) {
        for (QAction* menu : model->actions())
            bar->addAction(menu);
    }
}

void retranslateKeyHints(const QList<QAction*>& items)
{
    for (QAction* item : items) {
        if (QMenu* submenu = item->menu()) {
            retranslateKeyHints(submenu->actions());
            continue;
        }
        const QString hint = item->property(keyHintProperty).toString();
        if (hint.isEmpty())
            continue;
        const QString title = item->text().section(QLatin1Char('\t'), 0, 0);
        item->setText(Localization::staticText(title) + QLatin1Char('\t') + hint);
    }
}

} // namespace

std::unique_ptr<QMenuBar> MainMenu::make(AppDelegate* delegate)
{
    auto bar = std::make_unique<QMenuBar>();
    bar->setObjectName(QStringLiteral("MainMenu"));
    Builder builder(delegate);
    const std::vector<MenuEntry> menus = MainMenuTree::menus(GrammarCatalog::shared().hasBundledPacks());
    for (size_t index = 0; index < menus.size(); ++index) {
        const MenuEntry& entry = menus[index];
        auto* menu = new QMenu(shownTitle(entry), bar.get());
        // The application menu's registered items are always enabled.
        builder.fill(menu, entry.children, index == 0);
        validateOnShow(menu);
        if (entry.title == QStringLiteral("視窗"))
            listWindowsOnShow(menu);
        bar->addMenu(menu);
    }
    return bar;
}

void MainMenu::localize(QMenuBar* menu)
{
    if (!menu)
        return;
    Localization::localize(menu);
    retranslateKeyHints(menu->actions());
}

namespace {

void collectKeys(const QList<QAction*>& items, QList<QKeySequence>& keys)
{
    for (QAction* item : items) {
        if (const QVariant key = item->property(keyEquivalentProperty); key.isValid())
            keys.append(key.value<QKeySequence>());
        if (QMenu* submenu = item->menu())
            collectKeys(submenu->actions(), keys);
    }
}

} // namespace

void MainMenu::install(std::unique_ptr<QMenuBar> menu)
{
    MenuState& menus = state();
    static const bool releasedWithApplication = [] {
        qAddPostRoutine([] { delete std::exchange(state().installed, nullptr); });
        return true;
    }();
    Q_UNUSED(releasedWithApplication);
    std::unique_ptr<QMenuBar> previous(std::exchange(menus.installed, menu.release()));
    QList<QKeySequence> keys;
    if (menus.installed)
        collectKeys(menus.installed->actions(), keys);
    Platform::TextView::setKeysReservedByMenus(std::move(keys));
    menus.windows.removeAll(nullptr);
    for (const QPointer<QMainWindow>& window : std::as_const(menus.windows))
        showInstalledMenus(window);
}

QMenuBar* MainMenu::installed()
{
    return state().installed;
}

void MainMenu::rebuild(AppDelegate* delegate)
{
    install(make(delegate));
    localize(installed());
}

void MainMenu::attach(QMainWindow* window)
{
    MenuState& menus = state();
    menus.windows.removeAll(nullptr);
    if (!menus.windows.contains(window))
        menus.windows.append(window);
    showInstalledMenus(window);
}
