#pragma once

#include <Platform/Foundation/Dispatch.h>

#include <utility>

// Destroys `value` on the shared pool instead of the calling thread. A whole
// file's tokens, each holding a string, took the interface thread a
// millisecond or more to free on every key; nothing else may refer to the
// value's elements but through implicitly shared (atomically counted) data.
template <typename T>
void releaseOnPool(T&& value)
{
    if (value.empty())
        return;
    Platform::Dispatch::globalAsync([held = std::forward<T>(value)] {});
}
