#pragma once

#include "FlatToolbarItemSpec.h"

#include <optional>
#include <vector>

// What the enabling rules read of a window's editor, gathered once per refresh.
struct ToolbarEditorFacts {
    bool hasDocument = false;
    bool documentModified = false;
    bool documentHasFile = false;
    // The modified flags of the tab strip's documents in tab order; none without a tab strip.
    std::optional<std::vector<bool>> tabsModified;
    bool hasTextView = false;
    bool editable = false;
    bool hasSelection = false;
    bool canUndo = false;
    bool canRedo = false;
    int recordedMacroSteps = 0;
};

namespace ToolbarEnabling {

// Whether a button under `rule` is enabled for an editor described by `facts`.
bool isEnabled(ToolbarEnablingRule rule, const ToolbarEditorFacts& facts);

} // namespace ToolbarEnabling
