#pragma once

#include "ColorRun.h"

#include <Platform/Text/OverlayStyle.h>

// The one place where highlighter colours reach a view. Each colouring layer
// owns one overlay layer of the view, so "remove exactly what this layer
// painted" is removing from its own overlay layer, and the overlays follow
// edits by themselves. `View` is any type with addOverlay(layer, range, style),
// removeOverlays(layer, range) and clearOverlays(layer), which keeps the
// highlighters free of views.
namespace HighlightOverlayWriter {

// Replaces the colours of `layer` over `cleared` (the whole layer when none)
// with `runs`, painted in order so that a later run wins.
template <typename View>
void write(View& view, int layer, const ColorRuns& runs, Platform::TextRange cleared = Platform::TextRange::none())
{
    if (cleared.isValid())
        view.removeOverlays(layer, cleared);
    else
        view.clearOverlays(layer);
    for (const ColorRun& run : runs) {
        Platform::OverlayStyle style;
        style.foreground = run.color;
        view.addOverlay(layer, run.range, style);
    }
}

} // namespace HighlightOverlayWriter
