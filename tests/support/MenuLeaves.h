#pragma once

#include <QAction>
#include <QList>
#include <QMenu>

// Every item of `menu` that runs something: submenu items are walked into, separators
// left out, in the menu's order.
inline QList<QAction*> menuLeaves(const QMenu* menu)
{
    QList<QAction*> result;
    for (QAction* item : menu->actions()) {
        if (item->menu())
            result += menuLeaves(item->menu());
        else if (!item->isSeparator())
            result << item;
    }
    return result;
}
