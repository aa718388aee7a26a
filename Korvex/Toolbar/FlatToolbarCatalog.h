#pragma once

#include "FlatToolbarItemSpec.h"

#include <QJsonValue>
#include <QList>
#include <QString>

namespace Platform {
class UserDefaults;
}

// The toolbar's fixed catalog of commands, its default row, and the rule that turns
// the stored toolbar settings into the row a window shows. Widget-free.
//
// The catalog places a command id on each button; the button's label, icon and
// enabling rule are the command's own (CommandDescription), read from the shared command
// registry when the catalog is first used, so the modules describe their commands
// (ModuleCommands) before any toolbar is made.
//
// Settings: "FlatToolbarItemOrder" (raw values of the shown commands in order;
// absent: the default row), "FlatToolbarHiddenItems" (raw values left out of any
// row), "SmallToolbar" (small icons and buttons).
namespace FlatToolbarCatalog {

inline const QString orderKey = QStringLiteral("FlatToolbarItemOrder");
inline const QString hiddenKey = QStringLiteral("FlatToolbarHiddenItems");
inline const QString smallKey = QStringLiteral("SmallToolbar");
// Removed by the reset with the others; nothing here writes it.
inline const QString legacyConfigurationKey = QStringLiteral("NSToolbar Configuration KorvexToolbar");

// Every command but `more`, in identifier order; identifiers are unique.
const QList<FlatToolbarItemSpec>& catalog();
// The entry of `id`; null for `more`.
const FlatToolbarItemSpec* entry(FlatToolbarItemID id);
// The 21 identifiers of the default row, in order.
const QList<FlatToolbarItemID>& defaultItemIDs();
// Their entries.
QList<FlatToolbarItemSpec> defaultItems();

// The row from the two stored values (undefined: absent). A stored order is the
// whole row: unknown strings, `more` and repeats (the first wins) are dropped and
// an empty order stays empty; hidden raw values are left out. An order that is no
// list of strings falls back to the default row, and `malformed` (when given) is
// set; a hidden value that is no list hides nothing.
QList<FlatToolbarItemSpec> itemsFor(const QJsonValue& storedOrder, const QJsonValue& storedHidden,
                                    bool* malformed = nullptr);
// The row the settings give now (read on every call). A malformed stored order is
// reported once per process with a warning.
QList<FlatToolbarItemSpec> currentItems(const Platform::UserDefaults& defaults);
// Stores `order` (without `more`, repeats kept) as the new order and removes the
// hidden items.
void storeOrder(Platform::UserDefaults& defaults, const QList<FlatToolbarItemID>& order);
// Removes the order, the hidden items, the small-toolbar choice and the legacy key.
void reset(Platform::UserDefaults& defaults);

} // namespace FlatToolbarCatalog
