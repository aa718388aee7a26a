#include "NaturalOrder.h"

#include "AsciiCollation.h"
#include "HeadSort.h"
#include "NaturalCollator.h"

#include <Platform/Foundation/Dispatch.h>

#include <QLocale>
#include <QThread>

#include <unicode/ucol.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>

namespace {

// Slices of at least this many texts, at most one per core: below it the
// threads cost more than they save.
constexpr qsizetype textsPerSlice = 16384;

qsizetype sliceCount(qsizetype texts)
{
    return std::clamp<qsizetype>(texts / textsPerSlice, 1, std::clamp(QThread::idealThreadCount(), 1, 8));
}

// The ASCII table of the locale's collator, read off it once per locale.
std::optional<AsciiCollation> asciiCollation(const QString& locale)
{
    static std::mutex mutex;
    static std::optional<QString> madeFor;
    static std::optional<AsciiCollation> made;
    std::lock_guard lock(mutex);
    if (madeFor != locale) {
        made = AsciiCollation::of(NaturalCollator::open(locale).get());
        madeFor = locale;
    }
    return made;
}

// The keys of many texts in one block of memory: one allocation per doubling
// instead of one per text.
class KeyArena {
public:
    // Room for `size` bytes in all: memory not written is never touched, so a
    // generous guess costs address space, not pages.
    void reserve(std::size_t size) { room(size - std::min(size, m_used)); }
    // Room for `size` more bytes at the end.
    uint8_t* room(std::size_t size)
    {
        if (m_used + size > m_capacity) {
            const std::size_t capacity = std::max(m_capacity * 2, m_used + size);
            auto grown = std::make_unique_for_overwrite<uint8_t[]>(capacity);
            std::copy_n(m_bytes.get(), m_used, grown.get());
            m_bytes = std::move(grown);
            m_capacity = capacity;
        }
        return m_bytes.get() + m_used;
    }
    void commit(std::size_t size) { m_used += size; }
    std::size_t used() const { return m_used; }
    const uint8_t* at(std::size_t offset) const { return m_bytes.get() + offset; }

private:
    std::unique_ptr<uint8_t[]> m_bytes;
    std::size_t m_used = 0;
    std::size_t m_capacity = 0;
};

// A text's collation key, in an arena.
struct Key {
    const uint8_t* bytes = nullptr;
    std::size_t length = 0;
};

bool keyLess(const Key& a, const Key& b)
{
    const int order = std::memcmp(a.bytes, b.bytes, std::min(a.length, b.length));
    return order < 0 || (order == 0 && a.length < b.length);
}

// The bytes two keys share at their start.
std::size_t sharedLength(const Key& a, const Key& b)
{
    const std::size_t length = std::min(a.length, b.length);
    return std::size_t(std::mismatch(a.bytes, a.bytes + length, b.bytes).first - a.bytes);
}

// The collator's keys of texts [begin, end) into `arena` and `keys`. Returns the
// bytes every one of them shares with the first.
std::size_t keyTexts(const QString& locale, std::span<const QStringView> texts, qsizetype begin, qsizetype end,
                     KeyArena& arena, std::span<Key> keys)
{
    const NaturalCollator::Pointer collator = NaturalCollator::open(locale);
    std::vector<std::size_t> offsets;
    offsets.reserve(std::size_t(end - begin + 1));
    // Keys run to about twice their text's length; four times and a little holds every one.
    std::size_t guess = 0;
    for (qsizetype index = begin; index < end; ++index)
        guess += std::size_t(texts[std::size_t(index)].size()) * 4 + 16;
    arena.reserve(guess);
    for (qsizetype index = begin; index < end; ++index) {
        const QStringView text = texts[std::size_t(index)];
        offsets.push_back(arena.used());
        if (!collator) {
            const QByteArray bytes = text.toUtf8();
            std::copy_n(bytes.constData(), bytes.size(), arena.room(std::size_t(bytes.size())));
            arena.commit(std::size_t(bytes.size()));
            continue;
        }
        // An empty view may have no characters to point to at all.
        const auto* source = reinterpret_cast<const UChar*>(text.isEmpty() ? u"" : text.utf16());
        const int32_t length = int32_t(text.size());
        int32_t capacity = length * 4 + 16;
        int32_t written = ucol_getSortKey(collator.get(), source, length, arena.room(std::size_t(capacity)), capacity);
        if (written > capacity)
            written = ucol_getSortKey(collator.get(), source, length, arena.room(std::size_t(written)), written);
        arena.commit(std::size_t(std::max<int32_t>(written, 0)));
    }
    offsets.push_back(arena.used());
    std::size_t shared = std::numeric_limits<std::size_t>::max();
    for (qsizetype index = begin; index < end; ++index) {
        const std::size_t slot = std::size_t(index);
        keys[slot] = Key{arena.at(offsets[slot - std::size_t(begin)]),
                         offsets[slot - std::size_t(begin) + 1] - offsets[slot - std::size_t(begin)]};
        shared = std::min(shared, sharedLength(keys[std::size_t(begin)], keys[slot]));
    }
    return shared;
}

// Items of the collator's keys, whose heads are their first eight bytes after
// the `shared` bytes all keys share (lines that start alike, as indented code
// does, would otherwise all have one head), keys shorter than that padded with
// zeros, the least byte, so that unequal heads order as the whole keys do;
// inverted when `descending`.
HeadSort::TieLess itemsByCollator(const QString& locale, std::span<const QStringView> texts, bool descending,
                                  std::span<HeadSort::Item> items, std::vector<Key>& keys, std::vector<KeyArena>& arenas)
{
    const qsizetype count = qsizetype(texts.size());
    const qsizetype slices = sliceCount(count);
    keys.resize(std::size_t(count));
    arenas.resize(std::size_t(slices));
    const auto bound = [&](qsizetype slice) { return count * slice / slices; };
    std::vector<std::size_t> sharedInSlice(std::size_t(slices), 0);
    Platform::Dispatch::concurrentPerform(std::size_t(slices), [&](std::size_t slice) {
        sharedInSlice[slice] = keyTexts(locale, texts, bound(qsizetype(slice)), bound(qsizetype(slice) + 1),
                                        arenas[slice], keys);
    });
    // What every key shares: what each slice's keys share with their first,
    // and what that first shares with the very first key.
    std::size_t shared = count > 0 ? std::numeric_limits<std::size_t>::max() : 0;
    for (qsizetype slice = 0; slice < slices && count > 0; ++slice) {
        if (bound(slice) == bound(slice + 1))
            continue;
        shared = std::min({shared, sharedInSlice[std::size_t(slice)],
                           sharedLength(keys.front(), keys[std::size_t(bound(slice))])});
    }
    Platform::Dispatch::concurrentPerform(std::size_t(slices), [&](std::size_t slice) {
        for (qsizetype index = bound(qsizetype(slice)); index < bound(qsizetype(slice) + 1); ++index) {
            Key& key = keys[std::size_t(index)];
            key.bytes += shared;
            key.length -= shared;
            std::uint64_t head = 0;
            for (std::size_t byte = 0; byte < 8; ++byte)
                head = head << 8 | (byte < key.length ? key.bytes[byte] : 0);
            items[std::size_t(index)] = HeadSort::Item{descending ? ~head : head, index};
        }
    });
    return [&keys](qsizetype a, qsizetype b) { return keyLess(keys[std::size_t(a)], keys[std::size_t(b)]); };
}

// Items of the ASCII table's heads, when it covers every text: their heads are
// taken after the start every text shares, cut where the order allows;
// inverted when `descending`.
bool itemsByAsciiTable(const AsciiCollation& table, std::span<const QStringView> texts, bool descending,
                       std::span<HeadSort::Item> items, qsizetype& cut)
{
    const qsizetype count = qsizetype(texts.size());
    const qsizetype slices = sliceCount(count);
    const auto bound = [&](qsizetype slice) { return count * slice / slices; };
    std::vector<char> covered(std::size_t(slices), 1);
    std::vector<qsizetype> shared(std::size_t(slices), std::numeric_limits<qsizetype>::max());
    Platform::Dispatch::concurrentPerform(std::size_t(slices), [&](std::size_t slice) {
        for (qsizetype index = bound(qsizetype(slice)); index < bound(qsizetype(slice) + 1); ++index) {
            const QStringView text = texts[std::size_t(index)];
            if (!table.covers(text)) {
                covered[slice] = 0;
                return;
            }
            const QStringView first = texts.front().first(std::min(texts.front().size(), text.size()));
            shared[slice] = std::min(shared[slice], qsizetype(std::mismatch(first.begin(), first.end(), text.begin()).first
                                                              - first.begin()));
        }
    });
    if (std::ranges::find(covered, 0) != covered.end())
        return false;
    cut = count > 0 ? AsciiCollation::cutBefore(texts.front(), std::ranges::min(shared)) : 0;
    Platform::Dispatch::concurrentPerform(std::size_t(slices), [&](std::size_t slice) {
        for (qsizetype index = bound(qsizetype(slice)); index < bound(qsizetype(slice) + 1); ++index) {
            const std::uint64_t head = table.head(texts[std::size_t(index)].sliced(cut));
            items[std::size_t(index)] = HeadSort::Item{descending ? ~head : head, index};
        }
    });
    return true;
}

QByteArray keyOf(const UCollator* collator, const QString& text)
{
    if (!collator)
        return text.toUtf8();
    const auto* source = reinterpret_cast<const UChar*>(text.utf16());
    QByteArray key(qsizetype(text.size()) * 4 + 16, Qt::Uninitialized);
    int32_t length = ucol_getSortKey(collator, source, int32_t(text.size()), reinterpret_cast<uint8_t*>(key.data()),
                                     int32_t(key.size()));
    if (length > key.size()) {
        key.resize(length);
        length = ucol_getSortKey(collator, source, int32_t(text.size()), reinterpret_cast<uint8_t*>(key.data()),
                                 int32_t(key.size()));
    }
    key.resize(std::max<int32_t>(length, 0));
    return key;
}

} // namespace

std::vector<qsizetype> NaturalOrder::stableOrder(std::span<const QStringView> texts, bool descending)
{
    const QString locale = QLocale().name();
    const qsizetype count = qsizetype(texts.size());
    // Written by the threads that fill it, so that its pages are first touched on every core.
    const auto buffer = std::make_unique_for_overwrite<HeadSort::Item[]>(std::size_t(count));
    const std::span items(buffer.get(), std::size_t(count));
    // Texts of ASCII characters alone, most lines of code and tables, are
    // ordered by a table read off the collator; the others by its keys.
    std::vector<Key> keys;
    std::vector<KeyArena> arenas;
    HeadSort::TieLess tieLess;
    qsizetype cut = 0;
    const std::optional<AsciiCollation> table = asciiCollation(locale);
    if (table && itemsByAsciiTable(*table, texts, descending, items, cut)) {
        tieLess = [&](qsizetype a, qsizetype b) {
            return table->compare(texts[std::size_t(a)].sliced(cut), texts[std::size_t(b)].sliced(cut)) < 0;
        };
    } else {
        tieLess = itemsByCollator(locale, texts, descending, items, keys, arenas);
    }
    // Descending, the heads are inverted and ties asked the other way round;
    // equal texts keep their order here too: descending is not ascending reversed.
    if (descending)
        HeadSort::stableSort(items, [&](qsizetype a, qsizetype b) { return tieLess(b, a); });
    else
        HeadSort::stableSort(items, tieLess);

    std::vector<qsizetype> order(static_cast<std::size_t>(count));
    const qsizetype slices = sliceCount(count);
    Platform::Dispatch::concurrentPerform(std::size_t(slices), [&](std::size_t slice) {
        for (qsizetype at = count * qsizetype(slice) / slices; at < count * qsizetype(slice + 1) / slices; ++at)
            order[std::size_t(at)] = items[std::size_t(at)].index;
    });
    return order;
}

std::vector<QByteArray> NaturalOrder::sortKeys(const QStringList& texts)
{
    const NaturalCollator::Pointer collator = NaturalCollator::open(QLocale().name());
    std::vector<QByteArray> keys;
    keys.reserve(std::size_t(texts.size()));
    for (const QString& text : texts)
        keys.push_back(keyOf(collator.get(), text));
    return keys;
}

QByteArray NaturalOrder::sortKey(const QString& text)
{
    return keyOf(NaturalCollator::open(QLocale().name()).get(), text);
}
