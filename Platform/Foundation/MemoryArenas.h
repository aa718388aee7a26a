#pragma once

#include <QtGlobal>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Platform {

// Keeps the C allocator to two heaps (arenas) for the whole process, unless
// $MALLOC_ARENA_MAX says otherwise. Work done on the thread pool (diffing,
// parsing, colouring) otherwise spreads over up to eight heaps per core, and
// what they free stays resident there: opening and closing the compare window
// grew the process by megabytes each time while the live heap stayed the same.
// Call first thing in main(), before any thread starts. Every program that
// measures the editor's work calls it too, so that it measures the allocator
// the editor runs with; it is inline so that they need no library for it.
inline void limitMemoryArenas()
{
#if defined(M_ARENA_MAX)
    if (!qEnvironmentVariableIsSet("MALLOC_ARENA_MAX"))
        mallopt(M_ARENA_MAX, 2);
#endif
}

} // namespace Platform
