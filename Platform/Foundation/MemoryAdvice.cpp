#include "MemoryAdvice.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace Platform::MemoryAdvice {

void populateHuge(void* data, std::size_t bytes)
{
#if defined(__linux__)
    // Only the whole pages inside the block: its neighbours are none of its business.
    const auto advise = [data, bytes](std::uintptr_t page, int advice) {
        const auto start = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
        const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
        if (end > start)
            madvise(reinterpret_cast<void*>(start), end - start, advice);
    };
    constexpr std::uintptr_t hugePage = 2 * 1024 * 1024;
#if defined(MADV_HUGEPAGE)
    if (bytes >= hugePage)
        advise(hugePage, MADV_HUGEPAGE);
#endif
#if defined(MADV_POPULATE_WRITE)
    // Since Linux 5.14; older systems refuse it and the pages fault in as before.
    advise(std::uintptr_t(sysconf(_SC_PAGESIZE)), MADV_POPULATE_WRITE);
#endif
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace Platform::MemoryAdvice
