#pragma once

#include "CommandContext.h"
#include "KeyEquivalent.h"

#include <optional>

// When a command's toolbar button is enabled, decided from its editor's state
// (ToolbarEnabling reads it). Menu items, keys and palette rows stay offered while
// the command's receiver is present: a command that cannot act now does nothing.
enum class CommandEnabling {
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

// How a command shows as a toolbar button, where that differs from its menu item.
struct CommandToolbarFace {
    const char* title = nullptr;   // none: the command's title
    const char* icon = "";         // icon-set name without the "tabler-" prefix; empty: the symbol
    const char* symbol = nullptr;  // the system symbol shown when the icon set has no such image
};

// A switch's check mark as the command's receiver shows it now; none: no mark
// (no receiver to read it from).
using CommandCheckMark = std::optional<bool> (*)(const CommandContext& context);

// Everything the interface shows of one command, registered once by the module
// that implements it (CommandRegistry::describe), under the id its handlers are
// registered with. Menus, the toolbar catalog and the palette list ids only and
// read title, key, image and the toolbar's enabling rule from here. Texts are Traditional Chinese
// source strings, translated when shown.
struct CommandDescription {
    const char* id = "";
    const char* title = "";             // the menu item's title
    KeyEquivalent key{};                // the main menu's key equivalent
    const char* image = "";             // the menu item's symbol; empty: none
    const char* paletteTitle = nullptr; // the palette row's title; none: `title`
    CommandToolbarFace toolbar{};
    CommandEnabling enabling = CommandEnabling::always;
    // A switch's check mark; none: the command is no switch. Read fresh each time
    // a menu opens, a palette row or a key asks.
    CommandCheckMark checked = nullptr;
    // The command acts on the window's own editor even while an extra pane has
    // the focus: the tab strip, the panes and the split editor, the sidebar, the
    // window pin and the toolbar belong to the window.
    bool actsOnWindow = false;
};
