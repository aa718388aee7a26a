#pragma once

#include "ColorRun.h"

#include <Platform/Text/OverlayStyle.h>

#include <algorithm>
#include <optional>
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

// The span from the first to the last unit painted differently by two lists
// of a layer's runs (each sorted, none overlapping, clipped to one range);
// none when they paint alike. Runs both lists hold at the same place from
// either end paint alike, so only the runs between those can differ.
inline std::optional<Platform::TextRange> differingSpan(const std::vector<Platform::Overlay>& before,
                                                        const std::vector<Platform::Overlay>& after)
{
    const size_t shorter = std::min(before.size(), after.size());
    size_t head = 0;
    while (head < shorter && before[head] == after[head])
        ++head;
    size_t tail = 0;
    while (tail < shorter - head && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    std::optional<Platform::TextRange> span;
    for (const auto* runs : {&before, &after}) {
        if (runs->size() - tail <= head)
            continue;
        const Platform::TextRange middle =
            Platform::TextRange::fromBounds((*runs)[head].range.location, (*runs)[runs->size() - 1 - tail].range.end());
        span = span ? Platform::TextRange::fromBounds(std::min(span->location, middle.location), std::max(span->end(), middle.end()))
                    : middle;
    }
    return span;
}

// As write() over `cleared`, returning the part of the text whose painting in
// `layer` changed (none when nothing did), so that a pass that gives back the
// colours already shown paints nothing again. `View` also has
// overlaysInRange(layer, range), the runs meeting `range`.
template <typename View>
std::optional<Platform::TextRange> writeChanges(View& view, int layer, const ColorRuns& runs, Platform::TextRange cleared)
{
    // A run reaching past `cleared` wins over what lies there too.
    Platform::TextRange reach = cleared;
    for (const ColorRun& run : runs)
        reach = Platform::TextRange::fromBounds(std::min(reach.location, run.range.location), std::max(reach.end(), run.range.end()));
    const auto clipped = [&view, layer, reach] {
        std::vector<Platform::Overlay> overlays = view.overlaysInRange(layer, reach);
        std::erase_if(overlays, [reach](Platform::Overlay& overlay) {
            overlay.range = overlay.range.intersected(reach);
            return overlay.range.isEmpty();
        });
        return overlays;
    };
    const std::vector<Platform::Overlay> before = clipped();
    write(view, layer, runs, cleared);
    return differingSpan(before, clipped());
}

// Replaces the whole of `layer` with `overlays` (sorted, none overlapping),
// returning the part of the text whose painting in it changed (none when
// nothing did): an answer that mostly repeats the colours shown repaints only
// where it differs. `View` also has overlays(layer), the layer's runs.
template <typename View>
std::optional<Platform::TextRange> replaceLayerChanges(View& view, int layer, std::vector<Platform::Overlay> overlays)
{
    const std::vector<Platform::Overlay> before = view.overlays(layer);
    const std::optional<Platform::TextRange> span = differingSpan(before, overlays);
    if (!span)
        return std::nullopt;
    // The runs both lists share before and after the span lie outside it and
    // stay as they are: only the span is replaced, with the runs of `overlays`
    // inside it. A layer of a whole file's tokens is not rebuilt for a few.
    std::erase_if(overlays, [&](const Platform::Overlay& overlay) { return !span->contains(overlay.range); });
    view.replaceOverlays(layer, *span, std::move(overlays));
    return span;
}

} // namespace HighlightOverlayWriter
