#pragma once

#include <QObject>

#include <memory>

class EditorHost;
class EditorViewController;

// The features an editor carries (autosave, find, language state, Markdown
// documents and mode, minimap, highlighting, file watching, closed tabs, file moves, the file
// opener; a pane's editor fewer), built from one list by whoever makes an
// editor. They follow the editor through its events and find each other
// through its feature lookup.
namespace EditorFeatures {

// Makes `editor` a window's editor: builds a window's features on it, in the
// list's order, hands it the file opener as its document reader and has it make
// its panes' editors with makePaneEditor. Once per editor, before its view is loaded.
void install(EditorViewController& editor);

// A new window editor of `host` with its features installed.
std::unique_ptr<EditorViewController> makeEditor(EditorHost& host, QObject* parent = nullptr);

// A new editor for an extra pane of `window`'s window: the same editor as a
// window's, with only what a pane's view uses of the list (its window does the
// rest), reaching the application through `window`'s host and sharing its
// session. `window` outlives it (its pane tree owns it).
std::unique_ptr<EditorViewController> makePaneEditor(EditorViewController& window);

// The installed feature of `editor` with the given type (none: not installed).
QObject* lookup(const EditorViewController& editor, const QMetaObject& type);

// The feature of type `Feature` installed on `editor`: how features that need
// each other, commands and tests find one. It must be installed (a command that
// may reach a pane's editor asks with `of` only for a feature panes carry).
template <typename Feature>
Feature* find(const EditorViewController& editor);
template <typename Feature>
Feature& of(const EditorViewController& editor)
{
    return *find<Feature>(editor);
}

// The feature of type `Feature` installed on `editor`, or null: how a command
// of a window-only feature finds that a pane's editor lacks it.
template <typename Feature>
Feature* find(const EditorViewController& editor)
{
    return static_cast<Feature*>(lookup(editor, Feature::staticMetaObject));
}

// No tree-sitter colours, no find highlights and no minimap picture are kept.
bool transientCachesEmptyForTesting(const EditorViewController& editor);

} // namespace EditorFeatures
