#include "ThemeMenu.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Appearance/ThemeManager.h>
#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Commands/DelegateCommandIds.h>
#include <Platform/Foundation/UserDefaults.h>

#include <QAction>
#include <QMenu>

namespace ThemeMenu {

namespace {

QAction* addCommand(QMenu* menu, const char* id, const CommandBinder& bind)
{
    QAction* item = menu->addAction(Localization::string(CommandRegistry::shared().title(QString::fromLatin1(id))));
    bind(item, id);
    return item;
}

QAction* addThemeItem(QMenu* menu, const QString& title, const CommandBinder& bind)
{
    QAction* item = menu->addAction(title);
    item->setCheckable(true);
    bind(item, DelegateCommandIds::selectEditorTheme);
    return item;
}

} // namespace

void populate(QMenu* menu, const CommandBinder& bind)
{
    // An item may be refilling its own menu from its handler: old items go later.
    const QList<QAction*> oldItems = menu->actions();
    for (QAction* item : oldItems) {
        menu->removeAction(item);
        if (item->parent() == menu)
            item->deleteLater();
    }
    const bool themeStored = Platform::UserDefaults::standard().hasStoredValue(QStringLiteral("EditorTheme"));
    const EditorTheme& chosen = ThemeManager::shared().editorTheme();

    QAction* followSystem
        = addThemeItem(menu, Localization::string(QStringLiteral("跟隨系統（VS Code）")), bind);
    followSystem->setChecked(!themeStored);
    menu->addSeparator();

    QList<EditorTheme> themes = EditorTheme::allThemes();
    themes.append(ThemeManager::shared().customEditorThemes());
    for (const EditorTheme& theme : std::as_const(themes)) {
        QAction* item = addThemeItem(menu, theme.name, bind);
        item->setData(QVariant::fromValue(theme));
        item->setChecked(themeStored && chosen.name == theme.name && chosen.isDark == theme.isDark);
    }
    menu->addSeparator();

    addCommand(menu, DelegateCommandIds::openThemeEditor, bind);
    addCommand(menu, DelegateCommandIds::importEditorTheme, bind);
    addCommand(menu, DelegateCommandIds::exportEditorTheme, bind);
}

std::optional<EditorTheme> themeOf(const QAction* item)
{
    if (!item || item->data().metaType() != QMetaType::fromType<EditorTheme>())
        return std::nullopt;
    return item->data().value<EditorTheme>();
}

} // namespace ThemeMenu
