#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// The fourteen commands of the compare toolbar, in toolbar order; a button's
// tag is its action's position in allCompareToolbarActions. The raw value is
// the case name.
enum class CompareToolbarAction {
    newComparison,
    recompare,
    stop,
    ignore,
    previous,
    next,
    copyRight,
    copyLeft,
    swap,
    save,
    changes,
    find,
    syntax,
    more,
};

inline constexpr std::array<CompareToolbarAction, 14> allCompareToolbarActions{
    CompareToolbarAction::newComparison, CompareToolbarAction::recompare, CompareToolbarAction::stop,
    CompareToolbarAction::ignore,        CompareToolbarAction::previous,  CompareToolbarAction::next,
    CompareToolbarAction::copyRight,     CompareToolbarAction::copyLeft,  CompareToolbarAction::swap,
    CompareToolbarAction::save,          CompareToolbarAction::changes,   CompareToolbarAction::find,
    CompareToolbarAction::syntax,        CompareToolbarAction::more};

QString rawValue(CompareToolbarAction action);
// Exact, case-sensitive; none for anything but the fourteen case names.
std::optional<CompareToolbarAction> compareToolbarActionFromRawValue(QStringView raw);
// The action at `tag`, none outside 0 … 13.
std::optional<CompareToolbarAction> compareToolbarActionFromTag(int tag);
int tag(CompareToolbarAction action);
// The symbol of the action's button (a CompareSymbol name).
QString symbolName(CompareToolbarAction action);
// The interface key of the action's tool tip and accessibility label.
QString toolTipKey(CompareToolbarAction action);
