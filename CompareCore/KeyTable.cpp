#include "KeyTable.h"

#include "LargeBuffers.h"

#include <algorithm>
#include <bit>
#include <cstring>

KeyTable::KeyTable(qsizetype expectedKeys, SameKey sameKey)
    : m_slotCount(std::bit_ceil(std::size_t(std::max<qsizetype>(expectedKeys, 4)) * 4 / 3 + 1))
    , m_sameKey(std::move(sameKey))
{
    m_slots = zeroedSlots(m_slotCount);
}

std::unique_ptr<KeyTable::Slot[], KeyTable::FreeSlots> KeyTable::zeroedSlots(std::size_t count)
{
    auto* slots = static_cast<Slot*>(std::calloc(count, sizeof(Slot)));
    if (!slots)
        throw std::bad_alloc();
    // Keys land all over the table: past a few keys per page every page of it
    // is written, so its pages are mapped at once rather than faulted one by one.
    // A table in huge pages faults a few times only as it is.
    LargeBuffers::adviseHugePages(slots, count * sizeof(Slot));
    if (count * sizeof(Slot) < LargeBuffers::hugePageBytes)
        LargeBuffers::populate(slots, count * sizeof(Slot));
    return std::unique_ptr<Slot[], FreeSlots>(slots);
}

namespace {

// A multiply-and-rotate hash over sixteen bytes at a time in two independent
// lanes (so the multiplications overlap): keys are hashed once each and only
// ever compared within one table, so speed matters more than resistance to
// crafted collisions (a collision costs one extra comparison).
quint32 hashBytes(const unsigned char* bytes, std::size_t remaining)
{
    constexpr quint64 first = 0x9E3779B97F4A7C15ull;
    constexpr quint64 second = 0xC2B2AE3D27D4EB4Full;
    quint64 lane1 = remaining * first;
    quint64 lane2 = ~remaining * second;
    const auto mix = [](quint64 lane, quint64 word, quint64 multiplier) {
        return std::rotl((lane ^ word) * multiplier, 29);
    };
    while (remaining >= 16) {
        quint64 word1;
        quint64 word2;
        std::memcpy(&word1, bytes, 8);
        std::memcpy(&word2, bytes + 8, 8);
        lane1 = mix(lane1, word1, first);
        lane2 = mix(lane2, word2, second);
        bytes += 16;
        remaining -= 16;
    }
    if (remaining >= 8) {
        quint64 word;
        std::memcpy(&word, bytes, 8);
        lane1 = mix(lane1, word, first);
        bytes += 8;
        remaining -= 8;
    }
    if (remaining > 0) {
        // Fixed-size reads of the last bytes, which a copy of a variable size
        // made a call of its own for every key.
        quint64 word;
        if (remaining >= 4) {
            quint32 head;
            quint32 tail;
            std::memcpy(&head, bytes, 4);
            std::memcpy(&tail, bytes + remaining - 4, 4);
            word = quint64(head) | quint64(tail) << 32;
        } else {
            word = quint64(bytes[0]) | quint64(bytes[remaining / 2]) << 8 | quint64(bytes[remaining - 1]) << 16;
        }
        lane2 = mix(lane2, word, second);
    }
    quint64 h = lane1 ^ std::rotl(lane2, 31);
    h ^= h >> 32;
    h *= first;
    return quint32(h >> 32);
}

} // namespace

quint32 KeyTable::hash(QStringView key)
{
    return hashBytes(reinterpret_cast<const unsigned char*>(key.utf16()), std::size_t(key.size()) * sizeof(char16_t));
}

quint32 KeyTable::hash(QLatin1StringView key)
{
    return hashBytes(reinterpret_cast<const unsigned char*>(key.data()), std::size_t(key.size()));
}

void KeyTable::prefetch(quint32 hash) const
{
    __builtin_prefetch(m_slots.get() + (hash & (m_slotCount - 1)));
}

qint64 KeyTable::intern(quint32 hash, qsizetype source)
{
    const std::size_t mask = m_slotCount - 1;
    for (std::size_t index = hash & mask;; index = (index + 1) & mask) {
        Slot& slot = m_slots[index];
        if (slot.sourcePlusOne == 0) {
            slot = Slot{hash, quint32(source + 1)};
            if (++m_count * 4 > qsizetype(m_slotCount * 3))
                grow();
            return source;
        }
        if (slot.hash == hash && m_sameKey(qsizetype(slot.sourcePlusOne) - 1, source))
            return qsizetype(slot.sourcePlusOne) - 1;
    }
}

void KeyTable::grow()
{
    const std::unique_ptr<Slot[], FreeSlots> old = std::move(m_slots);
    const std::size_t oldCount = m_slotCount;
    m_slotCount *= 2;
    m_slots = zeroedSlots(m_slotCount);
    const std::size_t mask = m_slotCount - 1;
    for (std::size_t i = 0; i < oldCount; ++i) {
        const Slot& slot = old[i];
        if (slot.sourcePlusOne == 0)
            continue;
        std::size_t index = slot.hash & mask;
        while (m_slots[index].sourcePlusOne != 0)
            index = (index + 1) & mask;
        m_slots[index] = slot;
    }
}
