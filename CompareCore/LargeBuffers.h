#pragma once

#include <cstddef>

// Large buffers of the engine are filled once, front to back, right after they
// are allocated. Asking the system for huge pages before the first write turns
// thousands of page faults per comparison into a few; the memory used stays the
// same. Advice only: without the system's support nothing changes.
namespace LargeBuffers {

inline constexpr std::size_t hugePageBytes = 2 * 1024 * 1024;

// Advises huge pages for the untouched buffer `data` of `bytes` bytes, over the
// whole huge pages that lie inside it.
void adviseHugePages(const void* data, std::size_t bytes);

// Maps, in one call, the whole pages inside the untouched buffer `data` of
// `bytes` bytes, which the caller is about to write whole: a fault per page
// costs several times more, most of all on a virtual machine, where each
// is a trip to the host. The memory used stays the same, since every page
// would be written anyway. Advice only, like adviseHugePages.
void populate(void* data, std::size_t bytes);

// Room for `count` elements in huge pages where they fill one.
template <typename Vector>
void reserveLarge(Vector& vector, std::size_t count)
{
    vector.reserve(count);
    adviseHugePages(vector.data() + vector.size(), (vector.capacity() - vector.size()) * sizeof(*vector.data()));
}

// reserveLarge for a vector that is then filled to `count` elements.
template <typename Vector>
void reserveFilled(Vector& vector, std::size_t count)
{
    reserveLarge(vector, count);
    populate(vector.data() + vector.size(), (count - vector.size()) * sizeof(*vector.data()));
}

} // namespace LargeBuffers
