#pragma once

#include <QObject>

class EditorViewController;

// How the features an editor carries find each other, and how commands and
// tests find one: by type, among those installed on the editor. Which features
// an editor carries is decided outside the editor (EditorFeatureTable).
namespace EditorFeatures {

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

} // namespace EditorFeatures
