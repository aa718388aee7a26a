#pragma once

#include "FlatToolbarItemSpec.h"

#include <QHash>
#include <QList>
#include <QRect>
#include <QSet>

// Where the flat toolbar puts its buttons, widget-free. Buttons of one size sit in
// one row, vertically centred; `more` keeps the right end and the pin button sits
// left of it; the others flow from the left and the first one that does not fit
// hides itself and every later one. Hidden items take no room.
namespace FlatToolbarLayout {

struct Metrics {
    int iconSize = 18;
    int buttonSize = 28;
    int gap = 9;  // after a group and beside the right-hand buttons
};
// The sizes of the normal or the small toolbar.
Metrics metrics(bool small);

inline constexpr int margin = 8;
inline constexpr int spacing = 1;  // between two buttons of one group

struct Result {
    QHash<FlatToolbarItemID, QRect> frames;  // shown item buttons, top-left coordinates
    QSet<FlatToolbarItemID> hidden;           // item buttons that are not shown
    QRect moreFrame;
    QList<qreal> separatorXs;  // centres of the group separators
};

// Lays out `toolbarItems` (the pin item, when present, on the right) in a bar of `width` by
// `height`, leaving out the raw values in `hiddenRawValues`.
Result compute(const QList<FlatToolbarItemSpec>& toolbarItems, const QSet<QString>& hiddenRawValues, int width,
               int height, bool small);

} // namespace FlatToolbarLayout
