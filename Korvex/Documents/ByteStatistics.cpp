/*
 * Tallies control bytes and notes NUL, ESC and CR, in 16-byte blocks where SSE2 is compiled in and
 * byte by byte otherwise. Both loops advance the same index, so the scalar one picks up the 0 to
 * 15 bytes left over. Results accumulate across calls, and merging another object's totals equals
 * feeding its bytes here.
 */
#include "ByteStatistics.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

bool isControl(unsigned char byte)
{
    // Unsigned wrap-around makes each range one comparison: NUL becomes 0xFF and fails both, while
    // tab gives 8 and 0xFB and fails both too.
    return static_cast<unsigned char>(byte - 0x01) < 0x08 || static_cast<unsigned char>(byte - 0x0E) < 0x12;
}

} // namespace

void ByteStatistics::add(QByteArrayView bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    byteCount += size;
    qsizetype i = 0;
#ifdef __SSE2__
    // 16 bytes a step: per-lane 8-bit counters, summed before they can overflow.
    const __m128i one = _mm_set1_epi8(1);
    const __m128i seven = _mm_set1_epi8(7);
    const __m128i fourteen = _mm_set1_epi8(0x0E);
    const __m128i seventeen = _mm_set1_epi8(0x11);
    const __m128i zero = _mm_setzero_si128();
    __m128i nul = zero;
    __m128i escape = zero;
    __m128i carriageReturn = zero;
    while (size - i >= 16) {
        __m128i counts = zero;
        // A lane gains at most 1 per step, so 255 steps fill its 8 bits exactly; one more could
        // wrap it to 0.
        const qsizetype steps = std::min<qsizetype>((size - i) / 16, 255);
        for (qsizetype step = 0; step < steps; ++step, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
            const __m128i low = _mm_sub_epi8(v, one);  // 0x01-0x08 -> 0-7
            const __m128i high = _mm_sub_epi8(v, fourteen);  // 0x0E-0x1F -> 0-17
            // SSE2 has no unsigned byte comparison; the minimum of low and 7 equals low exactly
            // when low is at most 7.
            const __m128i inLow = _mm_cmpeq_epi8(_mm_min_epu8(low, seven), low);
            const __m128i inHigh = _mm_cmpeq_epi8(_mm_min_epu8(high, seventeen), high);
            // A matching lane is 0xFF, or -1, so subtracting it adds 1.
            counts = _mm_sub_epi8(counts, _mm_or_si128(inLow, inHigh));
            nul = _mm_or_si128(nul, _mm_cmpeq_epi8(v, zero));
            escape = _mm_or_si128(escape, _mm_cmpeq_epi8(v, _mm_set1_epi8(0x1B)));
            carriageReturn = _mm_or_si128(carriageReturn, _mm_cmpeq_epi8(v, _mm_set1_epi8(0x0D)));
        }
        // Adds each group of eight lanes into a 64-bit half, at most 8 * 255 = 2040, so reading 32
        // bits of each half loses nothing.
        const __m128i sums = _mm_sad_epu8(counts, zero);
        controlBytes += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
    }
    hasNul = hasNul || _mm_movemask_epi8(nul) != 0;
    hasEscape = hasEscape || _mm_movemask_epi8(escape) != 0;
    hasCarriageReturn = hasCarriageReturn || _mm_movemask_epi8(carriageReturn) != 0;
#endif
    for (; i < size; ++i) {
        const unsigned char byte = data[i];
        controlBytes += isControl(byte);
        hasNul = hasNul || byte == 0;
        hasEscape = hasEscape || byte == 0x1B;
        hasCarriageReturn = hasCarriageReturn || byte == 0x0D;
    }
}

void ByteStatistics::add(const ByteStatistics& other)
{
    byteCount += other.byteCount;
    controlBytes += other.controlBytes;
    hasNul = hasNul || other.hasNul;
    hasEscape = hasEscape || other.hasEscape;
    hasCarriageReturn = hasCarriageReturn || other.hasCarriageReturn;
}
