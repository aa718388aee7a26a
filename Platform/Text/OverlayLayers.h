#pragma once

#include "OverlayStyle.h"
#include <Platform/Text/Storage/TextChange.h>

#include <algorithm>
#include <map>
#include <vector>

namespace Platform {

// The overlays of one view, by layer. Within a layer the runs are sorted and never
// overlap. Edits move them: text inserted before a run shifts it, inserted
// strictly inside widens it, inserted at its end stays outside; removed text is
// cut out of the runs it touches.
//
// A layer keeps its runs in blocks of at most `blockSize`, each with an offset
// that its run locations are relative to. A write or an edit rewrites only the
// blocks it touches and moves the blocks after it by changing their offsets, so
// a keystroke costs the same in a layer of a hundred runs as in one of a
// million, and a colour pass of N runs costs O(N log N) however it is ordered.
class OverlayLayers {
public:
    static constexpr qsizetype blockSize = 256;

    // Lays `range` over the layer: what the layer held there is cut away.
    void add(int layer, TextRange range, const OverlayStyle& style);
    // Replaces what `layer` holds over `cleared` (the whole layer when it is
    // invalid) with `runs`, given in paint order: where runs overlap a later one
    // wins, and every run wins over what the layer kept outside `cleared`. The
    // result is the same as removing `cleared` and adding the runs one by one.
    void replace(int layer, TextRange cleared, std::vector<Overlay> runs);
    void remove(int layer, TextRange range);
    void clear(int layer) { m_layers.erase(layer); }
    void clearAll() { m_layers.clear(); }
    bool isEmpty() const { return m_layers.empty(); }

    // Every run of one layer, in order.
    std::vector<Overlay> runs(int layer) const;
    // Runs of one layer intersecting `range` (or starting at it when it is empty).
    std::vector<Overlay> inRange(int layer, TextRange range) const;
    // Calls `visit(layer, overlay)` for every run of every layer that intersects
    // `range`, lower layers first.
    template <typename Visit>
    void forEachIn(TextRange range, Visit&& visit) const
    {
        for (const auto& [id, blocks] : m_layers) {
            for (auto block = firstBlockEndingAfter(blocks, range.location); block != blocks.end(); ++block) {
                if (block->start() >= range.end())
                    break;
                const qsizetype shift = block->shift;
                auto it = std::partition_point(block->runs.begin(), block->runs.end(), [&](const Overlay& o) {
                    return o.range.end() + shift <= range.location;
                });
                for (; it != block->runs.end() && it->range.location + shift < range.end(); ++it)
                    visit(id, Overlay{TextRange{it->range.location + shift, it->range.length}, it->style});
                if (it != block->runs.end())
                    break;
            }
        }
    }

    void textDidChange(const TextChange& change);

    // Runs read out of blocks and written back by writes and edits since this
    // object was made: the work a test counts instead of timing it.
    qsizetype runsRewrittenForTesting() const { return m_runsRewritten; }

private:
    struct Block {
        qsizetype shift = 0;
        std::vector<Overlay> runs; // never empty; locations relative to `shift`

        qsizetype start() const { return runs.front().range.location + shift; }
        qsizetype end() const { return runs.back().range.end() + shift; }
    };
    using Layer = std::vector<Block>;

    // Runs do not overlap, so their ends ascend like their starts, and so do the
    // blocks' ends.
    static Layer::const_iterator firstBlockEndingAfter(const Layer& blocks, qsizetype offset)
    {
        return std::partition_point(blocks.begin(), blocks.end(),
                                    [offset](const Block& b) { return b.end() <= offset; });
    }
    // Hands the runs of the blocks meeting [from, to) (and maybe a neighbour, to
    // keep blocks full) to `rewrite` in absolute offsets and puts what it gives
    // back in their place. Returns the index of the first block after them.
    template <typename Rewrite>
    std::size_t rewriteBlocks(Layer& blocks, qsizetype from, qsizetype to, Rewrite&& rewrite);
    void eraseIfEmpty(int layer);

    std::map<int, Layer> m_layers;
    qsizetype m_runsRewritten = 0;
};

} // namespace Platform
