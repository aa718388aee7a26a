#pragma once

namespace Platform {

// Keeps the C allocator to two heaps (arenas) for the whole process, unless
// $MALLOC_ARENA_MAX says otherwise. Work done on the thread pool (diffing,
// parsing, colouring) otherwise spreads over up to eight heaps per core, and
// what they free stays resident there: opening and closing the compare window
// grew the process by megabytes each time while the live heap stayed the same.
// Call first thing in main(), before any thread starts.
void limitMemoryArenas();

} // namespace Platform
