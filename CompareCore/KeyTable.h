#pragma once

#include <QStringView>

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

private:
    // 8 bytes per slot keeps the table small; offsets and lengths fit 32 bits
    // because a comparison never holds 4 GB of key text.
    struct Slot {
        quint32 hash = 0;
        qint32 id = -1;  // -1: empty
    };
    struct Key {
        quint32 offset;
        quint32 length;
    };

    void grow();

    std::vector<Slot> m_slots;  // open addressing, power-of-two size, at most half full
    std::vector<Key> m_keys;    // by identifier
    std::vector<char16_t> m_arena;
};
