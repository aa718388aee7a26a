#pragma once

#include <cstddef>

namespace Platform::MemoryAdvice {

// For a large block just allocated and about to be written whole: asks for
// huge pages over the whole huge pages inside it, then maps all of its pages
// in one call. A fault per 4 KiB page costs several times more, most of all on
// a virtual machine; the memory used stays the same, as every page would be
// written anyway. Advice only: without the system's support nothing changes.
void populateHuge(void* data, std::size_t bytes);

} // namespace Platform::MemoryAdvice
