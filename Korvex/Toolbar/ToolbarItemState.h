#pragma once

#include "FlatToolbarItemID.h"
#include "ToolbarEnabling.h"

class EditorViewController;
class ToolbarCommandHost;

// Whether a toolbar button of an editor's window is enabled now: its command's
// enabling rule holds for the editor and the host has an enabled command for it.
namespace ToolbarItemState {

ToolbarEditorFacts facts(const EditorViewController& editor, const ToolbarCommandHost& host);
// `more` is always enabled.
bool isEnabled(EditorViewController& editor, FlatToolbarItemID id, const ToolbarEditorFacts& facts,
               ToolbarCommandHost& host);
bool isEnabled(EditorViewController& editor, FlatToolbarItemID id, ToolbarCommandHost& host);
// Whether the editor's window stays on top of the others.
bool isWindowPinned(const EditorViewController& editor);

} // namespace ToolbarItemState
