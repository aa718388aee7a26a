#include "EditorFeatureTable.h"

#include <Korvex/Editor/EditorAutoSave.h>
#include <Korvex/Editor/EditorClosedTabsFeature.h>
#include <Korvex/Editor/EditorFileMoveFeature.h>
#include <Korvex/Editor/EditorFileOpener.h>
#include <Korvex/Editor/EditorFileWatchFeature.h>
#include <Korvex/Editor/EditorHighlightFeature.h>
#include <Korvex/Editor/EditorPaneTree.h>
#include <Korvex/Editor/EditorStatusBar.h>
#include <Korvex/Editor/EditorWindowFrame.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/Editor/EditorViewController.h>

#include <Korvex/Editor/Find/EditorFindFeature.h>
#include <Korvex/Editor/Language/EditorLanguageEdits.h>
#include <Korvex/Editor/Language/EditorLanguageFeature.h>
#include <Korvex/Editor/MarkdownMode/EditorMarkdownDocument.h>
#include <Korvex/Editor/MarkdownMode/EditorMarkdownMode.h>
#include <Korvex/Editor/Minimap/EditorMinimapFeature.h>
#include <Korvex/Editor/Minimap/MinimapImageView.h>

namespace {

using EditorFeatures::of;

using Factory = QObject* (*)(EditorViewController&);

template <typename Feature>
QObject* make(EditorViewController& editor)
{
    return new Feature(editor);
}

struct Entry {
    Factory window;
    // What a pane's editor carries instead (none: nothing): the feature works on
    // the pane's view, or a command sent while the pane has the focus reaches it there.
    Factory pane;
};

// In this order: a feature may use the ones before it while it is built, and
// features subscribed earlier hear an event first. What a pane leaves out is
// the window's work: the window's frame (title, focus, appearance), its status
// line, autosave (which writes every document of the window from its window's
// editor), the minimap beside the window's text, the Markdown toolbar and
// preview in the window's top bars and split column, the closed tabs and the
// files being read, which belong to the window's tab strip.
constexpr Entry features[] = {
    {&make<EditorWindowFrame>, nullptr},
    {&make<EditorStatusBar>, nullptr},
    {&make<EditorAutoSave>, nullptr},
    {&make<EditorFindFeature>, &make<EditorFindFeature>},
    {&make<EditorLanguageFeature>, &make<EditorLanguageFeature>},
    {&make<EditorLanguageEdits>, &make<EditorLanguageEdits>},
    {&make<EditorMarkdownDocument>, &make<EditorMarkdownDocument>},
    {&make<EditorMarkdownMode>, nullptr},
    {&make<EditorMinimapFeature>, nullptr},
    {&make<EditorHighlightFeature>, &make<EditorHighlightFeature>},
    {&make<EditorFileWatchFeature>, &make<EditorFileWatchFeature>},
    {&make<EditorClosedTabsFeature>, nullptr},
    {&make<EditorFileMoveFeature>, &make<EditorFileMoveFeature>},
    {&make<EditorFileOpener>, nullptr},
};

} // namespace

void EditorFeatureTable::install(EditorViewController& editor)
{
    for (const Entry& entry : features)
        editor.addFeature(entry.window(editor));
    // A window's editor reads its files through the opener (a pane opens none),
    // and its panes' editors reach the application through its host.
    editor.setDocumentReader(&of<EditorFileOpener>(editor));
    editor.panes().setEditorFactory([&editor] { return makePaneEditor(editor); });
}

std::unique_ptr<EditorViewController> EditorFeatureTable::makeEditor(EditorHost& host, QObject* parent)
{
    auto editor = std::make_unique<EditorViewController>(host, parent);
    install(*editor);
    return editor;
}

std::unique_ptr<EditorViewController> EditorFeatureTable::makePaneEditor(EditorViewController& window)
{
    auto editor = std::make_unique<EditorViewController>(window.host());
    editor->joinWindowAsPane(window);
    for (const Entry& entry : features)
        if (entry.pane)
            editor->addFeature(entry.pane(*editor));
    return editor;
}

bool EditorFeatureTable::transientCachesEmptyForTesting(const EditorViewController& editor)
{
    const MinimapImageView* minimapView = of<EditorMinimapFeature>(editor).view();
    return of<EditorHighlightFeature>(editor).treeSitterTokens().empty()
        && of<EditorFindFeature>(editor).findController().highlightRanges().empty()
        && (!minimapView || minimapView->image().isNull());
}
