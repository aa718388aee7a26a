#include "ReadBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <sys/mman.h>

namespace Platform {

namespace {

constexpr qsizetype kStep = qsizetype(2) * 1024 * 1024;

// A mapping of `size` bytes (a multiple of kStep) starting on a kStep boundary,
// which a huge page needs; null when none can be made.
char* mapAligned(qsizetype size)
{
    const qsizetype padded = size + kStep;
    void* raw = ::mmap(nullptr, size_t(padded), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    auto* start = static_cast<char*>(raw);
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    const auto aligned = (address + std::uintptr_t(kStep) - 1) & ~(std::uintptr_t(kStep) - 1);
    char* data = reinterpret_cast<char*>(aligned);
    if (data > start)
        ::munmap(start, size_t(data - start));
    if (char* end = data + size; end < start + padded)
        ::munmap(end, size_t(start + padded - end));
#ifdef MADV_HUGEPAGE
    // Only a hint: without huge pages the memory works the same, page by page.
    ::madvise(data, size_t(size), MADV_HUGEPAGE);
#endif
    return data;
}

} // namespace

ReadBuffer::~ReadBuffer()
{
    if (m_data)
        ::munmap(m_data, size_t(m_capacity));
}

bool ReadBuffer::reserve(qsizetype capacity, qsizetype keep)
{
    if (capacity <= m_capacity)
        return true;
    const qsizetype size = (capacity + kStep - 1) / kStep * kStep;
    char* data = mapAligned(size);
    if (!data)
        return false;
    if (m_data) {
        std::memcpy(data, m_data, size_t(std::min(keep, m_capacity)));
        ::munmap(m_data, size_t(m_capacity));
    }
    m_data = data;
    m_capacity = size;
    return true;
}

} // namespace Platform
