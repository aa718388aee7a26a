#pragma once

class EditorViewController;
class SidebarHost;
class SidebarViewController;

// Gives a top-level editor its window's sidebar: the sidebar with the editor as
// its delegate, its view and resize handle inside the editor's root view (the
// editor places them at the left edge, hidden at first), the tab strip's sidebar
// button, its theme, and the outline and diagnostics of the shown document.
// `editor` is a window's editor (the editors of its panes have no sidebar).
// Returns the sidebar, owned by the editor, reaching the application through
// `host`.
SidebarViewController* setupSidebar(EditorViewController& editor, SidebarHost& host);
