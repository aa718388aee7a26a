/*
 * Sets and reads the stop flag under one shared mutex.
 */
#include "SearchCancellation.h"

void SearchCancellation::cancel()
{
    const std::lock_guard guard(m_lock);
    m_cancelled = true;
}

bool SearchCancellation::isCancelled() const
{
    const std::lock_guard guard(m_lock);
    return m_cancelled;
}
