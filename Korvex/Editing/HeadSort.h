#pragma once

#include <QtGlobal>

#include <cstdint>
#include <functional>
#include <span>

// A stable sort of many texts by a number drawn from the start of their keys
// (their head), with the rest of the order asked only of texts whose heads are
// equal. Large inputs are sorted on several threads; the result does not
// depend on how many. Any thread.
namespace HeadSort {

// No initializers: a buffer of many is left unwritten until threads fill it.
struct Item {
    std::uint64_t head;
    qsizetype index;
};

// Orders items of equal heads by their indices.
using TieLess = std::function<bool(qsizetype, qsizetype)>;

// Sorts `items` by head, items of equal heads by `tieLess`; items neither
// orders keep their order. `tieLess` is called on several threads at once.
void stableSort(std::span<Item> items, const TieLess& tieLess);

} // namespace HeadSort
