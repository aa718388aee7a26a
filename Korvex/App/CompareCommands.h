#pragma once

class CommandRegistry;
class CompareViewController;
class QWidget;

// The main menu's file and find commands as the compare window answers them: the
// router tries the compare window first, so that while it is the key window Save,
// Save As, Save All, Reload, Close Tab and the find items act on the comparison
// instead of a document window's editor. Main thread only.
namespace CompareCommands {

// The comparison shown in `window`; none when it is not a compare window.
CompareViewController* viewIn(QWidget* window);

void registerCommands(CommandRegistry& registry);

} // namespace CompareCommands
