#pragma once

#include <QObject>

#include <memory>

class EditorHost;
class EditorViewController;

// The features every editor carries (autosave, find, language state, Markdown
// mode, minimap, highlighting, file watching, closed tabs, file moves, the file
// opener), built from one list by whoever makes an editor. They follow the
// editor through its events and find each other through its feature lookup.
namespace EditorFeatures {

// Builds the list's features on `editor`, in the list's order, and has its pane
// editors made the same way. Once per editor, before its view is loaded.
void install(EditorViewController& editor);

// A new editor of `host` with its features installed.
std::unique_ptr<EditorViewController> makeEditor(EditorHost& host, QObject* parent = nullptr);

} // namespace EditorFeatures
