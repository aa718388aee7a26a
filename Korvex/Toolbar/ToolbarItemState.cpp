#include "ToolbarItemState.h"

#include "FlatToolbarCatalog.h"
#include "ToolbarCommandHost.h"

#include <Korvex/Documents/Document.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/EditorTabStrip.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>

#include <Platform/Foundation/UndoManager.h>

ToolbarEditorFacts ToolbarItemState::facts(const EditorViewController& editor, const ToolbarCommandHost& host)
{
    ToolbarEditorFacts facts;
    if (const std::shared_ptr<Document>& document = editor.document()) {
        facts.hasDocument = true;
        facts.documentModified = document->isModified;
        facts.documentHasFile = document->fileURL.has_value();
    }
    if (editor.tabBarController()) {
        std::vector<bool> modified;
        for (const std::shared_ptr<Document>& document : editor.tabBarController()->documents())
            modified.push_back(document && document->isModified);
        facts.tabsModified = std::move(modified);
    }
    if (const EditorTextView* view = editor.editorTextView()) {
        facts.hasTextView = true;
        facts.editable = view->isEditable();
        facts.hasSelection = view->selectedRange().length > 0;
        if (const Platform::UndoManager* undo = view->undoManager()) {
            facts.canUndo = undo->canUndo();
            facts.canRedo = undo->canRedo();
        }
    }
    facts.recordedMacroSteps = host.recordedMacroSteps();
    return facts;
}

bool ToolbarItemState::isEnabled(EditorViewController& editor, FlatToolbarItemID id, const ToolbarEditorFacts& facts,
                                 ToolbarCommandHost& host)
{
    if (id == FlatToolbarItemID::more)
        return true;
    const FlatToolbarItemSpec* toolbarItem = FlatToolbarCatalog::entry(id);
    if (!toolbarItem || !ToolbarEnabling::isEnabled(toolbarItem->enabling, facts))
        return false;
    return host.state(toolbarItem->action, editor).enabled;
}

bool ToolbarItemState::isEnabled(EditorViewController& editor, FlatToolbarItemID id, ToolbarCommandHost& host)
{
    return isEnabled(editor, id, facts(editor, host), host);
}

bool ToolbarItemState::isWindowPinned(const EditorViewController& editor)
{
    if (!editor.isViewLoaded())
        return false;
    const QWidget* window = const_cast<EditorViewController&>(editor).view()->window();
    return window && window->isWindow() && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}
