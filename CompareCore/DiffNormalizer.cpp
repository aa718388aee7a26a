#include "DiffNormalizer.h"

#include "LargeBuffers.h"
#include "UnicodeText.h"

#include <bit>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <cstring>
#include <type_traits>
#include <vector>

namespace DiffNormalizer {

QString withLineFeeds(const QString& text)
{
    if (!text.contains(u'\r'))
        return text;
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(u'\r', u'\n');
    return normalized;
}

namespace {

// Calls `found(position)` for each line feed of the text, in order. Eight
// units a step: a search call per line cost more than the lines' own units.
template <typename Found>
void forEachLineFeed(QStringView text, Found found)
{
    const char16_t* units = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = 0;
#ifdef __SSE2__
    const __m128i lineFeed = _mm_set1_epi16(u'\n');
    for (; i + 8 <= size; i += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        // Two mask bits per unit.
        for (unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(block, lineFeed))); mask != 0; mask &= mask - 1) {
            found(i + std::countr_zero(mask) / 2);
            mask &= mask - 1;
        }
    }
#endif
    for (; i < size; ++i) {
        if (units[i] == u'\n')
            found(i);
    }
}

} // namespace

std::vector<QStringView> lineViews(QStringView text)
{
    std::vector<QStringView> lines;
    // Counted first, so that a long text's views are never moved while they grow.
    std::size_t lineFeeds = 0;
    forEachLineFeed(text, [&lineFeeds](qsizetype) { ++lineFeeds; });
    LargeBuffers::reserveFilled(lines, lineFeeds + 1);
    qsizetype start = 0;
    forEachLineFeed(text, [&](qsizetype end) {
        lines.push_back(text.sliced(start, end - start));
        start = end + 1;
    });
    if (start < text.size())
        lines.push_back(text.sliced(start));
    return lines;
}

QStringList splitLines(const QString& text)
{
    const QString normalized = withLineFeeds(text);
    const std::vector<QStringView> views = lineViews(normalized);
    QStringList lines;
    lines.reserve(qsizetype(views.size()));
    for (const QStringView view : views)
        lines.append(view.toString());
    return lines;
}

QString joinLines(const QStringList& lines, const QString& lineEnding, bool trailingNewline)
{
    if (lines.isEmpty())
        return {};
    QString joined = lines.join(lineEnding);
    if (trailingNewline)
        joined += lineEnding;
    return joined;
}

namespace {

// The line cut into its characters (composed sequences), each marked as
// whitespace by its first scalar.
struct Character {
    qsizetype start;
    qsizetype end;
    bool whiteSpace;
};

std::vector<Character> characters(QStringView line)
{
    std::vector<Character> result;
    result.reserve(std::size_t(line.size()));
    qsizetype start = 0;
    for (qsizetype end : UnicodeText::composedSequenceEnds(line)) {
        result.push_back({start, end, UnicodeText::isWhiteSpace(UnicodeText::scalarAt(line, start))});
        start = end;
    }
    return result;
}

void removeAllWhiteSpace(QStringView line, QString& key)
{
    for (const Character& c : characters(line)) {
        if (!c.whiteSpace)
            key.append(line.sliced(c.start, c.end - c.start));
    }
}

void collapseWhiteSpace(QStringView line, QString& key)
{
    bool pendingSpace = false;
    for (const Character& c : characters(line)) {
        if (c.whiteSpace) {
            pendingSpace = !key.isEmpty();
            continue;
        }
        if (pendingSpace)
            key.append(u' ');
        pendingSpace = false;
        key.append(line.sliced(c.start, c.end - c.start));
    }
}

// Trimming looks at scalars, not composed characters: a space that carries a
// combining mark is trimmed and the mark stays.
QStringView trimmingSpacesAndTabs(QStringView line)
{
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end) {
        const char32_t scalar = UnicodeText::scalarAt(line, start);
        if (!UnicodeText::isSpaceOrTab(scalar))
            break;
        start += QChar::requiresSurrogates(scalar) ? 2 : 1;
    }
    while (end > start) {
        qsizetype last = end - 1;
        if (last > start && line[last].isLowSurrogate() && line[last - 1].isHighSurrogate())
            --last;
        if (!UnicodeText::isSpaceOrTab(UnicodeText::scalarAt(line, last)))
            break;
        end = last;
    }
    return line.sliced(start, end - start);
}

// White_Space in ASCII: tab to carriage return, and space.
constexpr bool isAsciiWhiteSpace(char16_t unit)
{
    // One shift and a mask instead of comparisons: every unit of every line
    // of a comparison is tested here, and whether it is whitespace is too
    // irregular in source text for a branch to be predicted.
    constexpr quint64 whiteSpaceBelow64 = (1ull << u' ') | (0x1Full << 0x09);
    return unit < 64 && ((whiteSpaceBelow64 >> unit) & 1) != 0;
}

constexpr char16_t lowerAscii(char16_t unit)
{
    return unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : unit;
}

// The ASCII bytes of `size` bytes without their whitespace, written to `out`,
// which has room for `size` + 8 bytes; returns how many were kept. Eight bytes
// at a time: a word without whitespace, most words of a line, is copied whole,
// and another word run by run between its whitespace bytes, instead of a
// step per byte.
qsizetype withoutAsciiWhiteSpace(const char* bytes, qsizetype size, char* out)
{
    constexpr quint64 ones = 0x0101010101010101ull;
    constexpr quint64 highBits = 0x8080808080808080ull;
    qsizetype length = 0;
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, bytes + i, 8);
        // The high bit of each whitespace byte: spaces are the zero bytes of
        // the word XOR spaces; 09-0D are at least 09 and below 0E, and since no
        // byte has its high bit set, adding to a byte never carries into the next.
        const quint64 spaceBits = word ^ (ones * 0x20);
        const quint64 spaces = ~(((spaceBits & ~highBits) + ~highBits) | spaceBits) & highBits;
        const quint64 controls = (word + ones * (0x80 - 0x09)) & ~(word + ones * (0x80 - 0x0E)) & highBits;
        const quint64 white = spaces | controls;
        if (white == 0) {
            std::memcpy(out + length, &word, 8);
            length += 8;
            continue;
        }
        quint64 kept = ~white & highBits;
        while (kept != 0) {
            const int from = std::countr_zero(kept) / 8;
            const quint64 whiteAfter = white >> (from * 8);
            const int runLength = whiteAfter != 0 ? std::countr_zero(whiteAfter) / 8 : 8 - from;
            // The whole rest of the word is written; what follows the run is
            // overwritten by the next run or lies beyond the key.
            const quint64 run = word >> (from * 8);
            std::memcpy(out + length, &run, 8);
            length += runLength;
            const int to = from + runLength;
            kept = to < 8 ? kept & (~0ull << (to * 8)) : 0;
        }
    }
    for (; i < size; ++i) {
        out[length] = bytes[i];
        length += !isAsciiWhiteSpace(char16_t(bytes[i]));
    }
    return length;
}

} // namespace

QString comparisonKey(QStringView line, const DiffOptions& options)
{
    return KeyBuilder(options).key(line).toString();
}

QStringView KeyBuilder::key(QStringView line)
{
    if (UnicodeText::isAscii(line))
        return asciiKey(line.utf16(), line.size());
    m_text.resize(0);
    switch (m_options.whitespace) {
    case WhitespaceMode::none: m_text.append(line); break;
    case WhitespaceMode::all: removeAllWhiteSpace(line, m_text); break;
    case WhitespaceMode::leadingTrailing: m_text.append(trimmingSpacesAndTabs(line)); break;
    case WhitespaceMode::amount: collapseWhiteSpace(line, m_text); break;
    }
    if (m_options.ignoreCase)
        m_text = m_text.toLower();
    m_text = UnicodeText::canonicalKey(std::move(m_text));
    return m_text;
}

QLatin1StringView KeyBuilder::key(QLatin1StringView line)
{
    if (UnicodeText::isAscii(line))
        return asciiKey(line.data(), line.size());
    m_wide = line;
    const QStringView wide = key(QStringView(m_wide));
    // Removing whitespace, lowering Latin-1 letters and composing (Latin-1
    // has no combining marks) all stay within Latin-1: every unit fits a byte.
    char* out = buffer<char>(wide.size());
    for (qsizetype i = 0; i < wide.size(); ++i) {
        Q_ASSERT(wide[i].unicode() <= 0xFF);
        out[i] = char(wide[i].unicode());
    }
    return QLatin1StringView(out, wide.size());
}

// ASCII lines need neither segmentation nor composition, and every key is at
// most as long as its line; a key that is a stretch of the line is that
// stretch.
template <typename Unit>
auto KeyBuilder::asciiKey(const Unit* units, qsizetype size) -> KeyView<Unit>
{
    const bool lower = m_options.ignoreCase;
    qsizetype start = 0;
    qsizetype end = size;
    switch (m_options.whitespace) {
    case WhitespaceMode::none:
        break;
    case WhitespaceMode::leadingTrailing:
        while (start < end && (units[start] == ' ' || units[start] == '\t'))
            ++start;
        while (end > start && (units[end - 1] == ' ' || units[end - 1] == '\t'))
            --end;
        break;
    case WhitespaceMode::all: {
        if constexpr (std::is_same_v<Unit, char>) {
            if (!lower) {
                char* out = buffer<char>(size + 8);
                return QLatin1StringView(out, withoutAsciiWhiteSpace(units, size, out));
            }
        }
        // Every unit is written and only the kept ones advance the end.
        Unit* out = buffer<Unit>(size);
        qsizetype length = 0;
        if (lower) {
            for (qsizetype i = 0; i < size; ++i) {
                const Unit unit = units[i];
                out[length] = Unit(lowerAscii(char16_t(unit)));
                length += !isAsciiWhiteSpace(char16_t(unit));
            }
        } else {
            for (qsizetype i = 0; i < size; ++i) {
                const Unit unit = units[i];
                out[length] = unit;
                length += !isAsciiWhiteSpace(char16_t(unit));
            }
        }
        return KeyView<Unit>(out, length);
    }
    case WhitespaceMode::amount: {
        Unit* out = buffer<Unit>(size);
        qsizetype length = 0;
        bool pendingSpace = false;
        for (qsizetype i = 0; i < size; ++i) {
            const Unit unit = units[i];
            if (isAsciiWhiteSpace(char16_t(unit))) {
                pendingSpace = length > 0;
                continue;
            }
            if (pendingSpace)
                out[length++] = Unit(' ');
            pendingSpace = false;
            out[length++] = lower ? Unit(lowerAscii(char16_t(unit))) : unit;
        }
        return KeyView<Unit>(out, length);
    }
    }
    if (!lower)
        return KeyView<Unit>(units + start, end - start);
    Unit* out = buffer<Unit>(end - start);
    for (qsizetype i = start; i < end; ++i)
        out[i - start] = Unit(lowerAscii(char16_t(units[i])));
    return KeyView<Unit>(out, end - start);
}

template <typename Unit>
Unit* KeyBuilder::buffer(qsizetype size)
{
    if (size <= inlineUnits) {
        if constexpr (std::is_same_v<Unit, char>)
            return m_inlineBytes.data();
        else
            return m_inlineUnits.data();
    }
    std::vector<Unit>& units = [this]() -> std::vector<Unit>& {
        if constexpr (std::is_same_v<Unit, char>)
            return m_bytes;
        else
            return m_buffer;
    }();
    if (qsizetype(units.size()) < size)
        units.resize(std::size_t(size));
    return units.data();
}

} // namespace DiffNormalizer
