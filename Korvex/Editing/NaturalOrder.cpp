#include "NaturalOrder.h"

#include <Platform/Foundation/Dispatch.h>

#include <QLocale>
#include <QThread>

#include <unicode/ucol.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace {

struct CollatorCloser {
    void operator()(UCollator* collator) const { ucol_close(collator); }
};
using Collator = std::unique_ptr<UCollator, CollatorCloser>;

Collator openCollator()
{
    UErrorCode status = U_ZERO_ERROR;
    Collator collator(ucol_open(QLocale().name().toUtf8().constData(), &status));
    if (U_FAILURE(status) || !collator) {
        status = U_ZERO_ERROR;
        collator.reset(ucol_open("", &status));
    }
    if (!collator)
        return collator;
    status = U_ZERO_ERROR;
    ucol_setAttribute(collator.get(), UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    ucol_setAttribute(collator.get(), UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    // Tertiary: case and width only break ties of the levels above.
    ucol_setStrength(collator.get(), UCOL_TERTIARY);
    return collator;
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

// A text's key in an arena, with its first eight bytes as a number, so that most
// comparisons decide without reaching the arena.
struct KeyedText {
    quint64 head = 0;
    const uint8_t* key = nullptr;
    std::size_t length = 0;
    qsizetype index = 0;
};

bool keyLess(const KeyedText& a, const KeyedText& b)
{
    // Keys shorter than eight bytes are padded with zeros, the least byte, so
    // unequal heads order as the whole keys do.
    if (a.head != b.head)
        return a.head < b.head;
    const int order = std::memcmp(a.key, b.key, std::min(a.length, b.length));
    return order < 0 || (order == 0 && a.length < b.length);
}

// The bytes two keys share at their start.
std::size_t sharedLength(const KeyedText& a, const KeyedText& b)
{
    const std::size_t length = std::min(a.length, b.length);
    return std::size_t(std::mismatch(a.key, a.key + length, b.key).first - a.key);
}

// Keys of texts [begin, end) into `arena` and `out`, in text order. Returns the
// bytes every one of them shares with the first.
std::size_t keyTexts(std::span<const QStringView> texts, qsizetype begin, qsizetype end, KeyArena& arena,
                     std::span<KeyedText> out)
{
    const Collator collator = openCollator();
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
        const std::size_t slot = std::size_t(index - begin);
        KeyedText& keyed = out[slot];
        keyed.key = arena.at(offsets[slot]);
        keyed.length = offsets[slot + 1] - offsets[slot];
        keyed.index = index;
        shared = std::min(shared, sharedLength(out.front(), keyed));
    }
    return shared;
}

// The keys of `out` without the first `shared` bytes, which all keys of every
// slice share (lines that start alike, as indented code does, would otherwise
// have one head and be told apart only in the arena), then sorted stably.
void headAndSort(std::span<KeyedText> out, std::size_t shared, bool descending)
{
    for (KeyedText& keyed : out) {
        keyed.key += shared;
        keyed.length -= shared;
        keyed.head = 0;
        for (std::size_t byte = 0; byte < 8; ++byte)
            keyed.head = keyed.head << 8 | (byte < keyed.length ? keyed.key[byte] : 0);
    }
    if (descending)
        std::stable_sort(out.begin(), out.end(), [](const KeyedText& a, const KeyedText& b) { return keyLess(b, a); });
    else
        std::stable_sort(out.begin(), out.end(), keyLess);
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
    // Slices of at least this many texts, at most one per core: below it the
    // threads cost more than they save.
    constexpr qsizetype sliceTexts = 16384;
    const qsizetype count = qsizetype(texts.size());
    const qsizetype slices = std::clamp<qsizetype>(count / sliceTexts, 1, std::clamp(QThread::idealThreadCount(), 1, 8));
    std::vector<KeyedText> keyed(static_cast<std::size_t>(count));
    std::vector<KeyArena> arenas(static_cast<std::size_t>(slices));
    const auto bound = [&](qsizetype slice) { return count * slice / slices; };
    const auto slice = [&](std::size_t index) {
        const qsizetype begin = bound(qsizetype(index));
        return std::span(keyed).subspan(std::size_t(begin), std::size_t(bound(qsizetype(index) + 1) - begin));
    };
    std::vector<std::size_t> sharedInSlice(std::size_t(slices), 0);
    Platform::Dispatch::concurrentPerform(std::size_t(slices), [&](std::size_t index) {
        sharedInSlice[index] = keyTexts(texts, bound(qsizetype(index)), bound(qsizetype(index) + 1), arenas[index],
                                        slice(index));
    });
    // What every key shares: what each slice's keys share with their first,
    // and what that first shares with the very first key.
    std::size_t shared = count > 0 ? std::numeric_limits<std::size_t>::max() : 0;
    for (std::size_t index = 0; index < std::size_t(slices) && count > 0; ++index) {
        if (slice(index).empty())
            continue;
        shared = std::min({shared, sharedInSlice[index], sharedLength(keyed.front(), slice(index).front())});
    }
    Platform::Dispatch::concurrentPerform(std::size_t(slices),
                                          [&](std::size_t index) { headAndSort(slice(index), shared, descending); });

    // Sorted slices merged pairwise, the earlier slice first, so that equal keys
    // keep their order; each round's merges run side by side.
    std::vector<KeyedText> merged(keyed.size());
    for (qsizetype width = 1; width < slices; width *= 2) {
        const qsizetype pairs = (slices + 2 * width - 1) / (2 * width);
        Platform::Dispatch::concurrentPerform(std::size_t(pairs), [&](std::size_t pair) {
            const qsizetype first = qsizetype(pair) * 2 * width;
            const auto at = [&](qsizetype slice) { return std::size_t(bound(std::min(slice, slices))); };
            const auto begin = keyed.begin() + qsizetype(at(first));
            const auto middle = keyed.begin() + qsizetype(at(first + width));
            const auto end = keyed.begin() + qsizetype(at(first + 2 * width));
            const auto out = merged.begin() + qsizetype(at(first));
            if (descending)
                std::merge(begin, middle, middle, end, out, [](const KeyedText& a, const KeyedText& b) { return keyLess(b, a); });
            else
                std::merge(begin, middle, middle, end, out, keyLess);
        });
        keyed.swap(merged);
    }

    std::vector<qsizetype> order;
    order.reserve(keyed.size());
    for (const KeyedText& text : keyed)
        order.push_back(text.index);
    return order;
}

std::vector<QByteArray> NaturalOrder::sortKeys(const QStringList& texts)
{
    const Collator collator = openCollator();
    std::vector<QByteArray> keys;
    keys.reserve(std::size_t(texts.size()));
    for (const QString& text : texts)
        keys.push_back(keyOf(collator.get(), text));
    return keys;
}

QByteArray NaturalOrder::sortKey(const QString& text)
{
    return keyOf(openCollator().get(), text);
}
