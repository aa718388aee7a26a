#pragma once

#include <QString>
#include <QVariant>

#include <optional>
#include <span>

class CompareViewController;
class QAction;
class QMenu;

// The commands of the compare window's own pop-up menus (a pane header's file
// menu, the toolbar's ignore and "more" menus), one record each: the item's
// title, what choosing it does and its enabling and check mark. The menus build
// their items from these records; the application registers the same records in
// its command table, so that a menu item, a palette row and a macro step of one
// command act alike. Main thread only.
namespace CompareMenuCommands {

struct State {
    bool enabled = true;
    // A switch's check mark; none: no switch.
    std::optional<bool> checked;
};

struct Command {
    const char* id;
    // The item's source title, translated when shown; null for a known file's
    // item, which shows the file's name.
    const char* title;
    // Runs the command. `item` is the represented object of the item that sent
    // it (see CompareCommandIds), invalid when no item did: a command that needs
    // one then does nothing.
    void (*run)(CompareViewController& view, const QVariant& item);
    // The item's state now; null: enabled, no check mark.
    State (*state)(const CompareViewController& view, const QVariant& item);
};

// Every command, in menu order.
std::span<const Command> all();
// The command `id`; null when it is none of these.
const Command* find(const QString& id);
State stateOf(const Command& command, const CompareViewController& view, const QVariant& item);

// Appends the item of command `id` to `menu`, carrying `item` as its represented
// object, titled `title` (none: the command's translated title), enabled and
// checked as the command says now. Choosing it sends the command through the
// host's command service, or runs it directly when the host has none.
QAction* addItem(QMenu* menu, CompareViewController& view, const char* id, const QVariant& item = {},
                 const QString& title = {});

} // namespace CompareMenuCommands
