#pragma once

#include <QStringView>

#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

// Hands out identifiers 0, 1, 2 ... to distinct keys in the order they are
// first met. Keys are copied into one arena, so interning a key that is already
// known allocates nothing: the engine interns every line and every token.
//
// For long inputs the table is far bigger than the caches and nearly every
// probe misses; callers that know their next keys ahead hash them first and
// `prefetch` their slots, so the misses overlap instead of queueing.
class KeyTable {
public:
    // `expectedUnits`: the total length of the keys that may be added, so the
    // arena is allocated once; `expectedKeys`: how many keys to make room for
    // before the table first grows.
    explicit KeyTable(qsizetype expectedUnits = 0, qsizetype expectedKeys = 512);

    static quint32 hash(QStringView key);
    void prefetch(quint32 hash) const;
    qint64 intern(QStringView key, quint32 hash);
    qint64 intern(QStringView key) { return intern(key, hash(key)); }
    qsizetype size() const { return qsizetype(m_keys.size()); }
    // The key that got identifier `id` (0 <= id < size()), valid until the next intern.
    QStringView key(qsizetype id) const
    {
        const Key& known = m_keys[std::size_t(id)];
        return QStringView(m_arena.data() + known.offset, qsizetype(known.length));
    }

private:
    // 8 bytes per slot keeps the table small; offsets and lengths fit 32 bits
    // because a comparison never holds 4 GB of key text.
    // All bits zero is an empty slot, so a new table is memory the system
    // hands out zeroed, touched only where keys land.
    struct Slot {
        quint32 hash;
        quint32 idPlusOne;  // 0: empty
    };
    struct FreeSlots {
        void operator()(Slot* slots) const { std::free(slots); }
    };
    struct Key {
        quint32 offset;
        quint32 length;
    };

    static std::unique_ptr<Slot[], FreeSlots> zeroedSlots(std::size_t count);
    void grow();

    std::unique_ptr<Slot[], FreeSlots> m_slots;  // open addressing, power-of-two size, at most half full
    std::size_t m_slotCount = 0;
    std::vector<Key> m_keys;    // by identifier
    std::vector<char16_t> m_arena;
};
