#pragma once

#include "FlatToolbarItemID.h"

#include <QString>

#include <optional>

// When a toolbar button is enabled, decided from its window's editor.
enum class ToolbarEnablingRule {
    always,
    document,     // the editor shows a document
    modified,     // ... and it is modified
    anyModified,  // some tab's document is modified (no tab strip or no tabs: as modified)
    file,         // the shown document has a file
    editable,     // the editor has an editable text view
    textView,     // the editor has a text view
    selection,    // the text view's selection is not empty
    canUndo,
    canRedo,
    macro,        // the recorded macro has a step
};

// One command of the toolbar catalog.
struct FlatToolbarItemSpec {
    FlatToolbarItemID id = FlatToolbarItemID::more;
    // Traditional Chinese source text of the title (tool tip, accessibility label,
    // the customization dialog's row).
    QString labelKey;
    // Icon-set name without the "tabler-" prefix; empty: the fallback symbol is shown.
    QString iconName;
    // The command the button sends through the command router.
    QString action;
    // The last command of a group: the toolbar leaves the wider gap after it.
    bool groupEnd = false;
    // The system symbol shown when the icon set has no image of that name.
    std::optional<QString> fallbackSymbol;
    ToolbarEnablingRule enabling = ToolbarEnablingRule::always;

    friend bool operator==(const FlatToolbarItemSpec&, const FlatToolbarItemSpec&) = default;
};
