#pragma once

#include "FlatToolbarItemID.h"

#include <QList>

class EditorViewController;
class FlatToolbarView;
class ToolbarCommandHost;

// The flat toolbar of a document window's editor and the three commands that
// manage it. The window chrome installs it once, on the window's editor (the
// editors of its panes have none).
namespace FlatToolbarSetup {

// Creates the toolbar in the editor view's top band (kept across the full width
// and 30 points high), with the row the settings give, and keeps its buttons'
// states current as the editor's documents, text and selection change. Returns
// the existing toolbar when there is one. `editor` is a window's editor; `host`
// runs the toolbar's commands and outlives it.
FlatToolbarView* setupFlatToolbar(EditorViewController& editor, ToolbarCommandHost& host);

// Stores `order` as the toolbar order, removes the hidden items and gives this
// window's toolbar the new row; other windows keep theirs until rebuilt.
void applyToolbarOrder(EditorViewController& editor, const QList<FlatToolbarItemID>& order);
// Switches between the small and the normal toolbar and lays this window's out again.
void toggleSmallToolbar(EditorViewController& editor);
// Removes the toolbar settings and gives this window's toolbar the default row.
void resetToolbar(EditorViewController& editor);
// Runs the customization dialog for this window, application-modal.
void customizeToolbar(EditorViewController& editor);

} // namespace FlatToolbarSetup
