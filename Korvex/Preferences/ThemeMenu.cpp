#include "ThemeMenu.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Appearance/ThemeManager.h>
#include <Platform/Foundation/UserDefaults.h>

#include <QAction>
#include <QMenu>

namespace ThemeMenu {

namespace {

QAction* addCommand(QMenu* menu, const QString& source, const std::function<void()>& handler)
{
    QAction* item = menu->addAction(Localization::string(source));
    QObject::connect(item, &QAction::triggered, menu, [handler] {
        if (handler)
            handler();
    });
    return item;
}

QAction* addThemeItem(QMenu* menu, const QString& title, const std::function<void(QAction*)>& select)
{
    QAction* item = menu->addAction(title);
    item->setCheckable(true);
    QObject::connect(item, &QAction::triggered, menu, [item, select] {
        if (select)
            select(item);
    });
    return item;
}

} // namespace

void populate(QMenu* menu, const Handlers& handlers)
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
        = addThemeItem(menu, Localization::string(QStringLiteral("跟隨系統（VS Code）")), handlers.selectTheme);
    followSystem->setChecked(!themeStored);
    menu->addSeparator();

    QList<EditorTheme> themes = EditorTheme::allThemes();
    themes.append(ThemeManager::shared().customEditorThemes());
    for (const EditorTheme& theme : std::as_const(themes)) {
        QAction* item = addThemeItem(menu, theme.name, handlers.selectTheme);
        item->setData(QVariant::fromValue(theme));
        item->setChecked(themeStored && chosen.name == theme.name && chosen.isDark == theme.isDark);
    }
    menu->addSeparator();

    addCommand(menu, QStringLiteral("編輯自訂主題…"), handlers.openThemeEditor);
    addCommand(menu, QStringLiteral("匯入主題…"), handlers.importTheme);
    addCommand(menu, QStringLiteral("輸出目前主題…"), handlers.exportTheme);
}

std::optional<EditorTheme> themeOf(const QAction* item)
{
    if (!item || item->data().metaType() != QMetaType::fromType<EditorTheme>())
        return std::nullopt;
    return item->data().value<EditorTheme>();
}

} // namespace ThemeMenu
