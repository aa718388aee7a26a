#pragma once

// Qt passes queued calls and pool tasks between threads under its own
// futex-based locks, which ThreadSanitizer cannot see: without a hint, every
// block written on one thread and run on another looks like a data race, and
// the real races drown among them. `handOver` marks the moment a block is
// complete on the posting thread; `takeOver`, called first thing on the
// running thread, orders everything after it behind that moment, which is
// exactly what Qt's lock already guarantees. Outside a ThreadSanitizer build
// both are empty.

#if defined(__SANITIZE_THREAD__)
#define KORVEX_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KORVEX_THREAD_SANITIZER 1
#endif
#endif

#ifdef KORVEX_THREAD_SANITIZER
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace Platform::ThreadHandover {

inline void handOver([[maybe_unused]] void* token)
{
#ifdef KORVEX_THREAD_SANITIZER
    __tsan_release(token);
#endif
}

inline void takeOver([[maybe_unused]] void* token)
{
#ifdef KORVEX_THREAD_SANITIZER
    __tsan_acquire(token);
#endif
}

} // namespace Platform::ThreadHandover
