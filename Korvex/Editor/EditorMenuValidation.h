#pragma once

class EditorViewController;
class QAction;

// Menu validation of an editor controller, asked about every menu item whose
// action reaches the editor, each time its menu is shown or its key is tried.
namespace EditorMenuValidation {

// The item's selector is its EditorCommands::selectorProperty. Always true: an item that reaches the editor is enabled whether or not its
// command can do anything now. Sets the check mark of the switch items from the
// stored settings (read afresh at each call) or from this editor's window flags;
// any other item's state is left as it is.
bool validateMenuItem(const EditorViewController& editor, QAction* item);

} // namespace EditorMenuValidation
