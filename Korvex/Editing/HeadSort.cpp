#include "HeadSort.h"

#include <Platform/Foundation/Dispatch.h>

#include <QThread>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Sorts [source, source + count) stably into target, with source as the merge
// buffer (its contents are lost): no memory of its own, so threads that sort
// side by side never wait on one another in the allocator.
template<typename Less>
void stableSortInto(HeadSort::Item* source, HeadSort::Item* target, std::size_t count, const Less& less)
{
    constexpr std::size_t run = 32;
    for (std::size_t begin = 0; begin < count; begin += run) {
        HeadSort::Item* const first = source + begin;
        HeadSort::Item* const last = source + std::min(begin + run, count);
        for (HeadSort::Item* at = first + 1; at < last; ++at) {
            const HeadSort::Item item = *at;
            HeadSort::Item* hole = at;
            for (; hole > first && less(item, *(hole - 1)); --hole)
                *hole = *(hole - 1);
            *hole = item;
        }
    }
    HeadSort::Item* from = source;
    HeadSort::Item* to = target;
    for (std::size_t width = run; width < count; width *= 2) {
        for (std::size_t begin = 0; begin < count; begin += 2 * width) {
            const std::size_t middle = std::min(begin + width, count);
            const std::size_t end = std::min(begin + 2 * width, count);
            std::merge(from + begin, from + middle, from + middle, from + end, to + begin, less);
        }
        std::swap(from, to);
    }
    if (from != target)
        std::copy_n(from, count, target);
}

} // namespace

void HeadSort::stableSort(std::span<Item> items, const TieLess& tieLess)
{
    const auto less = [&](const Item& a, const Item& b) {
        return a.head != b.head ? a.head < b.head : tieLess(a.index, b.index);
    };
    // Below this many items a part, the threads cost more than they save.
    constexpr std::size_t itemsPerPart = 16384;
    const std::size_t count = items.size();
    const std::size_t threads = std::size_t(std::clamp(QThread::idealThreadCount(), 1, 16));
    if (threads == 1 || count < 2 * itemsPerPart) {
        std::stable_sort(items.begin(), items.end(), less);
        return;
    }

    // Items are dealt into buckets of head ranges, bounds taken from a sample of
    // the heads: more buckets than threads, so that an uneven one holds up no one.
    // Equal heads share a bucket, so that only the buckets need sorting.
    const std::size_t parts = std::min<std::size_t>({threads * 8, count / itemsPerPart, 255});
    constexpr std::size_t samplesPerPart = 32;
    std::vector<std::uint64_t> sample(parts * samplesPerPart);
    for (std::size_t at = 0; at < sample.size(); ++at)
        sample[at] = items[at * count / sample.size()].head;
    std::ranges::sort(sample);
    std::vector<std::uint64_t> bounds;
    for (std::size_t part = 1; part < parts; ++part)
        bounds.push_back(sample[part * samplesPerPart]);
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    const std::size_t buckets = bounds.size() + 1;

    // Each slice of the input counts its items per bucket, then moves them to
    // their places: the slices in input order, so that each bucket keeps it.
    const std::size_t slices = threads;
    const auto first = [&](std::size_t slice) { return count * slice / slices; };
    // Large buffers are left unwritten until the threads fill them, so that
    // their pages are first touched on every core, not all on this one.
    const auto bucketOf = std::make_unique_for_overwrite<std::uint8_t[]>(count);
    std::vector<std::size_t> counts(slices * buckets, 0);
    Platform::Dispatch::concurrentPerform(slices, [&](std::size_t slice) {
        std::size_t* own = counts.data() + slice * buckets;
        for (std::size_t at = first(slice); at < first(slice + 1); ++at) {
            const std::size_t bucket = std::size_t(std::ranges::upper_bound(bounds, items[at].head) - bounds.begin());
            bucketOf[at] = std::uint8_t(bucket);
            ++own[bucket];
        }
    });
    std::vector<std::size_t> bucketStart(buckets + 1, 0);
    std::vector<std::size_t> next(slices * buckets);
    std::size_t place = 0;
    for (std::size_t bucket = 0; bucket < buckets; ++bucket) {
        bucketStart[bucket] = place;
        for (std::size_t slice = 0; slice < slices; ++slice) {
            next[slice * buckets + bucket] = place;
            place += counts[slice * buckets + bucket];
        }
    }
    bucketStart[buckets] = place;
    const auto dealt = std::make_unique_for_overwrite<Item[]>(count);
    Platform::Dispatch::concurrentPerform(slices, [&](std::size_t slice) {
        std::size_t* own = next.data() + slice * buckets;
        for (std::size_t at = first(slice); at < first(slice + 1); ++at)
            dealt[own[bucketOf[at]]++] = items[at];
    });
    Platform::Dispatch::concurrentPerform(buckets, [&](std::size_t bucket) {
        stableSortInto(dealt.get() + bucketStart[bucket], items.data() + bucketStart[bucket],
                       bucketStart[bucket + 1] - bucketStart[bucket], less);
    });
}
