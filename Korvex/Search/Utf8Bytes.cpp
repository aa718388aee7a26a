/*
 * Scans byte buffers to validate UTF-8, flag special bytes, find bytes or line bounds, and count
 * newlines and UTF-16 units. Functions work on the caller's pointer and qsizetype offsets,
 * allocate nothing and keep no state between calls beyond a cached answer to whether the CPU has
 * AVX2. Where AVX2 is present, most searches first hand whole 32-byte blocks to a helper, and
 * narrower code finishes the tail, so no load reads past the given size. Searches return an offset
 * from the start of data, not from the starting position, and give size when nothing is found.
 */
#include "Utf8Bytes.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace Utf8Bytes {

#if defined(__x86_64__)
// Classifies the whole blocks of 32 bytes; returns where they end.
__attribute__((target("avx2"))) static qsizetype classifyWide(const char* data, qsizetype size, Kind& kind)
{
    // The flags are gathered over all blocks without an early exit and written once after the
    // loop. With fewer than 32 bytes the loop does not run and the return value is 0, which tells
    // classify that no block was handled.
    const __m256i zero = _mm256_setzero_si256();
    const __m256i escape = _mm256_set1_epi8(0x1B);
    __m256i high = zero;
    __m256i nul = zero;
    __m256i esc = zero;
    qsizetype i = 0;
    for (; i + 32 <= size; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
        // OR keeps a top bit set by any byte of any block, so a single movemask after the loop
        // answers whether everything was below 0x80.
        high = _mm256_or_si256(high, v);
        nul = _mm256_or_si256(nul, _mm256_cmpeq_epi8(v, zero));
        esc = _mm256_or_si256(esc, _mm256_cmpeq_epi8(v, escape));
    }
    kind.ascii = _mm256_movemask_epi8(high) == 0;
    kind.hasNul = _mm256_movemask_epi8(nul) != 0;
    kind.hasEscape = _mm256_movemask_epi8(esc) != 0;
    return i;
}
#endif

// Combines up to two passes: blocks of 32 or of 16 bytes, then single bytes. A 70-byte input with
// AVX2 takes 64 bytes in the wide pass and 6 one at a time.
Kind classify(const char* data, qsizetype size)
{
    Kind kind;
    qsizetype i = 0;
#if defined(__x86_64__)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide)
        i = classifyWide(data, size, kind);
#endif
#if defined(__SSE2__)
    // Must be skipped once the wide pass has taken a block, because the assignments below replace
    // the flags and would drop what that pass found. An input of 20 bytes on an AVX2 machine does
    // come here: 16 bytes in this loop, 4 in the next.
    if (i == 0) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i escape = _mm_set1_epi8(0x1B);
        __m128i high = zero;
        __m128i nul = zero;
        __m128i esc = zero;
        for (; i + 16 <= size; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
            high = _mm_or_si128(high, v);
            nul = _mm_or_si128(nul, _mm_cmpeq_epi8(v, zero));
            esc = _mm_or_si128(esc, _mm_cmpeq_epi8(v, escape));
        }
        kind.ascii = _mm_movemask_epi8(high) == 0;
        kind.hasNul = _mm_movemask_epi8(nul) != 0;
        kind.hasEscape = _mm_movemask_epi8(esc) != 0;
    }
#endif
    // Each step adds to the flags already set, so the tail can clear ascii or raise the other two
    // but never undo a finding from the blocks.
    for (; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        kind.ascii = kind.ascii && b < 0x80;
        kind.hasNul = kind.hasNul || b == 0;
        kind.hasEscape = kind.hasEscape || b == 0x1B;
    }
    return kind;
}

// Returns the first offset at or after from whose byte is 0x80 or above, or size. The movemask
// collects exactly the top bit of each byte, so no comparison is needed, and the lowest set bit is
// the earliest byte.
qsizetype findNonASCII(const char* data, qsizetype from, qsizetype size)
{
    qsizetype i = from;
#if defined(__SSE2__)
    for (; i + 16 <= size; i += 16) {
        const int mask = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i)));
        if (mask)
            return i + __builtin_ctz(unsigned(mask));
    }
#endif
    for (; i < size; ++i) {
        if (static_cast<unsigned char>(data[i]) >= 0x80)
            return i;
    }
    return size;
}

// Stores a byte as one bit: the low nibble picks the entry, the high nibble less 8 picks the bit.
// 0xC3 sets bit 4 (value 16) in m_low[3]. Bytes below 0x80 have no bit in this layout and are
// ignored.
void HighByteSet::add(unsigned char byte)
{
    if (byte >= 0x80)
        m_low[byte & 0x0F] |= static_cast<unsigned char>(1u << ((byte >> 4) - 8));
}

#if defined(__x86_64__)
// Two table look-ups per byte: the low nibble picks which high nibbles are in
// the set, the high nibble picks its own bit (none below 0x80).
__attribute__((target("avx2"))) static qsizetype findInSetWide(const unsigned char* low, const char* data,
                                                              qsizetype from, qsizetype size)
{
    // This is an aligned load, so the table must be 16 bytes long and start on a 16-byte boundary.
    // It is then copied to both halves because the shuffle looks up within each 128-bit lane
    // separately.
    const __m128i lowTable128 = _mm_load_si128(reinterpret_cast<const __m128i*>(low));
    const __m256i lowTable = _mm256_broadcastsi128_si256(lowTable128);
    const __m256i highTable = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 8, 16, 32, 64, char(128),  //
                                               0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 8, 16, 32, 64, char(128));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    qsizetype i = from;
    for (; i + 32 <= size; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
        const __m256i lowBits = _mm256_shuffle_epi8(lowTable, _mm256_and_si256(v, nibble));
        // The shift works on 16-bit units and drags in bits of the neighbouring byte; the mask
        // removes them. For 0xC3 the high nibble 12 gives 16, which meets the bit that add put in
        // entry 3.
        const __m256i highBits = _mm256_shuffle_epi8(highTable, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
        // Despite its name this is set where a byte is not in the set (no common bit), hence the
        // inversion on the next line.
        const __m256i hit = _mm256_cmpeq_epi8(_mm256_and_si256(lowBits, highBits), _mm256_setzero_si256());
        const unsigned mask = ~unsigned(_mm256_movemask_epi8(hit));
        if (mask)
            return i + __builtin_ctz(mask);
    }
    return i;
}
#endif

// Finds the first byte at or after from that was added to the set, or returns size.
qsizetype HighByteSet::findIn(const char* data, qsizetype from, qsizetype size) const
{
    qsizetype i = from;
#if defined(__x86_64__)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) {
        i = findInSetWide(m_low, data, i, size);
        // With no hit the helper stops where fewer than 32 bytes remain, so a result that still
        // has 32 bytes after it must be a hit. A hit near the end fails this test too: with size
        // 40 and a hit at 20, 52 exceeds 40, and the loop below starts on byte 20 and returns it
        // at once. The other wide searches rely on the same rule.
        if (i + 32 <= size)
            return i;
    }
#endif
    for (; i < size; ++i) {
        if (contains(static_cast<unsigned char>(data[i])))
            return i;
    }
    return size;
}

// Skips ASCII with findNonASCII and checks one multi-byte sequence per round. Only the second byte
// has a range that depends on the lead; later bytes just have to be continuations. Empty input is
// valid.
static bool isValidOneByOne(const char* data, qsizetype size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    qsizetype i = 0;
    while (true) {
        i = findNonASCII(data, i, size);
        if (i >= size)
            return true;
        const unsigned char lead = bytes[i];
        int length = 0;
        // The range allowed for the second byte, narrowed below for four leads. ED A0 80 would
        // encode the surrogate U+D800 and fails as A0 is above 9F; F4 90 would go beyond U+10FFFF
        // and fails as 90 is above 8F.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0)
                low = 0xA0;  // overlong
            else if (lead == 0xED)
                high = 0x9F;  // surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            // Reached by a stray continuation byte, by C0 and C1, which could only start overlong
            // forms, and by F5 and above.
            return false;
        }
        // Has to come before the reads below, which rely on the whole sequence lying inside the
        // buffer.
        if (i + length > size)
            return false;
        if (bytes[i + 1] < low || bytes[i + 1] > high)
            return false;
        for (int k = 2; k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += length;
    }
}

#if defined(__x86_64__)
namespace {

// The checks of each pair of neighbouring bytes, as bits: a table look-up on
// each nibble of the first byte and on the second byte's high nibble gives the
// errors each could be part of, and an error is there when all three agree.
// The third and fourth bytes of a sequence are checked by where the leads sit.
constexpr char kTooShort = 1 << 0;   // a lead, then no continuation
constexpr char kTooLong = 1 << 1;    // ASCII, then a continuation
constexpr char kOverlong3 = 1 << 2;  // E0 80-9F
constexpr char kTooLarge = 1 << 3;   // F4 90-BF, F5 and above
constexpr char kSurrogate = 1 << 4;  // ED A0-BF
constexpr char kOverlong2 = 1 << 5;  // C0, C1
// Kept apart from kTooLarge because F4 followed by 80-8F is valid: the 8 entry of secondHigh may
// not carry kTooLarge, so leads from F5 up need their own bit there.
constexpr char kTooLarge1000 = 1 << 6;  // F5 and above, then 80-8F
// Can share its bit with kTooLarge1000: both concern a second byte of 80-8F, and the first byte's
// low nibble separates them, 0 here and 5 or more there. Either way the bit means an error.
constexpr char kOverlong4 = 1 << 6;  // F0 80-8F
// Not an error by itself: it is right for the third and fourth bytes of a sequence, and step
// cancels it there.
constexpr char kTwoContinuations = char(1 << 7);
// The checks that do not depend on the first byte's low nibble, so every entry of firstLow must
// include them; an entry without them would hide those errors.
constexpr char kCarry = kTooShort | kTooLong | kTwoContinuations;

} // namespace

// Gives, for each byte of input, the byte N places earlier in the stream, taking the first N from
// the end of previous. alignr shifts within 128-bit lanes only, so the permute first builds the 16
// bytes that precede each lane.
template <int N>
__attribute__((target("avx2"))) static inline __m256i bytesBefore(__m256i input, __m256i previous)
{
    return _mm256_alignr_epi8(input, _mm256_permute2x128_si256(previous, input, 0x21), 16 - N);
}

// Checks 32 bytes at a time and collects errors in one vector, where any nonzero byte means
// invalid. It must accept and reject the same inputs as isValidOneByOne, since isValid picks
// between them by CPU.
__attribute__((target("avx2"))) static bool isValidWide(const char* data, qsizetype size)
{
// The shuffle looks up within each 128-bit lane, so each 16-entry table has to appear twice.
#define KORVEX_TWICE(...) __VA_ARGS__, __VA_ARGS__
    const __m256i firstHigh = _mm256_setr_epi8(KORVEX_TWICE(
        kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong, kTooLong,  //
        kTwoContinuations, kTwoContinuations, kTwoContinuations, kTwoContinuations,      //
        kTooShort | kOverlong2, kTooShort, kTooShort | kOverlong3 | kSurrogate,           //
        kTooShort | kTooLarge | kTooLarge1000 | kOverlong4));
    // Indexed by the low nibble of the first byte. For ED A0, entry E of firstHigh, entry D here
    // and entry A of secondHigh all hold kSurrogate, so the pair is an error; for ED 9F, entry 9
    // of secondHigh lacks it and the pair passes.
    const __m256i firstLow = _mm256_setr_epi8(KORVEX_TWICE(
        kCarry | kOverlong3 | kOverlong2 | kOverlong4, kCarry | kOverlong2, kCarry, kCarry, kCarry | kTooLarge,
        kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
        kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
        kCarry | kTooLarge | kTooLarge1000, kCarry | kTooLarge | kTooLarge1000,
        kCarry | kTooLarge | kTooLarge1000 | kSurrogate, kCarry | kTooLarge | kTooLarge1000,
        kCarry | kTooLarge | kTooLarge1000));
    const __m256i secondHigh = _mm256_setr_epi8(KORVEX_TWICE(
        kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort, kTooShort,
        kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge1000 | kOverlong4,
        kTooLong | kOverlong2 | kTwoContinuations | kOverlong3 | kTooLarge,
        kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge,
        kTooLong | kOverlong2 | kTwoContinuations | kSurrogate | kTooLarge,  //
        kTooShort, kTooShort, kTooShort, kTooShort));
#undef KORVEX_TWICE
    // A block ending in a lead whose sequence the block does not finish.
    const __m256i lastLeads = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,  //
                                               -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, char(0xEF),
                                               char(0xDF), char(0xBF));
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    __m256i error = _mm256_setzero_si256();
    __m256i previous = _mm256_setzero_si256();
    __m256i previousIncomplete = _mm256_setzero_si256();
    const auto step = [&](__m256i input) __attribute__((target("avx2"))) {
        // An all-ASCII block cannot hold an error of its own, but it cannot finish a sequence
        // either, so a lead left open by the block before becomes an error here.
        if (_mm256_movemask_epi8(input) == 0) {
            error = _mm256_or_si256(error, previousIncomplete);
            previousIncomplete = _mm256_setzero_si256();
        } else {
            const __m256i before1 = bytesBefore<1>(input, previous);
            const __m256i special = _mm256_and_si256(
                _mm256_and_si256(
                    _mm256_shuffle_epi8(firstHigh, _mm256_and_si256(_mm256_srli_epi16(before1, 4), nibble)),
                    _mm256_shuffle_epi8(firstLow, _mm256_and_si256(before1, nibble))),
                _mm256_shuffle_epi8(secondHigh, _mm256_and_si256(_mm256_srli_epi16(input, 4), nibble)));
            // The saturating subtraction leaves the top bit set only for bytes of E0 and above,
            // two places back; the next line does the same for F0 and above, three places back.
            // Together they mark where a third or fourth byte is due.
            const __m256i third = _mm256_subs_epu8(bytesBefore<2>(input, previous), _mm256_set1_epi8(char(0xE0 - 0x80)));
            const __m256i fourth = _mm256_subs_epu8(bytesBefore<3>(input, previous), _mm256_set1_epi8(char(0xF0 - 0x80)));
            const __m256i mustContinue =
                _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(char(0x80)));
            // The top bit of special says that two continuations stand together, and that of
            // mustContinue that they should. In E2 82 AC both are set at AC and cancel out; one
            // without the other is an error. The lower bits of special pass through unchanged.
            error = _mm256_or_si256(error, _mm256_xor_si256(mustContinue, special));
            // Nonzero if the last byte is C0 or above, the one before it E0 or above, or the one
            // before that F0 or above. A following block that is not ASCII needs no use of this,
            // as its pair checks look back into previous.
            previousIncomplete = _mm256_subs_epu8(input, lastLeads);
        }
        previous = input;
    };
    qsizetype i = 0;
    for (; i + 32 <= size; i += 32) {
        step(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i)));
        // Tests only at multiples of 4096, the first block included, so bad input stops early
        // without a branch on the result in every block. Errors accumulate, so none is lost
        // between tests.
        if ((i & 4095) == 0 && !_mm256_testz_si256(error, error))
            return false;
    }
    if (i < size) {
        // The rest, padded with NULs: ASCII, which also shows a sequence cut off at the end.
        alignas(32) char last[32] = {};
        std::memcpy(last, data + i, std::size_t(size - i));
        step(_mm256_load_si256(reinterpret_cast<const __m256i*>(last)));
    }
    // When size is a multiple of 32 there is no padded block, and only this shows a sequence cut
    // off at the very end.
    error = _mm256_or_si256(error, previousIncomplete);
    return _mm256_testz_si256(error, error);
}
#endif

bool isValid(const char* data, qsizetype size)
{
#if defined(__x86_64__)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide)
        return isValidWide(data, size);
#endif
    return isValidOneByOne(data, size);
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) static qsizetype findEitherWide(const char* data, qsizetype from, qsizetype size,
                                                               char a, char b)
{
    const __m256i va = _mm256_set1_epi8(a);
    const __m256i vb = _mm256_set1_epi8(b);
    qsizetype i = from;
    for (; i + 32 <= size; i += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
        const unsigned mask =
            unsigned(_mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(v, va), _mm256_cmpeq_epi8(v, vb))));
        if (mask)
            return i + __builtin_ctz(mask);
    }
    return i;
}
#endif

// Finds the first byte equal to a or b at or after from, or returns size. The AVX2 pass leaves
// fewer than 32 bytes, the 16-byte loop fewer than 16, and the last loop takes the rest.
qsizetype findEither(const char* data, qsizetype from, qsizetype size, char a, char b)
{
    // Also keeps the length given to memchr from turning negative and wrapping to a huge unsigned
    // value.
    if (from >= size)
        return size;
    if (a == b) {
        const void* hit = std::memchr(data + from, a, std::size_t(size - from));
        return hit ? static_cast<const char*>(hit) - data : size;
    }
    qsizetype i = from;
#if defined(__x86_64__)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) {
        i = findEitherWide(data, i, size, a, b);
        if (i + 32 <= size)
            return i;
    }
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb)));
        if (mask)
            return i + __builtin_ctz(unsigned(mask));
    }
#endif
    for (; i < size; ++i) {
        if (data[i] == a || data[i] == b)
            return i;
    }
    return size;
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) static qsizetype findPairWide(const char* data, qsizetype from, qsizetype end,
                                                             qsizetype firstOffset, char firstA, char firstB,
                                                             qsizetype secondOffset, char secondA, char secondB)
{
    const __m256i fa = _mm256_set1_epi8(firstA);
    const __m256i fb = _mm256_set1_epi8(firstB);
    const __m256i sa = _mm256_set1_epi8(secondA);
    const __m256i sb = _mm256_set1_epi8(secondB);
    qsizetype at = from;
    for (; at + 32 <= end; at += 32) {
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at + firstOffset));
        const __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + at + secondOffset));
        const __m256i first = _mm256_or_si256(_mm256_cmpeq_epi8(v1, fa), _mm256_cmpeq_epi8(v1, fb));
        const __m256i second = _mm256_or_si256(_mm256_cmpeq_epi8(v2, sa), _mm256_cmpeq_epi8(v2, sb));
        const unsigned mask = unsigned(_mm256_movemask_epi8(_mm256_and_si256(first, second)));
        if (mask)
            return at + __builtin_ctz(mask);
    }
    return at;
}
#endif

// Finds the first place where the byte at firstOffset is firstA or firstB and the byte at
// secondOffset is secondA or secondB. The result is the place itself, not the position of either
// byte. Passing the same value twice asks for that one byte.
qsizetype findPair(const char* data, qsizetype from, qsizetype size, qsizetype firstOffset, char firstA, char firstB,
                   qsizetype secondOffset, char secondA, char secondB)
{
    // Places past `end` would read beyond `size`.
    const qsizetype end = size - std::max(firstOffset, secondOffset);
    // With size 100 and offsets 0 and 4, end is 96 and the last place tried is 95, which reads
    // byte 99. If end is not above from, no loop runs and the result is size.
    qsizetype at = from;
#if defined(__x86_64__)
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) {
        at = findPairWide(data, at, end, firstOffset, firstA, firstB, secondOffset, secondA, secondB);
        if (at + 32 <= end)
            return at;
    }
#endif
    for (; at < end; ++at) {
        const char f = data[at + firstOffset];
        const char g = data[at + secondOffset];
        if ((f == firstA || f == firstB) && (g == secondA || g == secondB))
            return at;
    }
    return size;
}

qsizetype countNewlines(const char* data, qsizetype from, qsizetype to)
{
    qsizetype count = 0;
    qsizetype i = from;
#if defined(__SSE2__)
    const __m128i newline = _mm_set1_epi8('\n');
    for (; i + 16 <= to; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        // Each newline gives one mask bit, so the population count is the number in the block.
        count += __builtin_popcount(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, newline))));
    }
#endif
    for (; i < to; ++i)
        count += data[i] == '\n';
    return count;
}

// Counts by lead bytes without validating. For 61 C3 A9 F0 9F 98 80 the leads give 1, 1 and 2, so
// 4 units. A character's units all belong to its lead, so the counts of adjoining ranges add up
// even when the cut falls inside a character.
qsizetype utf16Length(const char* data, qsizetype from, qsizetype to)
{
    // Every byte but a continuation byte starts a unit; a four-byte lead starts two.
    qsizetype units = 0;
    for (qsizetype i = from; i < to; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        units += (b & 0xC0) != 0x80;
        units += b >= 0xF0;
    }
    return units;
}

// Looks only at bytes before at, so a position on a newline belongs to the line that newline ends.
// In "ab\ncd", position 4 finds the newline at 2 and gives 3; position 2 gives 0.
qsizetype lineStart(const char* data, qsizetype at)
{
    const void* hit = at > 0 ? memrchr(data, '\n', std::size_t(at)) : nullptr;
    return hit ? static_cast<const char*>(hit) - data + 1 : 0;
}

// Returns the offset of the newline that ends the line, or size on the last line; a position on a
// newline returns itself. A carriage return before the newline counts as part of the line.
qsizetype lineEnd(const char* data, qsizetype at, qsizetype size)
{
    if (at >= size)
        return size;
    const void* hit = std::memchr(data + at, '\n', std::size_t(size - at));
    return hit ? static_cast<const char*>(hit) - data : size;
}

} // namespace Utf8Bytes
