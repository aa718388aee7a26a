#include "ToolbarEnabling.h"

#include <algorithm>

bool ToolbarEnabling::isEnabled(ToolbarEnablingRule rule, const ToolbarEditorFacts& facts)
{
    const bool modified = facts.hasDocument && facts.documentModified;
    switch (rule) {
    case ToolbarEnablingRule::always:
        return true;
    case ToolbarEnablingRule::document:
        return facts.hasDocument;
    case ToolbarEnablingRule::modified:
        return modified;
    case ToolbarEnablingRule::anyModified:
        if (facts.tabsModified && !facts.tabsModified->empty())
            return std::ranges::any_of(*facts.tabsModified, [](bool each) { return each; });
        return modified;
    case ToolbarEnablingRule::file:
        return facts.hasDocument && facts.documentHasFile;
    case ToolbarEnablingRule::editable:
        return facts.hasTextView && facts.editable;
    case ToolbarEnablingRule::textView:
        return facts.hasTextView;
    case ToolbarEnablingRule::selection:
        return facts.hasTextView && facts.hasSelection;
    case ToolbarEnablingRule::canUndo:
        return facts.hasTextView && facts.canUndo;
    case ToolbarEnablingRule::canRedo:
        return facts.hasTextView && facts.canRedo;
    case ToolbarEnablingRule::macro:
        return facts.recordedMacroSteps > 0;
    }
    return false;
}
