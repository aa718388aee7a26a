#pragma once

#include <Korvex/Commands/CommandRegistry.h>

#include <QString>

#include <optional>

class EditorViewController;

// The check marks of the editor's switch items, asked each time their menu is
// shown or their key is tried.
namespace EditorMenuValidation {

// The mark of the switch item sending `selector` for `editor`: from the stored
// settings (read afresh at each call) or from this editor's window flags; none
// for an item that is no switch.
std::optional<bool> checkMark(const EditorViewController& editor, const QString& selector);
// The validation of a switch command received by the editor: enabled, with the
// mark of checkMark.
CommandState switchState(const CommandContext& context);

} // namespace EditorMenuValidation
