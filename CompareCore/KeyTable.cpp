#include "KeyTable.h"

#include <QHashFunctions>

#include <algorithm>

KeyTable::KeyTable(qsizetype expectedUnits)
{
    m_slots.resize(1024);
    m_arena.reserve(std::size_t(std::max<qsizetype>(expectedUnits, 0)));
}

quint32 KeyTable::hash(QStringView key)
{
    return quint32(qHash(key));
}

void KeyTable::prefetch(quint32 hash) const
{
    __builtin_prefetch(m_slots.data() + (hash & (m_slots.size() - 1)));
}

qint64 KeyTable::intern(QStringView key, quint32 hash)
{
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t index = hash & mask;; index = (index + 1) & mask) {
        Slot& slot = m_slots[index];
        if (slot.id < 0) {
            const auto id = qint32(m_keys.size());
            slot = Slot{hash, id};
            m_keys.push_back(Key{quint32(m_arena.size()), quint32(key.size())});
            m_arena.insert(m_arena.end(), key.utf16(), key.utf16() + key.size());
            if (m_keys.size() * 2 > m_slots.size())
                grow();
            return id;
        }
        if (slot.hash != hash)
            continue;
        const Key& known = m_keys[std::size_t(slot.id)];
        if (qsizetype(known.length) == key.size()
            && std::equal(key.utf16(), key.utf16() + key.size(), m_arena.data() + known.offset))
            return slot.id;
    }
}

void KeyTable::grow()
{
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(old.size() * 2, Slot{});
    const std::size_t mask = m_slots.size() - 1;
    for (const Slot& slot : old) {
        if (slot.id < 0)
            continue;
        std::size_t index = slot.hash & mask;
        while (m_slots[index].id >= 0)
            index = (index + 1) & mask;
        m_slots[index] = slot;
    }
}
