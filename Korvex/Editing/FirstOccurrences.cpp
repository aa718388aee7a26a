#include "FirstOccurrences.h"

#include <Platform/Foundation/Dispatch.h>

#include <QHashFunctions>
#include <QString>
#include <QThread>

#include <algorithm>
#include <bit>
#include <deque>
#include <memory>

namespace {

// Text that normalization to NFC leaves as it is: nothing from the combining
// marks (U+0300) on, where composition and reordering start.
bool isPlainlyComposed(QStringView text)
{
    return std::ranges::all_of(text, [](QChar c) { return c.unicode() < 0x300; });
}

} // namespace

std::vector<qsizetype> FirstOccurrences::of(std::span<const QStringView> texts)
{
    // Below this many texts per thread the threads cost more than they save.
    constexpr std::size_t textsPerSlice = 16384;
    const std::size_t count = texts.size();
    const std::size_t slices =
        std::clamp<std::size_t>(count / textsPerSlice, 1, std::size_t(std::clamp(QThread::idealThreadCount(), 1, 16)));

    // The form each text is compared in: itself, or its composed copy, the
    // hash of that form, and whether it is the first of its kind. They are
    // sized here and first written by the threads that fill them, so that their
    // pages are first touched on every core, not all on this one.
    struct Release {
        void operator()(QStringView* views) const { ::operator delete(views); }
    };
    // Raw memory: QStringView's own constructor would write every view first.
    const std::unique_ptr<QStringView, Release> formsBuffer(
        static_cast<QStringView*>(::operator new(std::max<std::size_t>(count, 1) * sizeof(QStringView))));
    QStringView* const forms = formsBuffer.get();
    const auto hashes = std::make_unique_for_overwrite<std::size_t[]>(count);
    const auto first = std::make_unique_for_overwrite<char[]>(count);
    std::vector<std::deque<QString>> composed(slices);
    Platform::Dispatch::concurrentPerform(slices, [&](std::size_t slice) {
        for (std::size_t i = count * slice / slices, end = count * (slice + 1) / slices; i < end; ++i) {
            const QStringView text = texts[i];
            new (forms + i) QStringView(isPlainlyComposed(text) ? text : QStringView(composed[slice].emplace_back(
                                            text.toString().normalized(QString::NormalizationForm_C))));
            hashes[i] = qHash(forms[i], 0);
            first[i] = 0;
        }
    });

    // Equal texts have equal hashes, so each part of the hash space is sorted
    // out on its own, in text order, by one thread: the first of each kind is
    // the first its part meets.
    Platform::Dispatch::concurrentPerform(slices, [&](std::size_t part) {
        // Open addressing over the part's texts, at most half full; a slot
        // holds a text's index plus one.
        const std::size_t expected = count / slices + 1;
        const std::size_t mask = std::bit_ceil(expected * 2) - 1;
        std::vector<qsizetype> slots(mask + 1, 0);
        std::size_t used = 0;
        std::vector<qsizetype> grown;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t hash = hashes[i];
            if (hash % slices != part)
                continue;
            // The part's texts share hash % slices: probe with the other bits.
            std::size_t slot = (hash / slices) & (slots.size() - 1);
            bool repeat = false;
            for (; slots[slot] != 0; slot = (slot + 1) & (slots.size() - 1)) {
                const std::size_t other = std::size_t(slots[slot] - 1);
                if (hashes[other] == hash && forms[other] == forms[i]) {
                    repeat = true;
                    break;
                }
            }
            if (repeat)
                continue;
            first[i] = 1;
            slots[slot] = qsizetype(i) + 1;
            if (++used * 2 > slots.size()) {
                // More of this part than expected: twice the room, every index placed again.
                grown.assign(slots.size() * 2, 0);
                for (qsizetype held : slots) {
                    if (held == 0)
                        continue;
                    std::size_t at = (hashes[std::size_t(held - 1)] / slices) & (grown.size() - 1);
                    while (grown[at] != 0)
                        at = (at + 1) & (grown.size() - 1);
                    grown[at] = held;
                }
                slots.swap(grown);
            }
        }
    });

    std::vector<qsizetype> kept;
    kept.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (first[i])
            kept.push_back(qsizetype(i));
    }
    return kept;
}
