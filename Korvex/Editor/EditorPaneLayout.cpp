#include "EditorPaneLayout.h"

#include <algorithm>

namespace PaneLayouts {

std::optional<EditorPaneLayout> fromRawValue(qint64 raw)
{
    for (const EditorPaneLayout layout : all)
        if (qint64(layout) == raw)
            return layout;
    return std::nullopt;
}

int extraPaneCount(EditorPaneLayout layout)
{
    switch (layout) {
    case EditorPaneLayout::single: return 0;
    case EditorPaneLayout::two: return 1;
    case EditorPaneLayout::four: return 3;
    }
    return 0;
}

std::optional<GridFrames> gridFrames(EditorPaneLayout layout, double sidebarWidth, double topInset,
                                     double bottomInset, double width, double height)
{
    if (layout == EditorPaneLayout::single)
        return std::nullopt;
    const double S = sidebarWidth;
    const double A = std::max(width - S, 180.0);
    const double C = std::max((A - gap) / 2, 120.0);
    const double R = std::max(A - C - gap, 120.0);
    const double F = std::max(std::max(height - topInset, 100.0) - bottomInset, 60.0);
    // The bottom edge of the grid: the top of the status bar.
    const double bottom = height - bottomInset;
    GridFrames frames;
    if (layout == EditorPaneLayout::two) {
        frames.primary = QRectF(S, bottom - F, C, F);
        frames.panes = {QRectF(S + C + gap, bottom - F, R, F)};
        return frames;
    }
    const double Q = std::max((F - gap) / 2, 80.0);
    const double upper = bottom - Q - gap - Q;
    const double lower = bottom - Q;
    frames.primary = QRectF(S, upper, C, Q);
    frames.panes = {QRectF(S + C + gap, upper, R, Q), QRectF(S, lower, C, Q), QRectF(S + C + gap, lower, R, Q)};
    return frames;
}

} // namespace PaneLayouts
