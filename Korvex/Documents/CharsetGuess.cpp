#include "CharsetGuess.h"

#include <uchardet/uchardet.h>
#include <unicode/ucsdet.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

namespace {

// Below this ICU's detector is mostly telling which single-byte table has the
// fewest surprises; strict decoding cannot reject a wrong single-byte guess
// (windows-1252 takes nearly every byte), so such guesses are not taken at all.
constexpr int icuConfidenceFloor = 50;
constexpr qsizetype sampleLimit = qsizetype(64) * 1024;

struct DetectorCloser {
    void operator()(UCharsetDetector* detector) const { ucsdet_close(detector); }
};

struct UchardetCloser {
    void operator()(uchardet* detector) const { uchardet_delete(detector); }
};

QList<QByteArray> icuCharsets(QByteArrayView sample)
{
    QList<QByteArray> names;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, DetectorCloser> detector(ucsdet_open(&status));
    if (U_FAILURE(status))
        return names;
    ucsdet_setText(detector.get(), sample.data(), int32_t(sample.size()), &status);
    int32_t count = 0;
    const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &count, &status);
    if (U_FAILURE(status))
        return names;
    for (int32_t i = 0; i < count; ++i) {
        UErrorCode matchStatus = U_ZERO_ERROR;
        const int32_t confidence = ucsdet_getConfidence(matches[i], &matchStatus);
        const char* name = ucsdet_getName(matches[i], &matchStatus);
        if (U_FAILURE(matchStatus) || confidence < icuConfidenceFloor)
            break;  // matches come most confident first
        names.append(QByteArray(name));
    }
    return names;
}

std::optional<QByteArray> uchardetCharset(QByteArrayView sample)
{
    std::unique_ptr<uchardet, UchardetCloser> detector(uchardet_new());
    if (!detector || uchardet_handle_data(detector.get(), sample.data(), size_t(sample.size())) != 0)
        return std::nullopt;
    uchardet_data_end(detector.get());
    const QByteArray name(uchardet_get_charset(detector.get()));
    if (name.isEmpty() || name == "ASCII")
        return std::nullopt;
    return name;
}

// Legacy text holds no NUL byte; text in UTF-16 holds one in each ASCII
// character and line end, at odd offsets in little-endian and at even offsets in
// big-endian order.
QList<QByteArray> utf16ByNulPositions(QByteArrayView sample)
{
    qsizetype even = 0;
    qsizetype odd = 0;
    for (qsizetype i = 0; i < sample.size(); ++i) {
        if (sample[i] == '\0')
            ++(i % 2 == 0 ? even : odd);
    }
    if (even == 0 && odd == 0)
        return {};
    if (odd >= even)
        return {QByteArrayLiteral("UTF-16LE"), QByteArrayLiteral("UTF-16BE")};
    return {QByteArrayLiteral("UTF-16BE"), QByteArrayLiteral("UTF-16LE")};
}

// One byte order's reading of the sample's whole four-byte units.
bool readsAsUtf32(QByteArrayView sample, bool bigEndian)
{
    const qsizetype units = sample.size() / 4;
    if (units == 0)
        return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(sample.data());
    qsizetype basic = 0;
    qsizetype controls = 0;
    for (qsizetype unit = 0; unit < units; ++unit) {
        const unsigned char* b = bytes + unit * 4;
        const char32_t value = bigEndian ? char32_t(b[0]) << 24 | char32_t(b[1]) << 16 | char32_t(b[2]) << 8 | b[3]
                                         : char32_t(b[3]) << 24 | char32_t(b[2]) << 16 | char32_t(b[1]) << 8 | b[0];
        if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        if (value <= 0xFFFF)
            ++basic;
        // As ByteStatistics counts them, NUL included: a run of zero bytes is no text.
        if (value < 0x20 && (value < 0x09 || value > 0x0D))
            ++controls;
    }
    return basic * 2 >= units && controls * 10 < units;
}

// The double-byte East Asian charsets by the shape of their bytes: which bytes
// may lead and follow, and where the characters of everyday text (kana,
// punctuation, the first level of Han characters or the Hangul syllables) lie.
struct DoubleByteShape {
    const char* name;
    bool (*isLead)(unsigned char);
    bool (*isTrail)(unsigned char);
    bool (*isCommon)(unsigned char lead, unsigned char trail);
    bool (*isSingle)(unsigned char);  // a non-ASCII byte that stands alone
    // Japanese text without a single kana is rare, while Chinese text fits the
    // Japanese Han rows well; the Japanese shapes need kana to count at all.
    bool (*isKana)(unsigned char lead, unsigned char trail) = nullptr;
};

bool between(unsigned char byte, unsigned char low, unsigned char high)
{
    return byte >= low && byte <= high;
}

bool euc(unsigned char byte)
{
    return between(byte, 0xA1, 0xFE);
}

bool noSingle(unsigned char)
{
    return false;
}

// In the order a tie is settled: a reading made only of Hangul syllables, kana or
// level-one Han characters is rare by chance, and a Korean or Japanese text read
// as Chinese gives plausible Han characters more often than the other way round.
const std::array<DoubleByteShape, 5> kDoubleByteShapes{{
    {"EUC-KR", euc, euc,
     [](unsigned char lead, unsigned char) { return between(lead, 0xB0, 0xC8) || between(lead, 0xA1, 0xA3); },
     noSingle},
    {"Shift_JIS", [](unsigned char b) { return between(b, 0x81, 0x9F) || between(b, 0xE0, 0xFC); },
     [](unsigned char b) { return between(b, 0x40, 0x7E) || between(b, 0x80, 0xFC); },
     [](unsigned char lead, unsigned char) { return between(lead, 0x81, 0x83) || between(lead, 0x88, 0x98); },
     [](unsigned char b) { return between(b, 0xA1, 0xDF); },
     [](unsigned char lead, unsigned char) { return lead == 0x82 || lead == 0x83 || between(lead, 0xA1, 0xDF); }},
    {"EUC-JP", euc, euc,
     [](unsigned char lead, unsigned char) {
         return lead == 0xA1 || lead == 0xA4 || lead == 0xA5 || between(lead, 0xB0, 0xCF);
     },
     noSingle, [](unsigned char lead, unsigned char) { return lead == 0xA4 || lead == 0xA5; }},
    {"Big5", [](unsigned char b) { return between(b, 0xA1, 0xF9); },
     [](unsigned char b) { return between(b, 0x40, 0x7E) || between(b, 0xA1, 0xFE); },
     [](unsigned char lead, unsigned char) { return between(lead, 0xA1, 0xC6); }, noSingle},
    {"GB18030", [](unsigned char b) { return between(b, 0x81, 0xFE); },
     [](unsigned char b) { return between(b, 0x40, 0x7E) || between(b, 0x80, 0xFE); },
     [](unsigned char lead, unsigned char trail) {
         return (between(lead, 0xB0, 0xD7) || between(lead, 0xA1, 0xA3)) && euc(trail);
     },
     noSingle},
}};

// The share of double-byte characters that lie in the common region, or 0 when
// the bytes do not fit the shape or hold fewer than two such characters.
double commonShare(QByteArrayView sample, const DoubleByteShape& shape)
{
    qsizetype characters = 0;
    qsizetype common = 0;
    bool kana = false;
    for (qsizetype i = 0; i < sample.size(); ++i) {
        const auto byte = static_cast<unsigned char>(sample[i]);
        if (byte < 0x80)
            continue;
        if (shape.isSingle(byte)) {
            kana = kana || (shape.isKana && shape.isKana(byte, 0));
            continue;
        }
        // The last character may be cut off by the end of the sample.
        if (i + 1 >= sample.size())
            break;
        const auto trail = static_cast<unsigned char>(sample[i + 1]);
        if (!shape.isLead(byte) || !shape.isTrail(trail))
            return 0;
        ++characters;
        if (shape.isCommon(byte, trail))
            ++common;
        kana = kana || (shape.isKana && shape.isKana(byte, trail));
        ++i;
    }
    if (characters < 2 || (shape.isKana && !kana))
        return 0;
    return double(common) / double(characters);
}

// A double-byte charset that nearly all non-ASCII characters of the sample fit
// into as everyday characters: a few words of Chinese, Japanese or Korean in an
// ASCII file, too few for the statistical detectors, which then favour a
// single-byte table.
std::optional<QByteArray> doubleByteByShape(QByteArrayView sample)
{
    constexpr double enough = 0.8;
    const DoubleByteShape* best = nullptr;
    double bestShare = enough;
    for (const DoubleByteShape& shape : kDoubleByteShapes) {
        const double share = commonShare(sample, shape);
        if (share >= bestShare && (!best || share > bestShare)) {
            best = &shape;
            bestShare = share;
        }
    }
    if (!best)
        return std::nullopt;
    return QByteArray(best->name);
}

bool isDoubleByteOrWide(const QByteArray& name)
{
    const QByteArray upper = name.toUpper();
    for (const char* known : {"BIG5", "GB18030", "GB2312", "SHIFT_JIS", "EUC-JP", "EUC-KR", "UHC", "ISO-2022",
                              "UTF-16", "UTF-32", "HZ-GB"}) {
        if (upper.startsWith(known))
            return true;
    }
    return false;
}

} // namespace

std::optional<QByteArray> unmarkedUtf32(QByteArrayView sample)
{
    if (readsAsUtf32(sample, false))
        return QByteArrayLiteral("UTF-32LE");
    if (readsAsUtf32(sample, true))
        return QByteArrayLiteral("UTF-32BE");
    return std::nullopt;
}

QList<QByteArray> likelyCharsets(QByteArrayView data)
{
    const auto sample = data.first(std::min(data.size(), sampleLimit));
    QList<QByteArray> names;
    // Before UTF-16: ASCII in UTF-32 has NULs at odd offsets too, and it reads
    // as UTF-16 with a NUL after every character.
    if (const auto utf32 = unmarkedUtf32(sample))
        names.append(*utf32);
    names.append(utf16ByNulPositions(sample));
    if (const auto name = uchardetCharset(sample))
        names.append(*name);
    names.append(icuCharsets(sample));

    // The detectors are right about the multi-byte charsets they name; when they
    // name only single-byte tables, the shape of the bytes may know better.
    const bool namesOnlySingleByte
        = std::none_of(names.cbegin(), names.cend(), [](const QByteArray& name) { return isDoubleByteOrWide(name); });
    if (namesOnlySingleByte) {
        if (const auto name = doubleByteByShape(sample))
            names.prepend(*name);
    }
    QList<QByteArray> unique;
    for (const QByteArray& name : names) {
        if (!unique.contains(name))
            unique.append(name);
    }
    return unique;
}
