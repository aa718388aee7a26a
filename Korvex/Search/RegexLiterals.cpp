/*
 * Parses a regular expression without running it, to learn which literal strings its matches must
 * contain and whether a match stays within one line. Parser descends from alternation through
 * concatenation and quantifier to a single atom, and each level merges the Info of the level
 * below: sets of exact strings grow by cross products, and where exactness is lost the best
 * required set is kept. Promises may be weaker than the truth but must not be stronger, so
 * uncertain pieces promise nothing. One unknown construct makes the whole parse fail, and the
 * caller gets a default-constructed result.
 */
#include "RegexLiterals.h"

#include <algorithm>
#include <optional>

namespace {

using Strings = std::vector<std::u16string>;

// Sets grow by cross products; past these sizes they stop being worth it.
constexpr std::size_t kMaxStrings = 64;
// In UTF-16 units, as are all string lengths here.
constexpr std::size_t kMaxLength = 64;

// What one piece of the expression promises.
struct Info {
    // Absent when the set is unknown or too large. An empty string in it means the piece may match
    // without consuming text.
    std::optional<Strings> exact;     // the piece matches exactly one of these
    std::optional<Strings> required;  // every match of the piece contains one of these
    bool mayMatchLineBreak = false;
};

// Every text contains the empty string, so a required set that holds one rules nothing out.
bool hasEmpty(const Strings& strings)
{
    return std::any_of(strings.begin(), strings.end(), [](const std::u16string& s) { return s.empty(); });
}

// For an empty set this gives kMaxLength + 1, so better() discards empty sets before it compares
// lengths.
std::size_t shortest(const Strings& strings)
{
    std::size_t length = kMaxLength + 1;
    for (const std::u16string& s : strings)
        length = std::min(length, s.size());
    return length;
}

// The more selective of two promises: longer shortest string, then fewer strings.
std::optional<Strings> better(std::optional<Strings> a, std::optional<Strings> b)
{
    if (a && (a->empty() || hasEmpty(*a) || a->size() > kMaxStrings))
        a.reset();
    if (b && (b->empty() || hasEmpty(*b) || b->size() > kMaxStrings))
        b.reset();
    if (!a)
        return b;
    if (!b)
        return a;
    const std::size_t la = shortest(*a);
    const std::size_t lb = shortest(*b);
    // {"abc"} beats {"ab", "cd"} by 3 units to 2. {"ef"} beats {"ab", "cd"} on the tie in length,
    // having fewer strings.
    if (la != lb)
        return la > lb ? a : b;
    return a->size() <= b->size() ? a : b;
}

// A piece that matches exactly one of some strings also contains one of them, so the exact set
// competes as a required one. It drops out if it holds the empty string, as for "a?".
std::optional<Strings> requiredOf(const Info& info)
{
    return better(info.required, info.exact);
}

// Every string of `a` followed by every string of `b`, or none when a limit is passed. A partial
// set would be wrong, since a match could then be missing from it.
std::optional<Strings> cross(const Strings& a, const Strings& b)
{
    if (a.size() * b.size() > kMaxStrings)
        return std::nullopt;
    Strings out;
    for (const std::u16string& x : a) {
        for (const std::u16string& y : b) {
            if (x.size() + y.size() > kMaxLength)
                return std::nullopt;
            out.push_back(x + y);
        }
    }
    std::sort(out.begin(), out.end());
    // Different pairs can give the same text: {"a", ""} with itself makes "aa", "a", "a" and "",
    // which leaves three strings.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Code points above U+FFFF become a surrogate pair: U+1F600 less 0x10000 is 0xF600, which gives
// 0xD83D and 0xDE00. A lone surrogate is kept as one unit.
std::u16string codePointString(char32_t c)
{
    if (c < 0x10000)
        return std::u16string(1, char16_t(c));
    c -= 0x10000;
    return std::u16string{char16_t(0xD800 + (c >> 10)), char16_t(0xDC00 + (c & 0x3FF))};
}

int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

bool isASCIIAlphanumeric(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// A recursive descent over the expression; `ok` turns false at the first
// construct it does not know, and then nothing it computed counts.
class Parser {
public:
    Parser(QStringView pattern, bool dotAll) : m_p(pattern), m_dotAll(dotAll) {}

    std::optional<RegexLiterals> run()
    {
        const Info info = alternation();
        // A stray ")" ends the outermost alternation early, so input left over also means failure.
        if (!m_ok || m_i != m_p.size())
            return std::nullopt;
        RegexLiterals result;
        if (auto required = requiredOf(info))
            result.required = std::move(*required);
        // Anchors and look-arounds clear m_lineLocal during the parse, wherever they stand; line
        // breaks are reported through the Info of each piece instead.
        result.lineLocal = m_lineLocal && !info.mayMatchLineBreak;
        return result;
    }

private:
    bool atEnd() const { return m_i >= m_p.size(); }
    // Gives 0 past the end, so callers can compare without a bounds check. A NUL in the pattern
    // looks the same, which is why loops also ask atEnd().
    char16_t peek(qsizetype ahead = 0) const
    {
        return m_i + ahead < m_p.size() ? m_p[m_i + ahead].unicode() : char16_t(0);
    }
    // The empty Info returned has no meaning of its own; callers check m_ok and unwind.
    Info fail()
    {
        m_ok = false;
        return {};
    }

    // A match comes from one branch, so a set holds for the whole only if every branch supplies
    // one, and the sets are then joined. "foo|ba." requires "foo" or "ba" but has no exact set,
    // because the second branch has none; "foo|." requires nothing.
    Info alternation()
    {
        std::vector<Info> branches{concatenation()};
        while (m_ok && !atEnd() && peek() == u'|') {
            ++m_i;
            branches.push_back(concatenation());
        }
        if (branches.size() == 1)
            return branches.front();
        Info out;
        Strings exact;
        Strings required;
        bool allExact = true;
        bool allRequired = true;
        for (const Info& branch : branches) {
            out.mayMatchLineBreak = out.mayMatchLineBreak || branch.mayMatchLineBreak;
            if (branch.exact)
                exact.insert(exact.end(), branch.exact->begin(), branch.exact->end());
            else
                allExact = false;
            if (const auto r = requiredOf(branch))
                required.insert(required.end(), r->begin(), r->end());
            else
                allRequired = false;
        }
        if (allExact && exact.size() <= kMaxStrings)
            out.exact = exact;
        if (allRequired && required.size() <= kMaxStrings)
            out.required = required;
        return out;
    }

    // Joins neighbouring exact pieces into `run` and closes the run at each piece that has no
    // exact set. In "ab.*cde" the run "ab" is set aside at ".*", a new run grows to "cde", and
    // "cde" wins as the longer. "ab?c" stays exact throughout and gives "abc" and "ac".
    Info concatenation()
    {
        std::vector<Strings> candidates;
        // One empty string is the neutral start for cross(); a set with no strings would make
        // every product empty.
        Strings run{std::u16string()};
        bool allExact = true;
        bool mayMatchLineBreak = false;
        while (m_ok && !atEnd() && peek() != u'|' && peek() != u')') {
            const Info piece = quantified();
            if (!m_ok)
                return {};
            mayMatchLineBreak = mayMatchLineBreak || piece.mayMatchLineBreak;
            if (piece.exact) {
                if (auto joined = cross(run, *piece.exact)) {
                    run = std::move(*joined);
                } else {
                    // The product is too large, but both halves are still required: keep the run
                    // so far and start again from this piece.
                    candidates.push_back(run);
                    run = *piece.exact;
                    allExact = false;
                }
            } else {
                allExact = false;
                // Text of unknown content lies between what came before and what follows, so
                // literals must not be joined across it.
                candidates.push_back(run);
                run = Strings{std::u16string()};
                if (piece.required)
                    candidates.push_back(*piece.required);
            }
        }
        candidates.push_back(run);
        Info out;
        out.mayMatchLineBreak = mayMatchLineBreak;
        if (allExact)
            out.exact = run;
        // Each candidate is contained in every match, so picking any one is sound. Runs that hold
        // the empty string are dropped by better().
        for (Strings& candidate : candidates)
            out.required = better(out.required, std::move(candidate));
        return out;
    }

    Info quantified()
    {
        Info piece = atom();
        if (!m_ok || atEnd())
            return piece;
        qsizetype minimum = 1;
        qsizetype maximum = 1;
        const char16_t c = peek();
        if (c == u'*' || c == u'+' || c == u'?') {
            ++m_i;
            minimum = c == u'+' ? 1 : 0;
            // A maximum of -1 means no upper limit.
            maximum = c == u'?' ? 1 : -1;
        } else if (c == u'{') {
            ++m_i;
            minimum = number();
            // No digits, as in "{,3}", or a number above the limit of number().
            if (minimum < 0)
                return fail();
            maximum = minimum;
            if (peek() == u',') {
                ++m_i;
                maximum = peek() == u'}' ? -1 : number();
                if (peek() != u'}' && maximum < 0)
                    return fail();
            }
            if (peek() != u'}')
                return fail();
            ++m_i;
        } else {
            return piece;
        }
        // A lazy or possessive mark changes which match is preferred, not which strings the piece
        // can consist of.
        if (peek() == u'?' || peek() == u'+')
            ++m_i;
        if (peek() == u'*' || peek() == u'+' || peek() == u'?' || peek() == u'{')
            return fail();
        Info out;
        out.mayMatchLineBreak = piece.mayMatchLineBreak;
        // The piece may be absent, so nothing in it is required. Only "?" or "{0,1}" on an exact
        // piece keeps an exact set, with the empty string added.
        if (minimum == 0) {
            if (maximum == 1 && piece.exact) {
                out.exact = piece.exact;
                out.exact->push_back(std::u16string());
            }
            return out;
        }
        // With at least one repetition, one copy's promise holds for the whole: "(ab)+" requires
        // "ab".
        out.required = requiredOf(piece);
        // Small fixed counts are written out: "[ab]{3}" gives 8 strings. "[abc]{4}" would need 81,
        // so cross() gives up and only the promise of one copy remains.
        if (minimum == maximum && minimum <= 4 && piece.exact) {
            Strings power{std::u16string()};
            for (qsizetype k = 0; k < minimum && power.size() <= kMaxStrings; ++k) {
                auto next = cross(power, *piece.exact);
                if (!next)
                    return out;
                power = std::move(*next);
            }
            out.exact = power;
        }
        return out;
    }

    // Reads a decimal count, or gives -1 when there is no digit or the value passes 100000.
    // Stopping there also keeps the multiplication from overflowing.
    qsizetype number()
    {
        qsizetype value = -1;
        while (!atEnd() && peek() >= u'0' && peek() <= u'9') {
            value = std::max<qsizetype>(value, 0) * 10 + (peek() - u'0');
            if (value > 100000)
                return -1;
            ++m_i;
        }
        return value;
    }

    static Info literal(char32_t c)
    {
        Info out;
        out.exact = Strings{codePointString(c)};
        // Only U+000A counts as a line break for a literal.
        out.mayMatchLineBreak = c == U'\n';
        return out;
    }
    // A piece that consumes nothing: joined to a run it leaves the run as it was, so literals on
    // both sides of it still meet.
    static Info emptyWidth()
    {
        Info out;
        out.exact = Strings{std::u16string()};
        return out;
    }
    // A piece that promises no text at all, which ends the current run in concatenation().
    static Info anyOf(bool mayMatchLineBreak)
    {
        Info out;
        out.mayMatchLineBreak = mayMatchLineBreak;
        return out;
    }

    Info atom()
    {
        const char16_t c = peek();
        switch (c) {
        case u'(':
            return group();
        case u'[':
            return characterClass();
        case u'.':
            ++m_i;
            return anyOf(m_dotAll);
        case u'^':
        case u'$':
            ++m_i;
            // The assertion depends on what lies around the match, not only on the text matched.
            m_lineLocal = false;
            return emptyWidth();
        case u'\\':
            return escape();
        case u'*':
        case u'+':
        case u'?':
        case u'{':
        case u'}':
        case u']':
            return fail();
        default:
            return literal(codePoint());
        }
    }

    // The code point at the cursor, moving past it.
    char32_t codePoint()
    {
        const char16_t unit = peek();
        ++m_i;
        if (QChar::isHighSurrogate(unit) && !atEnd() && QChar::isLowSurrogate(peek())) {
            const char16_t low = peek();
            ++m_i;
            return QChar::surrogateToUcs4(unit, low);
        }
        return unit;
    }

    Info group()
    {
        ++m_i;
        bool lookAround = false;
        if (peek() == u'?') {
            const char16_t kind = peek(1);
            if (kind == u':' || kind == u'>') {
                m_i += 2;
            } else if (kind == u'=' || kind == u'!') {
                m_i += 2;
                lookAround = true;
            } else if (kind == u'<' && (peek(2) == u'=' || peek(2) == u'!')) {
                m_i += 3;
                lookAround = true;
            } else if (kind == u'<' && isASCIIAlphanumeric(peek(2))) {
                // Leaves the cursor on the first character of the group's name.
                m_i += 2;
                while (!atEnd() && isASCIIAlphanumeric(peek()))
                    ++m_i;
                if (peek() != u'>')
                    return fail();
                ++m_i;
            } else {
                // Inline options and comments change how the rest reads.
                return fail();
            }
        }
        // The recursion stops at the ")" that closes this group, or at the end of the pattern,
        // which fails below.
        const Info inner = alternation();
        if (!m_ok || peek() != u')')
            return fail();
        ++m_i;
        if (lookAround) {
            m_lineLocal = false;
            // What a look-around inspects is not part of the match, and a negative one demands its
            // absence, so its literals are thrown away.
            return emptyWidth();
        }
        return inner;
    }

    // \p{…}, \P{…}, \N{…}, or \pL: moves past the property.
    bool skipProperty()
    {
        if (peek() == u'{') {
            while (!atEnd() && peek() != u'}')
                ++m_i;
            if (atEnd())
                return false;
            ++m_i;
            return true;
        }
        if (atEnd())
            return false;
        ++m_i;
        return true;
    }

    // The value of an escape that stands for one character, after the backslash
    // and its letter; none when malformed.
    std::optional<char32_t> characterEscape(char16_t letter)
    {
        switch (letter) {
        case u'a': return 0x07;
        case u'e': return 0x1B;
        case u'f': return 0x0C;
        case u'n': return 0x0A;
        case u'r': return 0x0D;
        case u't': return 0x09;
        case u'x': {
            char32_t value = 0;
            if (peek() == u'{') {
                ++m_i;
                int digits = 0;
                // Eight hex digits fill 32 bits, so the value cannot overflow before the range
                // check.
                while (!atEnd() && hexValue(peek()) >= 0 && digits < 8) {
                    value = value * 16 + char32_t(hexValue(peek()));
                    ++m_i;
                    ++digits;
                }
                if (digits == 0 || peek() != u'}')
                    return std::nullopt;
                ++m_i;
            } else {
                if (hexValue(peek()) < 0 || hexValue(peek(1)) < 0)
                    return std::nullopt;
                // "\x41" gives 4 * 16 + 1 = 65, the letter "A".
                value = char32_t(hexValue(peek()) * 16 + hexValue(peek(1)));
                m_i += 2;
            }
            return value <= 0x10FFFF ? std::optional<char32_t>(value) : std::nullopt;
        }
        case u'u':
        case u'U': {
            const int digits = letter == u'u' ? 4 : 8;
            char32_t value = 0;
            for (int k = 0; k < digits; ++k) {
                if (hexValue(peek()) < 0)
                    return std::nullopt;
                value = value * 16 + char32_t(hexValue(peek()));
                ++m_i;
            }
            return value <= 0x10FFFF ? std::optional<char32_t>(value) : std::nullopt;
        }
        default:
            break;
        }
        // Any other escaped character that is not a letter or digit stands for itself.
        if (!isASCIIAlphanumeric(letter))
            return letter;
        // Letters and digits with no known meaning are refused, because taking one as a literal
        // could promise text that matches do not contain.
        return std::nullopt;
    }

    Info escape()
    {
        ++m_i;
        if (atEnd())
            return fail();
        // An escaped character outside the BMP is two units and must be read as one code point.
        if (QChar::isHighSurrogate(peek()))
            return literal(codePoint());
        const char16_t letter = peek();
        ++m_i;
        switch (letter) {
        case u'd': case u'w': case u'S': case u'h': case u'V':
            return anyOf(false);
        case u'D': case u'W': case u's': case u'H': case u'v': case u'R': case u'X':
            return anyOf(true);
        case u'p': case u'P': case u'N':
            // The property is not looked up, so it is assumed that it may match a line break.
            return skipProperty() ? anyOf(true) : fail();
        case u'b': case u'B':
            return emptyWidth();
        case u'A': case u'G': case u'Z': case u'z':
            m_lineLocal = false;
            return emptyWidth();
        case u'k':
            if (peek() != u'<')
                return fail();
            while (!atEnd() && peek() != u'>')
                ++m_i;
            if (atEnd())
                return fail();
            ++m_i;
            // The text is unknown here, but the group it repeats has already reported any line
            // break of its own.
            return anyOf(false);
        default:
            break;
        }
        if (letter >= u'1' && letter <= u'9') {
            // A back reference repeats text the expression already matched.
            while (!atEnd() && peek() >= u'0' && peek() <= u'9')
                ++m_i;
            // If some of the digits were really literals, taking them all only loses a promise.
            return anyOf(false);
        }
        if (letter == u'0') {
            char32_t value = 0;
            for (int k = 0; k < 3 && peek() >= u'0' && peek() <= u'7'; ++k) {
                // "\0101" gives 1 * 64 + 0 * 8 + 1 = 65, the letter "A".
                value = value * 8 + char32_t(peek() - u'0');
                ++m_i;
            }
            return literal(value);
        }
        if (const auto value = characterEscape(letter))
            return literal(*value);
        return fail();
    }

    // Moves past a nested set, "[" included, counting brackets.
    bool skipNestedSet()
    {
        int depth = 0;
        while (!atEnd()) {
            const char16_t c = peek();
            ++m_i;
            if (c == u'\\') {
                if (atEnd())
                    return false;
                // The escaped character is skipped so that "\]" does not count as a closing
                // bracket.
                const char16_t letter = peek();
                ++m_i;
                if ((letter == u'p' || letter == u'P' || letter == u'N') && !skipProperty())
                    return false;
            } else if (c == u'[') {
                ++depth;
            } else if (c == u']') {
                if (--depth == 0)
                    return true;
            }
        }
        return false;
    }

    // Reads a set and gives an exact list only for a few single characters: "[ab]" is "a" or "b".
    // Ranges, class escapes, nested sets, set operators and negation clear `simple`, and the class
    // then promises no text but still says whether it may match a line break.
    Info characterClass()
    {
        ++m_i;
        const bool negated = peek() == u'^';
        if (negated)
            ++m_i;
        if (peek() == u']' || peek() == u':')
            return fail();
        bool simple = !negated;
        // A negated set is taken to match line breaks even when it lists one, as "[^\n]" does;
        // that errs on the careful side.
        bool mayMatchLineBreak = negated;
        std::vector<char32_t> members;
        // One member character, or none for a class escape (which clears `simple`).
        const auto member = [&]() -> std::optional<char32_t> {
            if (peek() != u'\\')
                return codePoint();
            ++m_i;
            if (atEnd()) {
                m_ok = false;
                return std::nullopt;
            }
            const char16_t letter = peek();
            ++m_i;
            switch (letter) {
            case u'd': case u'w': case u'S': case u'h': case u'V':
                simple = false;
                return std::nullopt;
            case u'D': case u'W': case u's': case u'H': case u'v': case u'R': case u'X':
                simple = false;
                mayMatchLineBreak = true;
                return std::nullopt;
            case u'p': case u'P': case u'N':
                simple = false;
                mayMatchLineBreak = true;
                if (!skipProperty())
                    m_ok = false;
                return std::nullopt;
            default:
                break;
            }
            if (const auto value = characterEscape(letter))
                return value;
            m_ok = false;
            return std::nullopt;
        };
        while (m_ok && !atEnd() && peek() != u']') {
            if (peek() == u'[') {
                if (!skipNestedSet())
                    return fail();
                simple = false;
                // The contents were skipped unread, so a line break has to be assumed.
                mayMatchLineBreak = true;
                continue;
            }
            if ((peek() == u'&' && peek(1) == u'&') || (peek() == u'-' && peek(1) == u'-')) {
                m_i += 2;
                simple = false;
                mayMatchLineBreak = true;
                continue;
            }
            const auto first = member();
            if (!m_ok)
                return fail();
            if (!first)
                continue;
            // A "-" right before the closing bracket is a plain member, as in "[a-]", not the
            // start of a range.
            if (peek() == u'-' && peek(1) != u']' && peek(1) != u'[' && peek(1) != 0) {
                ++m_i;
                const auto last = member();
                if (!m_ok || !last)
                    return fail();
                simple = false;
                // A range is not expanded into strings, but it is checked for U+000A lying between
                // its ends.
                if (*first <= U'\n' && U'\n' <= *last)
                    mayMatchLineBreak = true;
                continue;
            }
            members.push_back(*first);
            if (*first == U'\n')
                mayMatchLineBreak = true;
        }
        if (atEnd())
            return fail();
        ++m_i;
        Info out;
        out.mayMatchLineBreak = mayMatchLineBreak;
        // The limit keeps later cross products small; it is applied before duplicates are removed.
        if (simple && !members.empty() && members.size() <= 8) {
            Strings exact;
            for (const char32_t c : members)
                exact.push_back(codePointString(c));
            std::sort(exact.begin(), exact.end());
            exact.erase(std::unique(exact.begin(), exact.end()), exact.end());
            out.exact = exact;
        }
        return out;
    }

    QStringView m_p;
    qsizetype m_i = 0;
    bool m_dotAll = false;
    bool m_ok = true;
    // Once cleared it stays cleared, even if the anchor stood in only one branch.
    bool m_lineLocal = true;
};

} // namespace

// The parser only views `pattern`, while the strings in the result are its own, so the pattern
// need not outlive the call.
RegexLiterals RegexLiterals::of(QStringView pattern, bool dotMatchesLineBreaks)
{
    if (auto result = Parser(pattern, dotMatchesLineBreaks).run())
        return std::move(*result);
    return {};
}
