#include "LineCandidates.h"

#include "LiteralMatcher.h"
#include "RegexLiterals.h"
#include "Utf8Bytes.h"

#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/uset.h>

#include <QString>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

bool allASCII(std::u16string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x80; });
}

bool anyASCII(std::u16string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x80; });
}

std::u16string toU16(const icu::UnicodeString& s)
{
    return std::u16string(s.getBuffer(), std::size_t(s.length()));
}

// Code points of 0x80 and above for which `keep` holds, among those of `pattern`.
template <typename Keep>
std::vector<char32_t> codePoints(const char16_t* pattern, Keep keep)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeSet set(icu::UnicodeString(pattern), status);
    std::vector<char32_t> out;
    if (U_FAILURE(status))
        return out;
    for (int32_t r = 0; r < set.getRangeCount(); ++r) {
        // Ranges are clipped at 0x80 because ASCII characters are found by the literals
        // themselves.
        for (UChar32 c = std::max<UChar32>(set.getRangeStart(r), 0x80); c <= set.getRangeEnd(r); ++c) {
            if (keep(char32_t(c)))
                out.push_back(char32_t(c));
        }
    }
    return out;
}

QString fromCodePoint(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

// Characters that literal matching folds into nothing but ASCII (canonical
// decomposition, then case folding when caseless): an ASCII query can match them.
const std::vector<char32_t>& literalAlerts(bool caseSensitive)
{
    const auto make = [](bool sensitive) {
        return codePoints(u"[[:NFD_QC=N:][:Changes_When_Casefolded:]]", [sensitive](char32_t c) {
            // Hangul syllables (most of the set) decompose into jamo, never into ASCII.
            if (c >= 0xAC00 && c <= 0xD7A3)
                return false;
            // The same folding as the matcher's, so both agree. The Kelvin sign decomposes to "K"
            // and is kept even when case counts; "é" becomes "e" plus an accent, is not all ASCII,
            // and is left out.
            const std::u16string folded = LiteralMatcher::folded(fromCodePoint(c), sensitive);
            return !folded.empty() && allASCII(folded);
        });
    };
    // Each set is made the first time a search needs it.
    if (caseSensitive) {
        // A function-local static is made once even with several threads and lives to the
        // program's end, which the pointer kept in m_alertSet relies on.
        static const std::vector<char32_t> sensitive = make(true);
        return sensitive;
    }
    static const std::vector<char32_t> caseless = make(false);
    return caseless;
}

// Characters that a caseless regular expression may match to ASCII text: those
// whose case folding holds ASCII ("ß", ligatures) and the ASCII letters' own
// case relatives (the Kelvin sign, long s).
const std::vector<char32_t>& caselessRegexAlerts()
{
    static const std::vector<char32_t> set = [] {
        // Closing the ASCII range over case adds the characters outside it that are case variants
        // of ASCII letters.
        icu::UnicodeSet closure(0, 0x7F);
        closure.closeOver(USET_CASE_INSENSITIVE);
        std::vector<char32_t> out = codePoints(u"[:Changes_When_Casefolded:]", [&closure](char32_t c) {
            icu::UnicodeString folded{UChar32(c)};
            folded.foldCase();
            return anyASCII(toU16(folded)) || closure.contains(UChar32(c));
        });
        for (int32_t r = 0; r < closure.getRangeCount(); ++r) {
            for (UChar32 c = std::max<UChar32>(closure.getRangeStart(r), 0x80); c <= closure.getRangeEnd(r); ++c)
                out.push_back(char32_t(c));
        }
        // The Kelvin sign comes from both steps above, so duplicates are removed; the order is
        // needed by the binary search in isAlert().
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }();
    return set;
}

// How often a byte shows up in source text, most common first; bytes not listed
// are rarer than all of these.
int commonness(unsigned char byte)
{
    static const std::array<int, 256> ranks = [] {
        std::array<int, 256> r{};
        static const char order[] = " et\naironslcd_upm();,fhg*b=x.ETRSAINvwyk01->/\"{}\tCDLOPM2F&#BUGH";
        const int count = int(sizeof order) - 1;
        // The first character gets the highest rank and the last one gets 1, which leaves 0 for
        // bytes not listed.
        for (int i = 0; i < count; ++i)
            r[static_cast<unsigned char>(order[i])] = count - i;
        return r;
    }();
    return ranks[byte];
}

char lowerASCII(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

char upperASCII(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// UTF-8 of a UTF-16 string; none for a lone surrogate, which valid UTF-8 never holds.
std::optional<std::string> utf8(std::u16string_view text)
{
    const QString string = QString::fromUtf16(text.data(), qsizetype(text.size()));
    // Checked before encoding, because toUtf8() would put a replacement in place of a lone
    // surrogate and the scan would then look for bytes the query does not mean.
    for (qsizetype i = 0; i < string.size(); ++i) {
        const QChar c = string[i];
        if (c.isHighSurrogate() && i + 1 < string.size() && string[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return std::nullopt;
    }
    return string.toUtf8().toStdString();
}

// `at` must be the first byte of a multi-byte character in valid UTF-8, as no bounds are checked.
// For C3 9F, the lead gives 3 << 6 = 0xC0 and the second byte adds 0x1F, which makes U+00DF.
char32_t decodeAt(const unsigned char* bytes, qsizetype at, int* length)
{
    const unsigned char lead = bytes[at];
    if (lead < 0xE0) {
        *length = 2;
        return char32_t(lead & 0x1F) << 6 | (bytes[at + 1] & 0x3F);
    }
    if (lead < 0xF0) {
        *length = 3;
        return char32_t(lead & 0x0F) << 12 | char32_t(bytes[at + 1] & 0x3F) << 6 | (bytes[at + 2] & 0x3F);
    }
    *length = 4;
    return char32_t(lead & 0x07) << 18 | char32_t(bytes[at + 1] & 0x3F) << 12 | char32_t(bytes[at + 2] & 0x3F) << 6
           | (bytes[at + 3] & 0x3F);
}

} // namespace

std::optional<LineCandidates> LineCandidates::make(QStringView query, const FindOptions& options)
{
    if (query.isEmpty() || options.scope)
        return std::nullopt;
    LineCandidates made;
    made.m_caseless = !options.caseSensitive;
    std::vector<std::u16string> literals;
    if (options.regex) {
        const RegexLiterals found = RegexLiterals::of(query, options.multiLine);
        if (found.required.empty())
            return std::nullopt;
        made.m_lineLocal = found.lineLocal;
        if (made.m_caseless) {
            // Bytes are compared caselessly in ASCII only, so a line holding "É" would be missed
            // for a required "é". Such a query gets no filter at all.
            if (!std::all_of(found.required.begin(), found.required.end(), allASCII))
                return std::nullopt;
            // A case-sensitive expression keeps Alert::none: its literals must stand in the text
            // as they are.
            made.m_alert = Alert::foldsToASCII;
            made.m_alertSet = &caselessRegexAlerts();
        }
        literals = found.required;
    } else {
        const std::u16string folded = LiteralMatcher::folded(query, options.caseSensitive);
        if (folded.empty())
            return std::nullopt;
        // A match of a query with a line break spans lines, so a line alone cannot decide it.
        made.m_lineLocal = folded.find(u'\n') == std::u16string::npos;
        if (allASCII(folded)) {
            literals.push_back(folded);
            made.m_alert = Alert::foldsToASCII;
            made.m_alertSet = &literalAlerts(options.caseSensitive);
        } else {
            // Only text with a non-ASCII character can fold to a non-ASCII query.
            made.m_alert = Alert::anyNonASCII;
        }
    }
    if (made.m_alertSet) {
        // The first UTF-8 byte of each character, by its encoded length: U+00DF gives 0xC0 | 3 =
        // 0xC3, and U+212A gives 0xE0 | 2 = 0xE2.
        for (const char32_t c : *made.m_alertSet)
            made.m_alertLeads.add(static_cast<unsigned char>(c < 0x800 ? 0xC0 | c >> 6 : c < 0x10000 ? 0xE0 | c >> 12
                                                                                       : 0xF0 | c >> 18));
    }
    for (const std::u16string& literal : literals) {
        auto bytes = utf8(literal);
        if (!bytes || bytes->empty())
            return std::nullopt;
        // nextLiteral() lowers the text's bytes and not the literal's, so the literal must be
        // lower case here. Bytes of 0x80 and above stay as they are.
        if (made.m_caseless)
            std::transform(bytes->begin(), bytes->end(), bytes->begin(), lowerASCII);
        Literal entry{std::move(*bytes), 0};
        // A caseless scan stops at both cases of a byte, so their ranks add up.
        const auto rank = [&](qsizetype at) {
            const char c = entry.bytes[std::size_t(at)];
            return made.m_caseless ? commonness(static_cast<unsigned char>(lowerASCII(c)))
                                         + commonness(static_cast<unsigned char>(upperASCII(c)))
                                   : commonness(static_cast<unsigned char>(c));
        };
        // A strict comparison keeps the earliest of equally rare bytes. In a case-sensitive "size"
        // the unlisted "z" has rank 0 and becomes the anchor, at 2; "s" is the rarest of the
        // others and becomes the partner, at 0.
        for (qsizetype k = 1; k < qsizetype(entry.bytes.size()); ++k) {
            if (rank(k) < rank(entry.anchor))
                entry.anchor = k;
        }
        // The partner is best another byte than the anchor's: a run of the same
        // byte passes a test of two of its bytes as easily as one.
        const auto better = [&](qsizetype k, qsizetype than) {
            if (than < 0)
                return true;
            const bool kOther = entry.bytes[std::size_t(k)] != entry.bytes[std::size_t(entry.anchor)];
            const bool thanOther = entry.bytes[std::size_t(than)] != entry.bytes[std::size_t(entry.anchor)];
            // In "zzs" the anchor is the first "z". The second "z" is taken as partner at first,
            // then "s" replaces it although it is more common, because it differs from the anchor.
            return kOther != thanOther ? kOther : rank(k) < rank(than);
        };
        for (qsizetype k = 0; k < qsizetype(entry.bytes.size()); ++k) {
            if (k != entry.anchor && better(k, entry.partner))
                entry.partner = k;
        }
        made.m_literals.push_back(std::move(entry));
    }
    return made;
}

// Returns where the literal starts, at `from` or later, or `size` when there is none.
qsizetype LineCandidates::nextLiteral(const Literal& literal, const char* data, qsizetype from, qsizetype size) const
{
    const qsizetype length = qsizetype(literal.bytes.size());
    const char* bytes = literal.bytes.data();
    const auto same = [&](const char* start) {
        if (!m_caseless)
            return std::memcmp(start, bytes, std::size_t(length)) == 0;
        for (qsizetype k = 0; k < length; ++k) {
            if (lowerASCII(start[k]) != bytes[k])
                return false;
        }
        return true;
    };
    const char anchor = bytes[literal.anchor];
    const char lower = m_caseless ? lowerASCII(anchor) : anchor;
    const char upper = m_caseless ? upperASCII(anchor) : anchor;
    if (literal.partner >= 0) {
        // Places where the literal would start and both bytes are in place.
        const char partner = bytes[literal.partner];
        const char partnerLower = m_caseless ? lowerASCII(partner) : partner;
        const char partnerUpper = m_caseless ? upperASCII(partner) : partner;
        // With 10 bytes of text and a literal of 4, `end` is 7: the last start that fits is 6.
        const qsizetype end = size - length + 1;  // places a whole literal fits before
        for (qsizetype at = from; at < end; ++at) {
            at = Utf8Bytes::findPair(data, at, size, literal.anchor, lower, upper, literal.partner,
                                     partnerLower, partnerUpper);
            // Checked before same(), which reads the literal's full length from `at` and would run
            // past the text.
            if (at >= end)
                break;
            if (same(data + at))
                return at;
        }
        return size;
    }
    // Reached by one-byte literals, which have no partner. The scan follows the anchor, so its
    // offset is added here and taken off again to get the literal's start.
    qsizetype at = from + literal.anchor;
    const qsizetype last = size - (length - literal.anchor);  // the last place the anchor can sit
    while (at <= last) {
        at = Utf8Bytes::findEither(data, at, last + 1, lower, upper);
        if (at > last)
            break;
        if (same(data + at - literal.anchor))
            return at - literal.anchor;
        ++at;
    }
    return size;
}

bool LineCandidates::isAlert(char32_t c) const
{
    // anyNonASCII must be tested first, as m_alertSet is null in that case.
    return m_alert == Alert::anyNonASCII || std::binary_search(m_alertSet->begin(), m_alertSet->end(), c);
}

void LineCandidates::find(const char* data, qsizetype size, bool ascii, std::vector<qsizetype>& lineStarts) const
{
    // Entries the caller already had in the list stay out of the sorting below.
    const std::size_t first = lineStarts.size();
    for (const Literal& literal : m_literals) {
        qsizetype at = 0;
        while (at < size) {
            const qsizetype hit = nextLiteral(literal, data, at, size);
            if (hit >= size)
                break;
            lineStarts.push_back(Utf8Bytes::lineStart(data, hit));
            // One hit names the line, so the scan goes on after its end. A literal that holds a
            // line break names the line it starts in.
            at = Utf8Bytes::lineEnd(data, hit, size) + 1;
        }
    }
    if (!ascii && m_alert != Alert::none) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(data);
        qsizetype at = 0;
        // Most text outside ASCII holds no such character: only bytes that can
        // start one are looked at.
        while (true) {
            at = m_alert == Alert::anyNonASCII ? Utf8Bytes::findNonASCII(data, at, size)
                                               : m_alertLeads.findIn(data, at, size);
            if (at >= size)
                break;
            int length = 1;
            const char32_t c = decodeAt(bytes, at, &length);
            if (isAlert(c)) {
                lineStarts.push_back(Utf8Bytes::lineStart(data, at));
                at = Utf8Bytes::lineEnd(data, at, size) + 1;
            } else {
                // Stepping over the whole character keeps `at` on a first byte, which decodeAt()
                // needs.
                at += length;
            }
        }
    }
    // Counts the passes that added lines. A single pass goes forward and leaves each line after
    // its hit, so its list is already ascending and free of duplicates; two or more can interleave
    // and name the same line.
    if (m_literals.size() + (m_alert != Alert::none) > 1) {
        std::sort(lineStarts.begin() + qsizetype(first), lineStarts.end());
        lineStarts.erase(std::unique(lineStarts.begin() + qsizetype(first), lineStarts.end()), lineStarts.end());
    }
}
