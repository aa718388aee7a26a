#pragma once

#include <QList>
#include <QRectF>

#include <optional>

// How many editors a document window shows at once. The raw value is what a
// saved session stores.
enum class EditorPaneLayout { single = 1, two = 2, four = 4 };

namespace PaneLayouts {

// Every layout, in menu order.
inline constexpr EditorPaneLayout all[] = {EditorPaneLayout::single, EditorPaneLayout::two, EditorPaneLayout::four};

// The layout stored as `raw`; none for any other number (0, 3, 5 ...).
std::optional<EditorPaneLayout> fromRawValue(qint64 raw);

// The panes besides the window's own editor: 0, 1 or 3.
int extraPaneCount(EditorPaneLayout layout);

// The cells of a multi-pane layout, in the view's coordinates (origin top left).
struct GridFrames {
    QRectF primary;
    QList<QRectF> panes;  // in pane order
};

// The grid for a layout in a view of `width` x `height` with a sidebar of
// `sidebarWidth` (0 when hidden), `topInset` of chrome and `bottomInset` of
// status bar; none for the single layout. Columns keep 120 points and rows 80
// points at least, overflowing a view that is too small; the grid stands on
// the status bar, so a view too low lets its top rows run out at the top.
std::optional<GridFrames> gridFrames(EditorPaneLayout layout, double sidebarWidth, double topInset,
                                     double bottomInset, double width, double height);

constexpr double gap = 6;
constexpr double headerHeight = 26;

} // namespace PaneLayouts
