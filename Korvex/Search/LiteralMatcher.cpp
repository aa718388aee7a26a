/*
 * Finds a query in UTF-16 text by comparing folded forms: canonical decomposition, plus case
 * folding when caseless. The constructor folds the query once. next() then alternates between
 * nextCandidate(), which skips quickly over places where no match can start, and matchLength(),
 * which folds the text one canonical segment at a time and compares it with the folded query. Both
 * take foldings of single units from a table shared by all matchers and threads and filled block
 * by block; longer segments and surrogate pairs go to ICU.
 */
#include "LiteralMatcher.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <QChar>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <string_view>
#include <mutex>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

const icu::Normalizer2& nfd()
{
    // ICU owns the instance, so it is not deleted here.
    static const icu::Normalizer2* instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* n = icu::Normalizer2::getNFDInstance(status);
        Q_ASSERT(U_SUCCESS(status));
        return n;
    }();
    return *instance;
}

std::u16string foldWithICU(const char16_t* data, qsizetype length, bool caseSensitive)
{
    UErrorCode status = U_ZERO_ERROR;
    // The string aliases `data` without copying it; false says that no terminating zero follows.
    const icu::UnicodeString source(false, data, int32_t(length));
    icu::UnicodeString result = nfd().normalize(source, status);
    if (!caseSensitive && U_SUCCESS(status)) {
        result.foldCase(U_FOLD_CASE_DEFAULT);
        // Case folding can leave text that is no longer decomposed, so it is normalized again.
        // Query and text must end in the same form to be compared unit by unit.
        result = nfd().normalize(result, status);
    }
    // When ICU fails, the text stands for itself unfolded.
    if (U_FAILURE(status))
        return std::u16string(data, std::size_t(length));
    return std::u16string(result.getBuffer(), std::size_t(result.length()));
}

// The folded form of every BMP unit that is a whole code point, so that
// single-unit segments (nearly all of them) never reach ICU while scanning. Made
// a block of 256 units at a time, on first use: the whole table costs tens of
// milliseconds of ICU calls, and a search of source code needs a few blocks.
class FoldTable {
public:
    static const FoldTable& shared()
    {
        static const FoldTable table;
        return table;
    }

    // The unit's folded form; empty for surrogates (fold them with ICU).
    std::u16string_view folded(char16_t unit, bool caseSensitive) const
    {
        const Block& block = blockOf(unit);
        // The high byte picks the block and the low byte the entry. U+00E9 is entry 0xE9 of block
        // 0, and its folded form is two units long: "e" and U+0301.
        const Entry& e = (caseSensitive ? block.sensitive : block.caseless)[unit & 0xFF];
        return std::u16string_view(block.pool.data() + e.offset, e.length);
    }
    // A canonical segment may start before this unit.
    bool startsSegment(char16_t unit) const { return blockOf(unit).segmentStart[unit & 0xFF]; }

private:
    // A slice of the block's pool. It is kept as an offset, since the pool may move while it
    // grows.
    struct Entry {
        quint16 offset = 0;
        quint16 length = 0;
    };
    struct Block {
        std::array<Entry, 256> sensitive{};
        std::array<Entry, 256> caseless{};
        std::array<bool, 256> segmentStart{};
        std::vector<char16_t> pool;
    };

    FoldTable() = default;

    const Block& blockOf(char16_t unit) const
    {
        std::atomic<const Block*>& slot = m_blocks[unit >> 8];
        // Acquire pairs with the release store below: a thread that sees the pointer also sees the
        // finished block, without taking the lock.
        if (const Block* block = slot.load(std::memory_order_acquire))
            return *block;
        const std::lock_guard guard(m_lock);
        // Another thread may have made the block while this one waited. The mutex already orders
        // the two, so a relaxed load is enough.
        if (const Block* block = slot.load(std::memory_order_relaxed))
            return *block;
        auto made = std::make_unique<Block>();
        for (char32_t low = 0; low < 0x100; ++low) {
            const char32_t c = char32_t(unit & 0xFF00) | low;
            const auto one = char16_t(c);
            // Half of a pair has no folding of its own, so its entries stay empty and callers must
            // go to ICU.
            if (QChar::isSurrogate(c)) {
                made->segmentStart[low] = QChar::isHighSurrogate(c);
                continue;
            }
            made->segmentStart[low] = nfd().hasBoundaryBefore(UChar32(c));
            made->sensitive[low] = store(*made, foldWithICU(&one, 1, true));
            made->caseless[low] = store(*made, foldWithICU(&one, 1, false));
        }
        const Block* block = made.get();
        // The block is owned before it is published. It is not changed or freed while the table
        // lives, so references and views into it stay valid.
        m_owned.push_back(std::move(made));
        slot.store(block, std::memory_order_release);
        return *block;
    }
    static Entry store(Block& block, const std::u16string& folded)
    {
        // The offset is taken before the append, while the pool's size is still where this form
        // will begin.
        const Entry e{quint16(block.pool.size()), quint16(folded.size())};
        block.pool.insert(block.pool.end(), folded.begin(), folded.end());
        return e;
    }

    mutable std::array<std::atomic<const Block*>, 256> m_blocks{};
    mutable std::mutex m_lock;
    mutable std::vector<std::unique_ptr<Block>> m_owned;
};

char32_t codePointAt(const char16_t* data, qsizetype at, qsizetype end, qsizetype* length)
{
    const char16_t unit = data[at];
    if (QChar::isHighSurrogate(unit) && at + 1 < end && QChar::isLowSurrogate(data[at + 1])) {
        *length = 2;
        return QChar::surrogateToUcs4(unit, data[at + 1]);
    }
    *length = 1;
    return unit;
}

// Whether a canonical segment starts at `at`. In "e" followed by U+0301 the accent does not start
// one: it belongs to the "e".
bool boundaryBefore(const FoldTable& table, const char16_t* data, qsizetype at, qsizetype end)
{
    const char16_t unit = data[at];
    if (!QChar::isSurrogate(unit))
        return table.startsSegment(unit);
    qsizetype length = 0;
    const char32_t c = codePointAt(data, at, end, &length);
    // A lone surrogate stands for itself and starts its own segment.
    return length == 1 || nfd().hasBoundaryBefore(UChar32(c));
}

} // namespace

std::u16string LiteralMatcher::folded(QStringView text, bool caseSensitive)
{
    return foldWithICU(text.utf16(), text.size(), caseSensitive);
}

LiteralMatcher::LiteralMatcher(QStringView query, bool caseSensitive)
    : m_caseSensitive(caseSensitive)
{
    // An empty folded query makes next() find nothing.
    if (query.isEmpty())
        return;
    m_folded = folded(query, caseSensitive);
    if (m_folded.empty())
        return;
    m_first = m_folded.front();
    // The other case of a folded ASCII letter. Any other unit gives itself, so that scans can
    // compare with both values without a special case.
    const auto alternative = [caseSensitive](char16_t unit) {
        return !caseSensitive && unit >= u'a' && unit <= u'z' ? char16_t(unit - u'a' + u'A') : unit;
    };
    m_firstAlternative = alternative(m_first);
    m_asciiQuery = std::all_of(m_folded.begin(), m_folded.end(), [](char16_t unit) { return unit < 0x80; });
    // With two ASCII units at its start, the query is filtered on both: a caseless "key" looks for
    // "k" or "K" before "e" or "E".
    if (m_folded.size() >= 2 && m_first < 0x80 && m_folded[1] < 0x80) {
        m_filterSecond = true;
        m_second = m_folded[1];
        m_secondAlternative = alternative(m_second);
    }
    (void)FoldTable::shared();
}

// A cheap test of the first folded unit alone; matchLength() decides the rest. ASCII units need no
// table.
bool LiteralMatcher::canStartAt(const char16_t* data, qsizetype at, qsizetype end, qsizetype rangeStart) const
{
    const char16_t unit = data[at];
    if (unit < 0x80)
        return unit == m_first || unit == m_firstAlternative;
    const FoldTable& table = FoldTable::shared();
    // A mark that continues the segment before it cannot start a match, except at the start of the
    // range, where nothing before it counts.
    if (at != rangeStart && !boundaryBefore(table, data, at, end))
        return false;
    if (!QChar::isSurrogate(unit)) {
        const std::u16string_view f = table.folded(unit, m_caseSensitive);
        // This lets "ß" start a caseless match of "ss", as its folded form begins with "s".
        return !f.empty() && f.front() == m_first;
    }
    qsizetype length = 0;
    codePointAt(data, at, end, &length);
    const std::u16string f = foldWithICU(data + at, length, m_caseSensitive);
    return !f.empty() && f.front() == m_first;
}

#if defined(__x86_64__)
// Sixteen units at a time where the processor has AVX2: returns the start of the
// first block that holds something to look at (or where blocks run out).
__attribute__((target("avx2"))) qsizetype LiteralMatcher::skipWide(const char16_t* data, qsizetype from,
                                                                   qsizetype end) const
{
    const __m256i first = _mm256_set1_epi16(short(m_first));
    const __m256i alternative = _mm256_set1_epi16(short(m_firstAlternative));
    const __m256i second = _mm256_set1_epi16(short(m_second));
    const __m256i secondAlternative = _mm256_set1_epi16(short(m_secondAlternative));
    const __m256i highBits = _mm256_set1_epi16(short(0xFF80));
    const __m256i zero = _mm256_setzero_si256();
    // The second load starts one unit later and reads up to data[i + 16], so 17 units must be
    // left.
    const qsizetype reach = m_filterSecond ? 17 : 16;
    qsizetype i = from;
    while (i + reach <= end) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
        const __m256i ascii = _mm256_cmpeq_epi16(_mm256_and_si256(v, highBits), zero);
        __m256i hit = _mm256_or_si256(_mm256_cmpeq_epi16(v, first), _mm256_cmpeq_epi16(v, alternative));
        if (m_filterSecond) {
            const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + 1));
            const __m256i wASCII = _mm256_cmpeq_epi16(_mm256_and_si256(w, highBits), zero);
            const __m256i next = _mm256_or_si256(_mm256_cmpeq_epi16(w, second), _mm256_cmpeq_epi16(w, secondAlternative));
            // A non-ASCII second unit keeps the hit, because it may fold to the query's second
            // character: a caseless "is" also matches "i" followed by long s (U+017F).
            hit = _mm256_and_si256(hit, _mm256_or_si256(next, _mm256_xor_si256(wASCII, _mm256_set1_epi16(-1))));
        }
        // Quiet block: every unit ASCII and no start of the query.
        if (_mm256_movemask_epi8(_mm256_andnot_si256(hit, ascii)) == -1)
            i += 16;
        else
            break;
    }
    return i;
}
#else
qsizetype LiteralMatcher::skipWide(const char16_t*, qsizetype from, qsizetype) const
{
    return from;
}
#endif

// Returns the first place from `from` on that canStartAt() accepts, or `end`.
qsizetype LiteralMatcher::nextCandidate(const char16_t* data, qsizetype from, qsizetype end, qsizetype rangeStart) const
{
    qsizetype i = from;
#if defined(__x86_64__)
    static const bool wide = __builtin_cpu_supports("avx2");
    // The wide skip runs once per call; the loop below goes on from the block where it stopped.
    if (wide)
        i = skipWide(data, i, end);
    const __m128i first = _mm_set1_epi16(short(m_first));
    const __m128i alternative = _mm_set1_epi16(short(m_firstAlternative));
    const __m128i highBits = _mm_set1_epi16(short(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    const __m128i second = _mm_set1_epi16(short(m_second));
    const __m128i secondAlternative = _mm_set1_epi16(short(m_secondAlternative));
    const __m128i all = _mm_set1_epi16(-1);
    // The second unit is read one further, so the block needs one unit more.
    const qsizetype reach = m_filterSecond ? 9 : 8;
    while (i + reach <= end) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i nonASCII = _mm_andnot_si128(_mm_cmpeq_epi16(_mm_and_si128(v, highBits), zero), all);
        __m128i hit = _mm_or_si128(_mm_cmpeq_epi16(v, first), _mm_cmpeq_epi16(v, alternative));
        if (m_filterSecond) {
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 1));
            const __m128i wNonASCII = _mm_andnot_si128(_mm_cmpeq_epi16(_mm_and_si128(w, highBits), zero), all);
            const __m128i next = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(w, second), _mm_cmpeq_epi16(w, secondAlternative)),
                                              wNonASCII);
            hit = _mm_and_si128(hit, next);
        }
        // Interesting: the query's start in ASCII, or any non-ASCII unit.
        const int mask = _mm_movemask_epi8(_mm_or_si128(hit, nonASCII));
        if (mask == 0) {
            i += 8;
            continue;
        }
        for (qsizetype j = 0; j < 8; ++j) {
            // The mask has two bits per unit, so unit 3 is tested at bit 6.
            if ((mask >> (2 * j)) & 1) {
                if (canStartAt(data, i + j, end, rangeStart))
                    return i + j;
            }
        }
        i += 8;
    }
#endif
    // Handles the tail too short for a block, and the whole range where there are no vector
    // instructions.
    for (; i < end; ++i) {
        if (canStartAt(data, i, end, rangeStart))
            return i;
    }
    return end;
}

// The length counts units of the text and can differ from the query's: a caseless "ss" matches "ß"
// with length 1.
std::optional<qsizetype> LiteralMatcher::matchLength(QStringView text, qsizetype start, Platform::TextRange bounds) const
{
    const FoldTable& table = FoldTable::shared();
    const char16_t* data = text.utf16();
    const qsizetype end = bounds.end();
    const std::size_t total = m_folded.size();
    // Text shorter than the folded query goes straight to the segment loop, since one unit may
    // fold to several.
    if (m_asciiQuery && start + qsizetype(total) <= end) {
        // ASCII text against an ASCII query: every unit is its own segment until
        // a non-ASCII unit shows up, so compare directly and look only at the end.
        std::size_t k = 0;
        for (; k < total; ++k) {
            char16_t unit = data[start + qsizetype(k)];
            // The loop below then starts over from `start`, because this unit may belong to the
            // segment of the one before it.
            if (unit >= 0x80)
                break;
            if (!m_caseSensitive && unit >= u'A' && unit <= u'Z')
                unit = char16_t(unit - u'A' + u'a');
            if (unit != m_folded[k])
                return std::nullopt;
        }
        if (k == total) {
            const qsizetype after = start + qsizetype(total);
            // A match must not cut a segment: "e" is not found in "e" followed by U+0301.
            if (after == end || boundaryBefore(table, data, after, end))
                return qsizetype(total);
            return std::nullopt;
        }
    }
    std::size_t matched = 0;
    qsizetype at = start;
    while (at < end) {
        // One canonical segment: a code point and the ones that do not start a segment.
        qsizetype length = 0;
        codePointAt(data, at, end, &length);
        qsizetype segmentEnd = at + length;
        while (segmentEnd < end && !boundaryBefore(table, data, segmentEnd, end)) {
            codePointAt(data, segmentEnd, end, &length);
            segmentEnd += length;
        }
        const char16_t* folded = nullptr;
        std::size_t foldedLength = 0;
        // Declared outside the branch because `folded` may point into it during the comparison.
        std::u16string scratch;
        if (segmentEnd - at == 1 && !QChar::isSurrogate(data[at])) {
            const std::u16string_view f = table.folded(data[at], m_caseSensitive);
            folded = f.data();
            foldedLength = f.size();
        } else {
            scratch = foldWithICU(data + at, segmentEnd - at, m_caseSensitive);
            folded = scratch.data();
            foldedLength = scratch.size();
        }
        // A segment matches as a whole or not at all: a caseless "s" does not match "ß", whose two
        // folded units exceed the one left.
        if (foldedLength > total - matched)
            return std::nullopt;
        if (std::char_traits<char16_t>::compare(folded, m_folded.data() + matched, foldedLength) != 0)
            return std::nullopt;
        matched += foldedLength;
        at = segmentEnd;
        // A query "é" folds to two units. A composed "é" in the text fills both and returns 1; a
        // decomposed one returns 2.
        if (matched == total)
            return at - start;
    }
    // The range ended before the whole query was matched.
    return std::nullopt;
}

std::optional<Platform::TextRange> LiteralMatcher::next(QStringView text, qsizetype from, Platform::TextRange bounds) const
{
    if (m_folded.empty())
        return std::nullopt;
    const char16_t* data = text.utf16();
    const qsizetype end = bounds.end();
    qsizetype at = std::max(from, bounds.location);
    while (at < end) {
        // Passes the start of the range and not `at`, so that a search resumed in the middle does
        // not take a combining mark for a start.
        at = nextCandidate(data, at, end, bounds.location);
        if (at >= end)
            break;
        if (const auto length = matchLength(text, at, bounds))
            return Platform::TextRange{at, *length};
        // A failed candidate moves the search on by one unit, so overlapping starts are still
        // tried.
        ++at;
    }
    return std::nullopt;
}
