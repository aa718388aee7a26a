#pragma once

#include <QLatin1StringView>
#include <QStringView>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <vector>

// Hands out an identifier to each distinct key: the number of the source it
// was first met in (a line, a token: a number the caller gives each), so
// identifiers are not dense. Neither a key nor its text is kept: the table
// keeps that number and asks `sameKey` whether two sources' keys are equal
// when a lookup needs to know (only where the hashes agree). The caller can often answer
// from the sources' texts alone, without making either key. Interning
// allocates nothing but the table's own growth; the engine interns every line
// and every token, and a copy of every key was as large as the texts
// themselves.
//
// For long inputs the table is far bigger than the caches and nearly every
// probe misses; callers that know their next keys ahead hash them first and
// `prefetch` their slots, so the misses overlap instead of queueing.
class KeyTable {
public:
    // Whether the keys of sources `known` (already interned) and `source` are
    // equal; called from the thread that interns, one call at a time.
    using SameKey = std::function<bool(qsizetype known, qsizetype source)>;

    // `expectedKeys`: how many keys to make room for before the table first
    // grows. Sources are numbered below 2^31.
    KeyTable(qsizetype expectedKeys, SameKey sameKey);

    // Hashes of keys, each over the key's own units: one table takes keys of
    // one kind only.
    static quint32 hash(QStringView key);
    static quint32 hash(QLatin1StringView key);
    void prefetch(quint32 hash) const;
    // The identifier of the key of `source`, whose hash is `hash`: `source`
    // itself when the key is new.
    qint64 intern(quint32 hash, qsizetype source);
    // The number of distinct keys.
    qsizetype size() const { return m_count; }

private:
    // 8 bytes per slot keeps the table small.
    // All bits zero is an empty slot, so a new table is memory the system
    // hands out zeroed: a table below a huge page is mapped whole at once, a
    // larger one is touched only where keys land.
    struct Slot {
        quint32 hash;
        quint32 sourcePlusOne;  // 0: empty
    };
    struct FreeSlots {
        void operator()(Slot* slots) const { std::free(slots); }
    };
    static std::unique_ptr<Slot[], FreeSlots> zeroedSlots(std::size_t count);
    void grow();

    // Open addressing, power-of-two size, at most three quarters full: each
    // slot is a page touched for the first time in a long comparison, and
    // probes stay within a cache line or two at that load.
    std::unique_ptr<Slot[], FreeSlots> m_slots;
    std::size_t m_slotCount = 0;
    qsizetype m_count = 0;
    SameKey m_sameKey;
};
