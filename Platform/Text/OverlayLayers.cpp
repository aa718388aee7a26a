/*
 * Stores the styled runs of each layer in blocks and keeps them sorted and disjoint through writes
 * and text edits. Writes and edits pass through rewriteBlocks, which turns the runs of a few
 * neighbouring blocks into absolute offsets, hands them to a callback and cuts the result into new
 * blocks. The callbacks are built from small helpers on sorted lists: subtracted cuts holes,
 * overlaid cuts and then merges, and flattened first brings caller input into sorted, disjoint
 * form. An edit rewrites the blocks it meets and changes just the shift of those behind it. A
 * layer left without blocks is dropped from the map, because isEmpty looks at the map alone.
 */
#include "OverlayLayers.h"

#include <queue>

namespace Platform {

namespace {

// Sorted, non-overlapping runs from runs given in paint order (a later run wins
// where they overlap), each visible part of a run kept in one piece.
std::vector<Overlay> flattened(std::vector<Overlay> runs)
{
    // Empty runs must go before the sweep: their two bounds share one offset, and the unstable
    // sort could put the close before the open, leaving the run open to the end.
    std::erase_if(runs, [](const Overlay& o) { return !o.range.isValid() || o.range.isEmpty(); });
    bool disjoint = true;
    // Input that is already ascending and disjoint is returned as it came, without the sort.
    for (std::size_t i = 1; i < runs.size() && disjoint; ++i)
        disjoint = runs[i].range.location >= runs[i - 1].range.end();
    if (disjoint)
        return runs;

    // A sweep over the runs' bounds: between two bounds the latest open run shows.
    struct Bound {
        qsizetype at;
        std::size_t index;
        bool opens;
    };
    std::vector<Bound> bounds;
    bounds.reserve(runs.size() * 2);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        bounds.push_back({runs[i].range.location, i, true});
        bounds.push_back({runs[i].range.end(), i, false});
    }
    // The order of bounds at one offset does not matter, since the loop below applies all of them
    // before it asks which run shows.
    std::sort(bounds.begin(), bounds.end(), [](const Bound& a, const Bound& b) { return a.at < b.at; });
    std::vector<char> open(runs.size(), 0);
    std::priority_queue<std::size_t> latest;
    std::vector<Overlay> out;
    out.reserve(runs.size());
    std::size_t lastIndex = runs.size();
    // For run 0 at [0,10) and run 1 at [3,5) the bounds are 0, 3, 5 and 10, and the output is
    // [0,3) of run 0, [3,5) of run 1 and [5,10) of run 0.
    for (std::size_t b = 0; b < bounds.size();) {
        const qsizetype at = bounds[b].at;
        for (; b < bounds.size() && bounds[b].at == at; ++b) {
            open[bounds[b].index] = bounds[b].opens;
            if (bounds[b].opens)
                latest.push(bounds[b].index);
        }
        // Closed runs stay in the heap until they reach the top. A run opens once, so dropping it
        // here is final.
        while (!latest.empty() && !open[latest.top()])
            latest.pop();
        // Either a gap that no run covers or the last bound, after which nothing is open.
        if (latest.empty() || b == bounds.size())
            continue;
        const std::size_t index = latest.top();
        const qsizetype next = bounds[b].at;
        // Bounds of a hidden run must not split the run above it. With run 0 at [2,4) under run 1
        // at [0,10), the piece [0,2) grows to [0,4) and then to [0,10).
        if (index == lastIndex && !out.empty() && out.back().range.end() == at)
            out.back().range.length = next - out.back().range.location;
        else
            out.push_back({TextRange::fromBounds(at, next), runs[index].style});
        lastIndex = index;
    }
    return out;
}

// `runs` with the parts that `cutters` cover removed; both sorted and non-overlapping.
std::vector<Overlay> subtracted(const std::vector<Overlay>& runs, const std::vector<TextRange>& cutters)
{
    std::vector<Overlay> out;
    // One cutter can split at most one run in two, hence the one spare place.
    out.reserve(runs.size() + 1);
    std::size_t first = 0;
    for (const Overlay& run : runs) {
        qsizetype s = run.range.location;
        const qsizetype e = run.range.end();
        // Runs ascend, so a cutter that ends before this run cannot reach a later one. Cutters
        // that do reach it are walked with k instead, because a long cutter may cover the next
        // runs too.
        while (first < cutters.size() && cutters[first].end() <= s)
            ++first;
        // Run [0,10) with cutters [2,4) and [6,12) gives [0,2), moves s to 4, gives [4,6), then
        // moves s to 12, which ends the loop.
        for (std::size_t k = first; s < e; ++k) {
            if (k == cutters.size() || cutters[k].location >= e) {
                out.push_back({TextRange::fromBounds(s, e), run.style});
                break;
            }
            if (cutters[k].location > s)
                out.push_back({TextRange::fromBounds(s, cutters[k].location), run.style});
            s = std::max(s, cutters[k].end());
        }
    }
    return out;
}

std::vector<TextRange> rangesOf(const std::vector<Overlay>& runs)
{
    std::vector<TextRange> ranges;
    ranges.reserve(runs.size());
    for (const Overlay& run : runs)
        ranges.push_back(run.range);
    return ranges;
}

// `runs` with `fresh` laid over them; both sorted and non-overlapping.
std::vector<Overlay> overlaid(const std::vector<Overlay>& runs, const std::vector<Overlay>& fresh)
{
    // Once the room for `fresh` is cut out, the two lists share no offset, so merging them by
    // start is enough to keep the result disjoint.
    const std::vector<Overlay> kept = subtracted(runs, rangesOf(fresh));
    std::vector<Overlay> out;
    out.reserve(kept.size() + fresh.size());
    std::merge(kept.begin(), kept.end(), fresh.begin(), fresh.end(), std::back_inserter(out),
               [](const Overlay& a, const Overlay& b) { return a.range.location < b.range.location; });
    return out;
}

} // namespace

// The chosen blocks can include a neighbour outside [from, to), so `rewrite` must give correct
// results for runs beyond that span as well. It must return them sorted and disjoint, because the
// result is stored as it is.
template <typename Rewrite>
std::size_t OverlayLayers::rewriteBlocks(Layer& blocks, qsizetype from, qsizetype to, Rewrite&& rewrite)
{
    std::size_t first = std::size_t(firstBlockEndingAfter(blocks, from) - blocks.begin());
    std::size_t last = first;
    qsizetype count = 0;
    // Blocks from `first` on end after `from`; those that also start before `to` meet the span.
    // Their runs are counted to decide whether a neighbour should join.
    while (last < blocks.size() && blocks[last].start() < to)
        count += qsizetype(blocks[last++].runs.size());
    // Nothing met: the neighbour before takes what is written, so that single
    // runs added between blocks do not each make a block of their own.
    if (first == last && first > 0)
        --first;
    else if (first == last && last < blocks.size())
        ++last;
    else if (count < blockSize / 2 && last < blocks.size())
        ++last;
    else if (count < blockSize / 2 && first > 0)
        --first;

    std::vector<Overlay> runs;
    for (std::size_t b = first; b < last; ++b) {
        for (const Overlay& run : blocks[b].runs)
            runs.push_back({TextRange{run.range.location + blocks[b].shift, run.range.length}, run.style});
    }
    m_runsRewritten += qsizetype(runs.size());
    // The counter takes the runs on both sides of the rewrite, so a rewrite that changes nothing
    // still counts them twice.
    const std::vector<Overlay> result = rewrite(std::move(runs));
    m_runsRewritten += qsizetype(result.size());

    // Even blocks: a rewrite never leaves a sliver behind a full block.
    const std::size_t pieces = (result.size() + blockSize - 1) / blockSize;
    // New blocks start with shift 0, which makes the absolute locations in `result` valid as
    // relative ones. An empty result gives no pieces, so no empty block is stored and start() and
    // end() can read front and back.
    std::vector<Block> rebuilt(pieces);
    for (std::size_t p = 0; p < pieces; ++p) {
        // 257 runs make two pieces, [0,128) and [128,257), rather than 256 and 1.
        const std::size_t begin = result.size() * p / pieces;
        const std::size_t end = result.size() * (p + 1) / pieces;
        rebuilt[p].runs.assign(result.begin() + qsizetype(begin), result.begin() + qsizetype(end));
    }
    const auto at = blocks.erase(blocks.begin() + qsizetype(first), blocks.begin() + qsizetype(last));
    blocks.insert(at, std::make_move_iterator(rebuilt.begin()), std::make_move_iterator(rebuilt.end()));
    return first + pieces;
}

void OverlayLayers::eraseIfEmpty(int layer)
{
    const auto it = m_layers.find(layer);
    if (it != m_layers.end() && it->second.empty())
        m_layers.erase(it);
}

void OverlayLayers::add(int layer, TextRange range, const OverlayStyle& style)
{
    if (!range.isValid() || range.isEmpty())
        return;
    const std::vector<Overlay> fresh{{range, style}};
    // The subscript creates the layer when it is new. It cannot stay empty, as the fresh run is
    // always written.
    rewriteBlocks(m_layers[layer], range.location, range.end(),
                  [&](std::vector<Overlay> runs) { return overlaid(runs, fresh); });
}

void OverlayLayers::replace(int layer, TextRange cleared, std::vector<Overlay> runs)
{
    const std::vector<Overlay> fresh = flattened(std::move(runs));
    // The whole layer goes at once; the empty range then stands for nothing left to clear, and the
    // runs alone set the span below.
    if (!cleared.isValid()) {
        m_layers.erase(layer);
        cleared = TextRange{0, 0};
    }
    if (fresh.empty() && cleared.isEmpty()) {
        eraseIfEmpty(layer);
        return;
    }
    // When `cleared` is empty, `fresh` is not, because the case of both being empty has returned
    // above.
    qsizetype from = cleared.isEmpty() ? fresh.front().range.location : cleared.location;
    qsizetype to = cleared.isEmpty() ? fresh.back().range.end() : cleared.end();
    if (!fresh.empty()) {
        // The span must cover both the cleared range and the new runs, so that the blocks between
        // are merged in order. Clearing [10,20) and writing [5,8) and [30,40) rewrites from 5 to
        // 40.
        from = std::min(from, fresh.front().range.location);
        to = std::max(to, fresh.back().range.end());
    }
    rewriteBlocks(m_layers[layer], from, to, [&](std::vector<Overlay> kept) {
        if (!cleared.isEmpty())
            kept = subtracted(kept, {cleared});
        return overlaid(kept, fresh);
    });
    eraseIfEmpty(layer);
}

void OverlayLayers::remove(int layer, TextRange range)
{
    const auto it = m_layers.find(layer);
    if (it == m_layers.end() || !range.isValid() || range.isEmpty())
        return;
    rewriteBlocks(it->second, range.location, range.end(),
                  [&](std::vector<Overlay> runs) { return subtracted(runs, {range}); });
    eraseIfEmpty(layer);
}

std::vector<Overlay> OverlayLayers::runs(int layer) const
{
    std::vector<Overlay> result;
    const auto it = m_layers.find(layer);
    if (it == m_layers.end())
        return result;
    for (const Block& block : it->second) {
        for (const Overlay& run : block.runs)
            result.push_back({TextRange{run.range.location + block.shift, run.range.length}, run.style});
    }
    return result;
}

std::vector<Overlay> OverlayLayers::inRange(int layer, TextRange range) const
{
    std::vector<Overlay> result;
    const auto it = m_layers.find(layer);
    if (it == m_layers.end())
        return result;
    const Layer& blocks = it->second;
    for (auto block = firstBlockEndingAfter(blocks, range.location); block != blocks.end(); ++block) {
        bool past = false;
        for (const Overlay& run : block->runs) {
            const TextRange at{run.range.location + block->shift, run.range.length};
            if (at.end() <= range.location)
                continue;
            // The second test admits a run that starts exactly at an empty range: [5,8) is
            // returned for [5,5). Runs ascend, so the first one past the range ends both loops.
            if (!(at.location < range.end() || at.location == range.location)) {
                past = true;
                break;
            }
            result.push_back({at, run.style});
        }
        if (past)
            break;
    }
    return result;
}

void OverlayLayers::textDidChange(const TextChange& change)
{
    const qsizetype a = change.location;
    const qsizetype b = change.location + change.removedLength;
    const qsizetype n = change.insertedLength;
    const qsizetype delta = change.delta();
    // Maps runs from offsets before the edit to offsets after it, with [a, b) removed and n units
    // put at a. A run that lies wholly inside the removed span yields nothing.
    const auto moved = [&](std::vector<Overlay> runs) {
        std::vector<Overlay> out;
        out.reserve(runs.size());
        for (const Overlay& run : runs) {
            const qsizetype s = run.range.location;
            const qsizetype e = run.range.end();
            // A run ending at a stays as it is, so text inserted at its end is left outside.
            if (e <= a) {
                out.push_back(run);
            } else if (s >= b) {
                out.push_back({TextRange{s + delta, e - s}, run.style});
            } else if (s < a && e > b) {
                // The run holds the edited span (or a pure insertion strictly inside).
                out.push_back({TextRange::fromBounds(s, e + delta), run.style});
            } else {
                // The run loses what was removed, and the inserted text stays outside it. With a =
                // 8, b = 15 and n = 3, delta is -4: [5,12) becomes [5,8), and [12,20) becomes
                // [11,16).
                if (s < a)
                    out.push_back({TextRange::fromBounds(s, a), run.style});
                if (e > b)
                    out.push_back({TextRange::fromBounds(a + n, e + delta), run.style});
            }
        }
        return out;
    };
    for (auto layerIt = m_layers.begin(); layerIt != m_layers.end();) {
        Layer& blocks = layerIt->second;
        // Blocks that hold the edit are rewritten; those after it only move.
        const auto after = firstBlockEndingAfter(blocks, a);
        // Kept as an index, because rewriteBlocks erases and inserts blocks and so invalidates the
        // iterator.
        std::size_t next = std::size_t(after - blocks.begin());
        // For a pure insertion b equals a, and a + 1 brings in a block that starts right at a;
        // `moved` shifts its runs as the offset would.
        if (after != blocks.end() && after->start() < std::max(b, a + 1))
            next = rewriteBlocks(blocks, a, std::max(b, a + 1), moved);
        // A following neighbour drawn into the rewrite has already been moved by `moved`. The
        // returned index lies past it, so it is not shifted twice.
        for (; next < blocks.size(); ++next)
            blocks[next].shift += delta;
        // The edit may have removed the last runs of the layer. Erasing through the iterator keeps
        // the loop valid.
        if (blocks.empty())
            layerIt = m_layers.erase(layerIt);
        else
            ++layerIt;
    }
}

} // namespace Platform
