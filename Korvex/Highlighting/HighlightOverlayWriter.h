#pragma once

#include "ColorRun.h"

#include <Platform/Text/OverlayStyle.h>

#include <vector>

// The one place where highlighter colours reach a view. Each colouring layer
// owns one overlay layer of the view, so "remove exactly what this layer
// painted" is removing from its own overlay layer, and the overlays follow
// edits by themselves. `View` is any type with
// replaceOverlays(layer, cleared, runs), which keeps the highlighters free of
// views.
namespace HighlightOverlayWriter {

// Replaces the colours of `layer` over `cleared` (the whole layer when none)
// with `runs`, painted in order so that a later run wins. The pass goes to the
// view in one call: a pass holds tens of thousands of runs.
template <typename View>
void write(View& view, int layer, const ColorRuns& runs, Platform::TextRange cleared = Platform::TextRange::none())
{
    std::vector<Platform::Overlay> overlays;
    overlays.reserve(runs.size());
    for (const ColorRun& run : runs) {
        Platform::OverlayStyle style;
        style.foreground = run.color;
        overlays.push_back({run.range, style});
    }
    view.replaceOverlays(layer, cleared, std::move(overlays));
}

} // namespace HighlightOverlayWriter
