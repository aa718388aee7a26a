#include "EditorFeatures.h"

#include "EditorAutoSave.h"
#include "EditorClosedTabsFeature.h"
#include "EditorFileMoveFeature.h"
#include "EditorFileOpener.h"
#include "EditorFileWatchFeature.h"
#include "EditorHighlightFeature.h"
#include "EditorPaneTree.h"
#include "EditorViewController.h"

#include <Korvex/Editor/Find/EditorFindFeature.h>
#include <Korvex/Editor/Language/EditorLanguageEdits.h>
#include <Korvex/Editor/Language/EditorLanguageFeature.h>
#include <Korvex/Editor/MarkdownMode/EditorMarkdownMode.h>
#include <Korvex/Editor/Minimap/EditorMinimapFeature.h>

namespace {

using Factory = QObject* (*)(EditorViewController&);

template <typename Feature>
QObject* make(EditorViewController& editor)
{
    return new Feature(editor);
}

// In this order: a feature may use the ones before it while it is built, and
// features subscribed earlier hear an event first.
constexpr Factory features[] = {
    &make<EditorAutoSave>,
    &make<EditorFindFeature>,
    &make<EditorLanguageFeature>,
    &make<EditorLanguageEdits>,
    &make<EditorMarkdownMode>,
    &make<EditorMinimapFeature>,
    &make<EditorHighlightFeature>,
    &make<EditorFileWatchFeature>,
    &make<EditorClosedTabsFeature>,
    &make<EditorFileMoveFeature>,
    &make<EditorFileOpener>,
};

template <typename Feature>
Feature& featureOf(const EditorViewController& editor)
{
    return *static_cast<Feature*>(editor.feature(Feature::staticMetaObject));
}

} // namespace

void EditorFeatures::install(EditorViewController& editor)
{
    for (const Factory factory : features)
        editor.addFeature(factory(editor));
    // A pane's editor reaches the application through its window's host.
    editor.panes().setEditorFactory([&host = editor.host()] { return makeEditor(host); });
}

std::unique_ptr<EditorViewController> EditorFeatures::makeEditor(EditorHost& host, QObject* parent)
{
    auto editor = std::make_unique<EditorViewController>(host, parent);
    install(*editor);
    return editor;
}

// The editor's named features, found by type.
EditorAutoSave& EditorViewController::autoSave() const
{
    return featureOf<EditorAutoSave>(*this);
}

EditorFindFeature& EditorViewController::find() const
{
    return featureOf<EditorFindFeature>(*this);
}

EditorLanguageFeature& EditorViewController::language() const
{
    return featureOf<EditorLanguageFeature>(*this);
}

EditorLanguageEdits& EditorViewController::languageEdits() const
{
    return featureOf<EditorLanguageEdits>(*this);
}

EditorMarkdownMode& EditorViewController::markdown() const
{
    return featureOf<EditorMarkdownMode>(*this);
}

EditorMinimapFeature& EditorViewController::minimap() const
{
    return featureOf<EditorMinimapFeature>(*this);
}

EditorHighlightFeature& EditorViewController::highlighting() const
{
    return featureOf<EditorHighlightFeature>(*this);
}

EditorFileWatchFeature& EditorViewController::fileWatching() const
{
    return featureOf<EditorFileWatchFeature>(*this);
}

EditorClosedTabsFeature& EditorViewController::closedTabs() const
{
    return featureOf<EditorClosedTabsFeature>(*this);
}

EditorFileOpener& EditorViewController::opener() const
{
    return featureOf<EditorFileOpener>(*this);
}
