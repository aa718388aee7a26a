#include "BufferReplaceJournal.h"

BufferReplaceJournal& BufferReplaceJournal::shared()
{
    static BufferReplaceJournal instance;
    return instance;
}

void BufferReplaceJournal::setChanges(QHash<QUrl, Change> changes)
{
    const std::lock_guard guard(m_lock);
    m_changes = std::move(changes);
}

QHash<QUrl, BufferReplaceJournal::Change> BufferReplaceJournal::takeChanges()
{
    const std::lock_guard guard(m_lock);
    return std::exchange(m_changes, {});
}

bool BufferReplaceJournal::isEmpty()
{
    const std::lock_guard guard(m_lock);
    return m_changes.isEmpty();
}
