/*
 * Caps glibc's heaps at two, unless the environment already sets a limit.
 */
#include "MemoryArenas.h"

#include <QtGlobal>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace Platform {

void limitMemoryArenas()
{
#if defined(M_ARENA_MAX)
    if (!qEnvironmentVariableIsSet("MALLOC_ARENA_MAX"))
        mallopt(M_ARENA_MAX, 2);
#endif
}

} // namespace Platform
