#include "LargeBuffers.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace LargeBuffers {

#if defined(__linux__)
namespace {

// Advises only the whole pages inside the buffer: the advice covers every
// page of the range, and the buffer's neighbours are none of its business.
void adviseWholePages(const void* data, std::size_t bytes, std::uintptr_t page, int advice)
{
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, advice);
}

} // namespace
#endif

void adviseHugePages(const void* data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (data != nullptr && bytes >= hugePageBytes)
        adviseWholePages(data, bytes, hugePageBytes, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void populate(void* data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // Since Linux 5.14; older systems refuse the advice and the pages fault in as before.
    static const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    // Below a few pages one call saves little.
    if (data != nullptr && bytes >= 4 * page)
        adviseWholePages(data, bytes, page, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace LargeBuffers
