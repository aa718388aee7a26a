#include "ViewSwitches.h"

#include "EditorChrome.h"
#include "EditorFeatures.h"
#include "EditorTextView.h"
#include "EditorHighlightFeature.h"
#include "EditorViewController.h"
#include "EditorStatusBar.h"

#include <Platform/Foundation/UserDefaults.h>

#include <vector>

namespace {

void store(const char* key, bool value)
{
    Platform::UserDefaults::standard().setBool(QString::fromLatin1(key), value);
}

} // namespace

void ViewSwitches::setLineNumbers(EditorViewController& editor, bool shown)
{
    for (EditorTextView* view : editor.textViews()) {
        view->showsLineNumbers = shown;
        view->setTextContainerInset(QSizeF(shown ? 50 : 5, 4));
        view->updateLineNumberLabels();
        view->update();
    }
    store("ShowLineNumbers", shown);
    editor.relayout();
}

void ViewSwitches::setInvisibles(EditorViewController& editor, bool shown)
{
    store("ShowInvisibles", shown);
    for (EditorTextView* view : editor.textViews()) {
        if (view->showsInvisibles == shown)
            continue;
        view->showsInvisibles = shown;
        view->invalidateInvisibleGlyphs();
    }
    editor.scheduleSyntaxHighlight();
}

void ViewSwitches::setMinimap(EditorViewController& editor, bool shown)
{
    store("ShowMinimap", shown);
    // The column's owner lays the editor out and draws or lets go.
    editor.chrome().switchSideColumn(shown);
    if (shown)
        editor.bringChromeToFront();
}

void ViewSwitches::setStatusBar(EditorViewController& editor, bool shown)
{
    store("ShowStatusBar", shown);
    if (EditorStatusBar* bar = EditorFeatures::find<EditorStatusBar>(editor))
        bar->setShown(shown);
}

void ViewSwitches::setHighlighting(EditorViewController& editor, bool enabled)
{
    store("HighlightingEnabled", enabled);
    if (enabled) {
        editor.scheduleSyntaxHighlight();
    } else {
        // Off takes the colours away at once; on waits for the highlighter.
        EditorFeatures::of<EditorHighlightFeature>(editor).applySyntaxHighlight();
        EditorFeatures::of<EditorHighlightFeature>(editor).requestTreeSitterHighlight();
    }
    editor.chrome().redrawSideColumn();
}

void ViewSwitches::setWordWrap(EditorViewController& editor, bool enabled)
{
    editor.setWordWrapEnabled(enabled);
    store("WordWrap", enabled);
    editor.relayout();
}

void ViewSwitches::setAutoIndent(EditorViewController& editor, bool enabled)
{
    store("AutoIndent", enabled);
    if (EditorTextView* view = editor.editorTextView())
        view->autoIndentEnabled = enabled;
}

void ViewSwitches::setSoftTabs(EditorViewController& editor, bool enabled)
{
    store("SoftTabs", enabled);
    if (EditorTextView* view = editor.editorTextView())
        view->useSoftTabs = enabled;
}
