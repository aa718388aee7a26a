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
#include <Korvex/Editor/Minimap/MinimapImageView.h>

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

} // namespace

void EditorFeatures::install(EditorViewController& editor)
{
    for (const Factory factory : features)
        editor.addFeature(factory(editor));
    // The controller reads its files through the opener.
    editor.setDocumentReader(&of<EditorFileOpener>(editor));
    // A pane's editor reaches the application through its window's host.
    editor.panes().setEditorFactory([&host = editor.host()] { return makeEditor(host); });
}

std::unique_ptr<EditorViewController> EditorFeatures::makeEditor(EditorHost& host, QObject* parent)
{
    auto editor = std::make_unique<EditorViewController>(host, parent);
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
