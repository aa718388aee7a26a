#include "BufferReplaceJournal.h"

BufferReplaceJournal& BufferReplaceJournal::shared()
{
    static BufferReplaceJournal instance;
    return instance;
}

void BufferReplaceJournal::setOriginals(QHash<QUrl, QString> originals)
{
    const std::lock_guard guard(m_lock);
    m_originals = std::move(originals);
}

QHash<QUrl, QString> BufferReplaceJournal::takeOriginals()
{
    const std::lock_guard guard(m_lock);
    return std::exchange(m_originals, {});
}

bool BufferReplaceJournal::isEmpty()
{
    const std::lock_guard guard(m_lock);
    return m_originals.isEmpty();
}
