#pragma once

#include <memory>

class CommandRegistry;
class CompareCommandSending;
class CompareViewController;
class QWidget;

// The commands the compare window answers. The main menu's file and find
// commands: the router tries the compare window first, so that while it is the
// key window Save, Save As, Save All, Reload, Close Tab and the find items act on
// the comparison instead of a document window's editor. And the window's own
// pop-up menus (file, ignore, "more"), whose items send their commands through
// the router like the main menu's items, so that macro recording and the palette
// reach them too. Main thread only.
namespace CompareCommands {

// The comparison shown in `window`; none when it is not a compare window.
CompareViewController* viewIn(QWidget* window);

void registerCommands(CommandRegistry& registry);

// The compare host's command service: sends a pop-up menu item's command through
// the command router.
std::shared_ptr<CompareCommandSending> makeCommandSender();

} // namespace CompareCommands
