#pragma once

class EditorViewController;
class TabBarController;

// Gives a top-level editor its window's tab strip: a controller whose delegate
// is the editor, with its view inside the editor's root view (the editor
// places it below the toolbar). Pane editors get none. Returns the controller,
// owned by the editor; none for a pane editor.
TabBarController* setupTabBar(EditorViewController& editor);
