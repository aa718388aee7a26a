#pragma once

#include <QThread>
#include <QtGlobal>

#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Platform {

// Bounds the C allocator's heaps (arenas) for the whole process, unless
// $MALLOC_ARENA_MAX says otherwise. Left alone, glibc makes up to eight heaps
// per core, and what pool threads free stays resident in them: opening and
// closing the compare window grew the process by megabytes each time while the
// live heap stayed the same. Two heaps stopped that but made the pool's workers
// queue on each other's heap lock wherever they allocate (opening a large file,
// finding in it, sorting lines ran up to half as fast). One heap per pool thread,
// at most eight, keeps both: workers rarely share a heap, and resident memory is
// bounded by the pool, not by the core count (--memory-audit stays flat).
// Call first thing in main(), before any thread starts. Every program that
// measures the editor's work calls it too, so that it measures the allocator
// the editor runs with; it is inline so that they need no library for it.
inline void limitMemoryArenas()
{
#if defined(M_ARENA_MAX)
    if (!qEnvironmentVariableIsSet("MALLOC_ARENA_MAX"))
        mallopt(M_ARENA_MAX, std::clamp(QThread::idealThreadCount(), 2, 8));
#endif
}

} // namespace Platform
