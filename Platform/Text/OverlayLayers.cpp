#include "OverlayLayers.h"

#include <algorithm>

namespace Platform {

std::vector<Overlay>::const_iterator OverlayLayers::firstEndingAfter(const std::vector<Overlay>& runs, qsizetype offset)
{
    // Runs do not overlap, so their ends ascend like their starts.
    return std::partition_point(runs.begin(), runs.end(),
                                [offset](const Overlay& o) { return o.range.end() <= offset; });
}

void OverlayLayers::cut(std::vector<Overlay>& runs, TextRange range)
{
    if (range.isEmpty())
        return;
    auto first = runs.begin() + (firstEndingAfter(runs, range.location) - runs.cbegin());
    auto last = first;
    std::vector<Overlay> pieces;
    while (last != runs.end() && last->range.location < range.end()) {
        if (last->range.location < range.location)
            pieces.push_back({TextRange::fromBounds(last->range.location, range.location), last->style});
        if (last->range.end() > range.end())
            pieces.push_back({TextRange::fromBounds(range.end(), last->range.end()), last->style});
        ++last;
    }
    const auto at = runs.erase(first, last);
    runs.insert(at, pieces.begin(), pieces.end());
}

void OverlayLayers::add(int layer, TextRange range, const OverlayStyle& style)
{
    if (!range.isValid() || range.isEmpty())
        return;
    auto& runs = m_layers[layer];
    cut(runs, range);
    const auto at = std::partition_point(runs.begin(), runs.end(),
                                         [&](const Overlay& o) { return o.range.location < range.location; });
    runs.insert(at, Overlay{range, style});
}

void OverlayLayers::remove(int layer, TextRange range)
{
    const auto it = m_layers.find(layer);
    if (it == m_layers.end())
        return;
    cut(it->second, range);
    if (it->second.empty())
        m_layers.erase(it);
}

const std::vector<Overlay>* OverlayLayers::layer(int layer) const
{
    const auto it = m_layers.find(layer);
    return it == m_layers.end() ? nullptr : &it->second;
}

std::vector<Overlay> OverlayLayers::inRange(int layer, TextRange range) const
{
    std::vector<Overlay> result;
    if (const auto* runs = this->layer(layer)) {
        for (auto it = firstEndingAfter(*runs, range.location);
             it != runs->end() && (it->range.location < range.end() || it->range.location == range.location); ++it)
            result.push_back(*it);
    }
    return result;
}

void OverlayLayers::textDidChange(const TextChange& change)
{
    const qsizetype a = change.location;
    const qsizetype b = change.location + change.removedLength;
    const qsizetype n = change.insertedLength;
    const qsizetype delta = change.delta();
    for (auto layerIt = m_layers.begin(); layerIt != m_layers.end();) {
        auto& runs = layerIt->second;
        std::vector<Overlay> out;
        auto it = runs.begin() + (firstEndingAfter(runs, a) - runs.cbegin());
        // Runs ending at or before the edit stay; `it` is the first one that may move.
        const auto keepEnd = it;
        for (; it != runs.end(); ++it) {
            const qsizetype s = it->range.location;
            const qsizetype e = it->range.end();
            if (s >= b) {
                out.push_back({TextRange{s + delta, e - s}, it->style});
                continue;
            }
            // The run overlaps the edited span (or holds a pure insertion inside it).
            if (s < a && e > b) {
                out.push_back({TextRange::fromBounds(s, e + delta), it->style});
            } else {
                if (s < a)
                    out.push_back({TextRange::fromBounds(s, a), it->style});
                if (e > b)
                    out.push_back({TextRange::fromBounds(a + n, e + delta), it->style});
            }
        }
        runs.erase(keepEnd, runs.end());
        runs.insert(runs.end(), out.begin(), out.end());
        if (runs.empty())
            layerIt = m_layers.erase(layerIt);
        else
            ++layerIt;
    }
}

} // namespace Platform
