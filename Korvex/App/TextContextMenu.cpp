#include "TextContextMenu.h"

#include "CommandRouter.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Commands/StandardCommandIds.h>

#include <QMenu>

QMenu* TextContextMenu::make(QWidget* parent)
{
    using namespace StandardCommandIds;
    // The commands in order; none: a separator. Titles are the commands' own.
    static constexpr const char* ids[] = {undo, redo, nullptr, cut, copy, paste, deleteSelection, nullptr, selectAll};
    auto* menu = new QMenu(parent);
    for (const char* id : ids) {
        if (!id) {
            menu->addSeparator();
            continue;
        }
        QAction* item = menu->addAction(Localization::string(CommandRegistry::shared().title(QString::fromLatin1(id))));
        CommandRouter::setCommand(item, QString::fromLatin1(id), nullptr);
        item->setEnabled(CommandRouter::validate(item));
        QObject::connect(item, &QAction::triggered, item, [item] { CommandRouter::send(item); });
    }
    return menu;
}
