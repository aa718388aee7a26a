#pragma once

#include "FlatToolbarItemID.h"
#include "ToolbarEnabling.h"

class EditorViewController;

// Whether a toolbar button of an editor's window is enabled now: its catalog rule
// holds for the editor and the command router has an enabled command for it.
namespace ToolbarItemState {

ToolbarEditorFacts facts(const EditorViewController& editor);
// `more` is always enabled.
bool isEnabled(EditorViewController& editor, FlatToolbarItemID id, const ToolbarEditorFacts& facts);
bool isEnabled(EditorViewController& editor, FlatToolbarItemID id);
// Whether the editor's window stays on top of the others.
bool isWindowPinned(const EditorViewController& editor);

} // namespace ToolbarItemState
