#pragma once

#include "OverlayStyle.h"
#include <Platform/Text/Storage/TextChange.h>

#include <map>
#include <vector>

namespace Platform {

// The overlays of one view, by layer. Within a layer the runs are sorted and never
// overlap. Edits move them: text inserted before a run shifts it, inserted
// strictly inside widens it, inserted at its end stays outside; removed text is
// cut out of the runs it touches.
class OverlayLayers {
public:
    void add(int layer, TextRange range, const OverlayStyle& style);
    void remove(int layer, TextRange range);
    void clear(int layer) { m_layers.erase(layer); }
    void clearAll() { m_layers.clear(); }
    bool isEmpty() const { return m_layers.empty(); }

    const std::vector<Overlay>* layer(int layer) const;
    // Runs of one layer intersecting `range` (or starting at it when it is empty).
    std::vector<Overlay> inRange(int layer, TextRange range) const;
    // Calls `visit(layer, overlay)` for every run of every layer that intersects
    // `range`, lower layers first.
    template <typename Visit>
    void forEachIn(TextRange range, Visit&& visit) const
    {
        for (const auto& [id, runs] : m_layers) {
            for (auto it = firstEndingAfter(runs, range.location); it != runs.end() && it->range.location < range.end(); ++it)
                visit(id, *it);
        }
    }

    void textDidChange(const TextChange& change);

private:
    static std::vector<Overlay>::const_iterator firstEndingAfter(const std::vector<Overlay>& runs, qsizetype offset);
    static void cut(std::vector<Overlay>& runs, TextRange range);

    std::map<int, std::vector<Overlay>> m_layers;
};

} // namespace Platform
