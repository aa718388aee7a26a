#pragma once

#include <mutex>

// The stop flag of one background search or replace run: the starter cancels, the
// running code polls. Set once, never reset; each run gets a new object so that
// cancelling an old run never stops the next one. Either side holds the lock only
// for the single read or write.
class SearchCancellation {
public:
    SearchCancellation() = default;
    SearchCancellation(const SearchCancellation&) = delete;
    SearchCancellation& operator=(const SearchCancellation&) = delete;

    void cancel();
    bool isCancelled() const;

private:
    mutable std::mutex m_lock;
    bool m_cancelled = false;
};
