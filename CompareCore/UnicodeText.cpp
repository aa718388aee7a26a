#include "UnicodeText.h"

#include <cstring>
#include <memory>
#include <type_traits>

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>

namespace UnicodeText {

namespace {

// Eight bytes at a time, whatever the unit: a file's whole text, and every line
// of a comparison, pass through here.
template<typename Unit>
bool unitsAreAscii(const Unit* units, qsizetype size, quint64 highBits)
{
    constexpr qsizetype perWord = qsizetype(sizeof(quint64) / sizeof(Unit));
    quint64 any = 0;
    qsizetype i = 0;
    for (; i + perWord <= size; i += perWord) {
        quint64 word;
        std::memcpy(&word, units + i, sizeof word);
        any |= word;
    }
    for (; i < size; ++i)
        any |= quint64(std::make_unsigned_t<Unit>(units[i]));
    return (any & highBits) == 0;
}

} // namespace

bool isAscii(QStringView text)
{
    return unitsAreAscii(text.utf16(), text.size(), 0xFF80FF80FF80FF80ull);
}

bool isAscii(QLatin1StringView text)
{
    return unitsAreAscii(text.data(), text.size(), 0x8080808080808080ull);
}

bool isWhiteSpace(char32_t scalar)
{
    if (scalar < 0x80)
        return scalar == u' ' || (scalar >= 0x09 && scalar <= 0x0D);
    return u_isUWhiteSpace(UChar32(scalar));
}

bool isSpaceOrTab(char32_t scalar)
{
    if (scalar < 0x80)
        return scalar == u' ' || scalar == u'\t';
    return u_charType(UChar32(scalar)) == U_SPACE_SEPARATOR;
}

bool isAlphanumeric(char32_t scalar)
{
    if (scalar < 0x80)
        return (scalar >= u'0' && scalar <= u'9') || (scalar >= u'a' && scalar <= u'z')
               || (scalar >= u'A' && scalar <= u'Z');
    return (U_GET_GC_MASK(UChar32(scalar)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

char32_t scalarAt(QStringView text, qsizetype position)
{
    const QChar first = text[position];
    if (first.isHighSurrogate() && position + 1 < text.size() && text[position + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(first, text[position + 1]);
    return first.unicode();
}

std::vector<qsizetype> composedSequenceEnds(QStringView text)
{
    std::vector<qsizetype> ends;
    if (text.isEmpty())
        return ends;
    if (isAscii(text)) {
        ends.reserve(std::size_t(text.size()));
        for (qsizetype i = 1; i <= text.size(); ++i) {
            // CR LF is the one ASCII pair that forms a single sequence.
            if (i < text.size() && text[i - 1] == u'\r' && text[i] == u'\n')
                continue;
            ends.push_back(i);
        }
        return ends;
    }
    // ICU's rules, not the platform's: they keep a flag whole after another
    // emoji, where the platform splits its two regional indicators. One
    // iterator per thread, since diffs run on several threads at once.
    struct Closer {
        void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
    };
    thread_local const std::unique_ptr<UBreakIterator, Closer> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        UBreakIterator* opened = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
        return std::unique_ptr<UBreakIterator, Closer>(U_SUCCESS(status) ? opened : nullptr);
    }();
    UErrorCode status = U_ZERO_ERROR;
    if (iterator)
        ubrk_setText(iterator.get(), reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()), &status);
    if (!iterator || U_FAILURE(status)) {
        // Without ICU's data every code point stands alone; a pair of surrogates stays together.
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (!(text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()))
                ends.push_back(i + 1);
        }
        return ends;
    }
    ubrk_first(iterator.get());
    for (int32_t next = ubrk_next(iterator.get()); next != UBRK_DONE; next = ubrk_next(iterator.get()))
        ends.push_back(next);
    if (ends.empty() || ends.back() != text.size())
        ends.push_back(text.size());
    return ends;
}

namespace {

const UNormalizer2* nfc()
{
    static const UNormalizer2* instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        const UNormalizer2* normalizer = unorm2_getNFCInstance(&status);
        return U_SUCCESS(status) ? normalizer : nullptr;
    }();
    return instance;
}

} // namespace

QString canonicalKey(QString text)
{
    if (isAscii(text))
        return text;
    const UNormalizer2* normalizer = nfc();
    if (!normalizer)
        return text.normalized(QString::NormalizationForm_C);
    const auto* source = reinterpret_cast<const UChar*>(text.utf16());
    UErrorCode status = U_ZERO_ERROR;
    if (unorm2_isNormalized(normalizer, source, int32_t(text.size()), &status) && U_SUCCESS(status))
        return text;
    status = U_ZERO_ERROR;
    // Composition never grows a text by more than a small factor; retry once
    // with the exact size ICU asks for.
    QString result(text.size() + 16, Qt::Uninitialized);
    int32_t length = unorm2_normalize(normalizer, source, int32_t(text.size()),
                                      reinterpret_cast<UChar*>(result.data()), int32_t(result.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        result.resize(length);
        length = unorm2_normalize(normalizer, source, int32_t(text.size()),
                                  reinterpret_cast<UChar*>(result.data()), int32_t(result.size()), &status);
    }
    if (U_FAILURE(status))
        return text;
    result.resize(length);
    return result;
}

bool canonicallyEqual(QStringView a, QStringView b)
{
    if (a == b)
        return true;
    if (isAscii(a) && isAscii(b))
        return false;
    return canonicalKey(a.toString()) == canonicalKey(b.toString());
}

} // namespace UnicodeText
