#include "TextContextMenu.h"

#include "CommandRouter.h"

#include <Korvex/Appearance/Localization.h>

#include <QMenu>

QMenu* TextContextMenu::make(QWidget* parent)
{
    struct Entry {
        const char* title;  // none: a separator
        const char* selector;
    };
    static constexpr Entry entries[] = {
        {"復原", "undo:"},  {"重做", "redo:"},  {nullptr, nullptr},     {"剪下", "cut:"}, {"複製", "copy:"},
        {"貼上", "paste:"}, {"刪除", "delete:"}, {nullptr, nullptr}, {"全選", "selectAll:"},
    };
    auto* menu = new QMenu(parent);
    for (const Entry& entry : entries) {
        if (!entry.title) {
            menu->addSeparator();
            continue;
        }
        QAction* item = menu->addAction(Localization::string(QString::fromUtf8(entry.title)));
        CommandRouter::setCommand(item, QString::fromLatin1(entry.selector), nullptr);
        item->setEnabled(CommandRouter::validate(item));
        QObject::connect(item, &QAction::triggered, item, [item] { CommandRouter::send(item); });
    }
    return menu;
}
