#pragma once

class EditorViewController;
class TabBarController;

// Gives a top-level editor its window's tab strip: a controller whose delegate
// is the editor, with its view inside the editor's root view (the editor
// places it below the toolbar). `editor` is a window's editor (the editors of
// its panes have no tab strip). Returns the controller, owned by the editor.
TabBarController* setupTabBar(EditorViewController& editor);
