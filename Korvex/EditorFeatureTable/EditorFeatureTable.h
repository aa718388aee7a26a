#pragma once

#include <QObject>

#include <memory>

class EditorHost;
class EditorViewController;

// Who builds editors: the one table of the features an editor carries
// (autosave, find, language state, Markdown documents and mode, minimap,
// highlighting, file watching, closed tabs, file moves, the file opener; a
// pane's editor fewer). It stands outside the editor's folder so that the
// feature folders depend on the editor and the editor on none of them.
namespace EditorFeatureTable {

// Makes `editor` a window's editor: builds a window's features on it, in the
// table's order, hands it the file opener as its document reader and has it make
// its panes' editors with makePaneEditor. Once per editor, before its view is loaded.
void install(EditorViewController& editor);

// A new window editor of `host` with its features installed.
std::unique_ptr<EditorViewController> makeEditor(EditorHost& host, QObject* parent = nullptr);

// A new editor for an extra pane of `window`'s window: the same editor as a
// window's, with only what a pane's view uses of the table (its window does the
// rest), reaching the application through `window`'s host and sharing its
// session. `window` outlives it (its pane tree owns it).
std::unique_ptr<EditorViewController> makePaneEditor(EditorViewController& window);

// No tree-sitter colours, no find highlights and no minimap picture are kept.
bool transientCachesEmptyForTesting(const EditorViewController& editor);

} // namespace EditorFeatureTable
