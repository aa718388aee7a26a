#include "AsciiCollation.h"

#include <QByteArray>
#include <QList>

#include <unicode/ucol.h>
#include <unicode/uset.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The collator cuts a run of digits into parts of at most this many digits,
// each read as a number of its own.
constexpr qsizetype digitsPerSegment = 254;

// The weights of one short text, level by level, as its sort key gives them.
struct Levels {
    QByteArray primary;
    QByteArray secondary;
    QByteArray tertiary;
};

std::optional<Levels> levelsOf(const UCollator* collator, std::u16string_view text)
{
    uint8_t key[256];
    const int32_t length =
        ucol_getSortKey(collator, reinterpret_cast<const UChar*>(text.data()), int32_t(text.size()), key, sizeof key);
    // A tertiary key is three levels, each ended by 01, the last by 00 instead.
    if (length <= 0 || length > int32_t(sizeof key) || key[length - 1] != 0)
        return std::nullopt;
    QList<QByteArray> parts = QByteArray(reinterpret_cast<const char*>(key), length - 1).split('\x01');
    if (parts.size() != 3)
        return std::nullopt;
    return Levels{parts[0], parts[1], parts[2]};
}

bool isAscii(std::u16string_view text)
{
    return std::ranges::all_of(text, [](char16_t c) { return c < 0x80; });
}

struct SetCloser {
    void operator()(USet* set) const { uset_close(set); }
};

// The ASCII characters that take part in a contraction or an expansion of
// ASCII characters alone: the table cannot weigh them one at a time.
std::vector<char16_t> inContractionsOrExpansions(const UCollator* collator)
{
    std::unique_ptr<USet, SetCloser> contractions(uset_openEmpty());
    std::unique_ptr<USet, SetCloser> expansions(uset_openEmpty());
    UErrorCode status = U_ZERO_ERROR;
    ucol_getContractionsAndExpansions(collator, contractions.get(), expansions.get(), true, &status);
    std::vector<char16_t> found;
    if (U_FAILURE(status)) {
        for (char16_t c = 0; c < 0x80; ++c)
            found.push_back(c);
        return found;
    }
    for (const USet* set : {contractions.get(), expansions.get()}) {
        const int32_t items = uset_getItemCount(set);
        for (int32_t item = 0; item < items; ++item) {
            UChar32 start = 0;
            UChar32 end = 0;
            char16_t text[64];
            status = U_ZERO_ERROR;
            const int32_t length = uset_getItem(set, item, &start, &end, reinterpret_cast<UChar*>(text), 64, &status);
            if (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR)
                continue;
            if (length == 0) {
                for (UChar32 c = start; c <= std::min<UChar32>(end, 0x7f); ++c)
                    found.push_back(char16_t(c));
            } else if (length <= 64 && isAscii(std::u16string_view(text, std::size_t(length)))) {
                found.insert(found.end(), text, text + length);
            }
        }
    }
    return found;
}

bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// One element of a text's primary weights: the rank of a weighted character, or
// one part of a run of digits, or (rank 0) the text's end.
struct Primary {
    std::uint8_t rank = 0;
    const char16_t* digits = nullptr;
    qsizetype length = 0;
};

} // namespace

class AsciiCollation::PrimaryReader {
public:
    PrimaryReader(const AsciiCollation& table, QStringView text)
        : m_table(table), m_at(text.utf16()), m_end(text.utf16() + text.size())
    {
    }

    Primary next()
    {
        while (m_at < m_runEnd || m_at < m_end) {
            if (m_at < m_runEnd)
                return nextSegment();
            const Weights weights = m_table.m_weights[*m_at];
            if (weights.kind == Kind::Weighted) {
                ++m_at;
                return Primary{weights.primary};
            }
            if (weights.kind == Kind::Digit) {
                m_runEnd = std::find_if_not(m_at, m_end, isDigit);
                return nextSegment();
            }
            ++m_at; // ignorable
        }
        return Primary{};
    }

private:
    // As the collator does: leading zeros skipped (the run's last digit kept),
    // then at most one segment's digits.
    Primary nextSegment()
    {
        while (m_at < m_runEnd - 1 && *m_at == u'0')
            ++m_at;
        const qsizetype length = std::min<qsizetype>(m_runEnd - m_at, digitsPerSegment);
        const Primary segment{m_table.m_digitRun, m_at, length};
        m_at += length;
        return segment;
    }

    const AsciiCollation& m_table;
    const char16_t* m_at;
    const char16_t* m_end;
    const char16_t* m_runEnd = nullptr;
};

std::optional<AsciiCollation> AsciiCollation::of(const UCollator* collator)
{
    if (!collator)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const auto attribute = [&](UColAttribute which) { return ucol_getAttribute(collator, which, &status); };
    if (attribute(UCOL_NUMERIC_COLLATION) != UCOL_ON || attribute(UCOL_STRENGTH) != UCOL_TERTIARY
        || attribute(UCOL_ALTERNATE_HANDLING) != UCOL_NON_IGNORABLE || attribute(UCOL_CASE_FIRST) != UCOL_OFF
        || attribute(UCOL_CASE_LEVEL) != UCOL_OFF || U_FAILURE(status))
        return std::nullopt;

    // Runs of digits by value: a first check that the collator reads them so.
    const std::optional<Levels> zero = levelsOf(collator, u"0");
    const std::optional<Levels> seven = levelsOf(collator, u"7");
    const std::optional<Levels> sevenZeros = levelsOf(collator, u"007");
    const std::optional<Levels> nine = levelsOf(collator, u"9");
    const std::optional<Levels> ten = levelsOf(collator, u"10");
    if (!zero || !seven || !sevenZeros || !nine || !ten || zero->primary.isEmpty() || seven->primary != sevenZeros->primary
        || !(nine->primary < ten->primary))
        return std::nullopt;
    const char digitLead = zero->primary.front();

    AsciiCollation table;
    std::vector<QByteArray> primaries{QByteArray(1, digitLead)};
    std::vector<QByteArray> tertiaries;
    std::array<std::optional<Levels>, 128> levels;
    for (char16_t c = 0; c < 0x80; ++c) {
        Weights& weights = table.m_weights[c];
        if (isDigit(c)) {
            weights.kind = Kind::Digit;
            continue;
        }
        levels[c] = levelsOf(collator, std::u16string_view(&c, 1));
        if (!levels[c])
            continue;
        const Levels& own = *levels[c];
        if (own.primary.isEmpty()) {
            if (own.secondary.isEmpty() && own.tertiary.isEmpty())
                weights.kind = Kind::Ignorable;
            continue;
        }
        // One secondary weight for all, and apart from the digits' primaries.
        if (own.secondary != zero->secondary || own.primary.front() == digitLead)
            continue;
        weights.kind = Kind::Weighted;
        primaries.push_back(own.primary);
        tertiaries.push_back(own.tertiary);
    }
    for (const char16_t c : inContractionsOrExpansions(collator))
        table.m_weights[c].kind = Kind::Uncovered;

    std::ranges::sort(primaries);
    primaries.erase(std::unique(primaries.begin(), primaries.end()), primaries.end());
    std::ranges::sort(tertiaries);
    tertiaries.erase(std::unique(tertiaries.begin(), tertiaries.end()), tertiaries.end());
    const auto rank = [](const std::vector<QByteArray>& ranks, const QByteArray& weight) {
        return std::uint8_t(1 + (std::ranges::lower_bound(ranks, weight) - ranks.begin()));
    };
    table.m_digitRun = rank(primaries, QByteArray(1, digitLead));
    for (char16_t c = 0; c < 0x80; ++c) {
        Weights& weights = table.m_weights[c];
        if (weights.kind == Kind::Weighted) {
            weights.primary = rank(primaries, levels[c]->primary);
            weights.tertiary = rank(tertiaries, levels[c]->tertiary);
        }
    }

    table.m_coversAscii = std::ranges::none_of(table.m_weights, [](Weights w) { return w.kind == Kind::Uncovered; });

    // A last check against the collator itself: every pair of covered characters.
    for (char16_t a = 0; a < 0x80; ++a) {
        for (char16_t b = 0; b < 0x80; ++b) {
            if (table.m_weights[a].kind == Kind::Uncovered || table.m_weights[b].kind == Kind::Uncovered)
                continue;
            const UCollationResult expected =
                ucol_strcoll(collator, reinterpret_cast<const UChar*>(&a), 1, reinterpret_cast<const UChar*>(&b), 1);
            const int own = table.compare(QStringView(&a, 1), QStringView(&b, 1));
            if ((own < 0 ? UCOL_LESS : own > 0 ? UCOL_GREATER : UCOL_EQUAL) != expected)
                return std::nullopt;
        }
    }
    return table;
}

bool AsciiCollation::covers(QStringView text) const
{
    if (m_coversAscii) {
        // One test for a whole text, which the compiler can do many characters at a time.
        char16_t any = 0;
        for (const char16_t c : std::u16string_view(text.utf16(), std::size_t(text.size())))
            any |= c;
        return any < 0x80;
    }
    return std::ranges::all_of(text, [this](QChar c) {
        return c.unicode() < 0x80 && m_weights[c.unicode()].kind != Kind::Uncovered;
    });
}

std::uint64_t AsciiCollation::head(QStringView text) const
{
    std::uint64_t head = 0;
    int filled = 0;
    const auto put = [&](std::uint8_t byte) {
        if (filled < 8) {
            head = head << 8 | byte;
            ++filled;
        }
    };
    PrimaryReader reader(*this, text);
    while (filled < 8) {
        const Primary primary = reader.next();
        if (primary.rank == 0)
            break;
        put(primary.rank);
        if (!primary.digits)
            continue;
        // No byte is zero, the end's padding, so a shorter text's head is the
        // lesser. Digits go two to a byte, as numbers of one length compare.
        put(std::uint8_t(primary.length));
        for (qsizetype digit = 0; digit < primary.length && filled < 8; digit += 2) {
            const int low = digit + 1 < primary.length ? primary.digits[digit + 1] - u'0' : 0;
            put(std::uint8_t(1 + (primary.digits[digit] - u'0') * 10 + low));
        }
    }
    return filled == 0 ? 0 : head << (8 * (8 - filled));
}

int AsciiCollation::compare(QStringView a, QStringView b) const
{
    PrimaryReader first(*this, a);
    PrimaryReader second(*this, b);
    for (;;) {
        const Primary x = first.next();
        const Primary y = second.next();
        if (x.rank != y.rank)
            return x.rank < y.rank ? -1 : 1;
        if (x.rank == 0)
            break;
        if (!x.digits)
            continue;
        // Numbers without leading zeros: the longer is the greater.
        if (x.length != y.length)
            return x.length < y.length ? -1 : 1;
        const auto [p, q] = std::mismatch(x.digits, x.digits + x.length, y.digits);
        if (p != x.digits + x.length)
            return *p < *q ? -1 : 1;
    }
    // Equal primaries: the same characters' places hold weighted characters in
    // both, and every run of digits has a common secondary and tertiary weight.
    const auto nextWeighted = [this](const char16_t* at, const char16_t* end) {
        return std::find_if(at, end, [this](char16_t c) { return m_weights[c].kind == Kind::Weighted; });
    };
    const char16_t* p = nextWeighted(a.utf16(), a.utf16() + a.size());
    const char16_t* q = nextWeighted(b.utf16(), b.utf16() + b.size());
    for (; p != a.utf16() + a.size() && q != b.utf16() + b.size();
         p = nextWeighted(p + 1, a.utf16() + a.size()), q = nextWeighted(q + 1, b.utf16() + b.size())) {
        if (m_weights[*p].tertiary != m_weights[*q].tertiary)
            return m_weights[*p].tertiary < m_weights[*q].tertiary ? -1 : 1;
    }
    return 0;
}

qsizetype AsciiCollation::cutBefore(QStringView text, qsizetype length)
{
    while (length > 0 && isDigit(text[length - 1].unicode()))
        --length;
    return length;
}
