#pragma once

#include "FlatToolbarItemID.h"

#include <Korvex/Commands/CommandDescription.h>

#include <QString>

#include <optional>

// When a toolbar button is enabled: the rule of its command (CommandDescription::enabling).
using ToolbarEnablingRule = CommandEnabling;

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
