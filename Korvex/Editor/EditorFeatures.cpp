#include "EditorFeatures.h"

#include "EditorAutoSave.h"
#include "EditorClosedTabsFeature.h"
#include "EditorFileMoveFeature.h"
#include "EditorFileOpener.h"
#include "EditorFileWatchFeature.h"
#include "EditorHighlightFeature.h"
#include "EditorPaneTree.h"
#include "EditorStatusBar.h"
#include "EditorViewController.h"

#include <Korvex/Editor/Find/EditorFindFeature.h>
#include <Korvex/Editor/Language/EditorLanguageEdits.h>
#include <Korvex/Editor/Language/EditorLanguageFeature.h>
#include <Korvex/Editor/MarkdownMode/EditorMarkdownDocument.h>
#include <Korvex/Editor/MarkdownMode/EditorMarkdownMode.h>
#include <Korvex/Editor/Minimap/EditorMinimapFeature.h>
#include <Korvex/Editor/Minimap/MinimapImageView.h>

namespace {

using Factory = QObject* (*)(EditorViewController&);

template <typename Feature>
QObject* make(EditorViewController& editor)
{
    return new Feature(editor);
}

struct Entry {
    Factory make;
    // A pane's editor carries it too: it works on the pane's view, or a
    // command sent while the pane has the focus reaches it there.
    bool inPanes;
};

// In this order: a feature may use the ones before it while it is built, and
// features subscribed earlier hear an event first. What a pane leaves out is
// the window's work: autosave writes every document of the window from its
// window's editor, the minimap stands beside the window's text, the Markdown
// toolbar and preview stand in the window's top bars and split column, the closed
// tabs and the files being read belong to the window's tab strip.
constexpr Entry features[] = {
    {&make<EditorStatusBar>, false},
    {&make<EditorAutoSave>, false},
    {&make<EditorFindFeature>, true},
    {&make<EditorLanguageFeature>, true},
    {&make<EditorLanguageEdits>, true},
    {&make<EditorMarkdownDocument>, true},
    {&make<EditorMarkdownMode>, false},
    {&make<EditorMinimapFeature>, false},
    {&make<EditorHighlightFeature>, true},
    {&make<EditorFileWatchFeature>, true},
    {&make<EditorClosedTabsFeature>, false},
    {&make<EditorFileMoveFeature>, true},
    {&make<EditorFileOpener>, false},
};

} // namespace

void EditorFeatures::install(EditorViewController& editor)
{
    const bool pane = editor.isPaneMode();
    for (const Entry& entry : features)
        if (entry.inPanes || !pane)
            editor.addFeature(entry.make(editor));
    if (pane)
        return;
    // A window's editor reads its files through the opener (a pane opens none),
    // and its panes' editors reach the application through its host.
    editor.setDocumentReader(&of<EditorFileOpener>(editor));
    editor.panes().setEditorFactory([&host = editor.host()] { return makePaneEditor(host); });
}

std::unique_ptr<EditorViewController> EditorFeatures::makeEditor(EditorHost& host, QObject* parent)
{
    auto editor = std::make_unique<EditorViewController>(host, EditorViewController::Role::window, parent);
    install(*editor);
    return editor;
}

std::unique_ptr<EditorViewController> EditorFeatures::makePaneEditor(EditorHost& host)
{
    auto editor = std::make_unique<EditorViewController>(host, EditorViewController::Role::pane);
    install(*editor);
    return editor;
}

QObject* EditorFeatures::lookup(const EditorViewController& editor, const QMetaObject& type)
{
    return editor.feature(type);
}

bool EditorFeatures::transientCachesEmptyForTesting(const EditorViewController& editor)
{
    const MinimapImageView* minimapView = of<EditorMinimapFeature>(editor).view();
    return of<EditorHighlightFeature>(editor).treeSitterTokens().empty()
        && of<EditorFindFeature>(editor).findController().highlightRanges().empty()
        && (!minimapView || minimapView->image().isNull());
}
