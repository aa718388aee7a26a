#pragma once

#include <cstddef>

// Large buffers of the engine are filled once, front to back, right after they
// are allocated. Asking the system for huge pages before the first write turns
// thousands of page faults per comparison into a few; the memory used stays the
// same. Advice only: without the system's support nothing changes.
namespace LargeBuffers {

// Advises huge pages for the untouched buffer `data` of `bytes` bytes, over the
// whole huge pages that lie inside it.
void adviseHugePages(const void* data, std::size_t bytes);

template <typename Vector>
void reserveLarge(Vector& vector, std::size_t count)
{
    vector.reserve(count);
    adviseHugePages(vector.data() + vector.size(), (vector.capacity() - vector.size()) * sizeof(*vector.data()));
}

} // namespace LargeBuffers
