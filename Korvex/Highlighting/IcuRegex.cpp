#include "IcuRegex.h"

#include <unicode/uregex.h>

#include <unordered_map>

namespace {

struct MatcherDeleter {
    void operator()(URegularExpression* re) const { uregex_close(re); }
};
using Matcher = std::unique_ptr<URegularExpression, MatcherDeleter>;

const UChar* utf16(QStringView text)
{
    static const UChar empty = 0;
    return text.isEmpty() ? &empty : reinterpret_cast<const UChar*>(text.utf16());
}

} // namespace

std::optional<IcuRegex> IcuRegex::compile(const QString& pattern, unsigned options)
{
    uint32_t flags = 0;
    if (options & LineAnchors)
        flags |= UREGEX_MULTILINE;
    if (options & CaseInsensitive)
        flags |= UREGEX_CASE_INSENSITIVE;
    if (options & DotMatchesLineBreaks)
        flags |= UREGEX_DOTALL;
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    URegularExpression* re = uregex_open(utf16(pattern), static_cast<int32_t>(pattern.size()), flags, &parseError, &status);
    if (U_FAILURE(status) || !re) {
        if (re)
            uregex_close(re);
        return std::nullopt;
    }
    return IcuRegex(std::shared_ptr<URegularExpression>(re, MatcherDeleter{}));
}

QString IcuRegex::escapedPattern(const QString& literal)
{
    // \Q...\E cannot hold "\E"; escaping each special character always works.
    static const QString special = QStringLiteral("\\^$.|?*+()[]{}-/#&~ ");
    QString out;
    out.reserve(literal.size() * 2);
    for (const QChar c : literal) {
        if (special.contains(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

int IcuRegex::groupCount() const
{
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = uregex_groupCount(m_compiled.get(), &status);
    return U_FAILURE(status) ? 0 : n;
}

Platform::TextRange IcuRegex::Match::range(int group) const
{
    UErrorCode status = U_ZERO_ERROR;
    const int32_t start = uregex_start(m_matcher, group, &status);
    const int32_t end = uregex_end(m_matcher, group, &status);
    if (U_FAILURE(status) || start < 0 || end < start)
        return Platform::TextRange::none();
    return {start, end - start};
}

void IcuRegex::forEachMatch(QStringView text, Platform::TextRange within,
                            const std::function<bool(const Match&)>& visit) const
{
    const Platform::TextRange region = within.clampedTo(text.size());
    UErrorCode status = U_ZERO_ERROR;
    Matcher matcher(uregex_clone(m_compiled.get(), &status));
    if (U_FAILURE(status))
        return;
    uregex_setText(matcher.get(), utf16(text), static_cast<int32_t>(text.size()), &status);
    uregex_setRegion(matcher.get(), static_cast<int32_t>(region.location), static_cast<int32_t>(region.end()), &status);
    if (U_FAILURE(status))
        return;
    Match match;
    match.m_matcher = matcher.get();
    while (uregex_findNext(matcher.get(), &status) && U_SUCCESS(status)) {
        if (!visit(match))
            return;
    }
}

URegularExpression* IcuRegex::threadMatcher() const
{
    // Keyed by the compiled pattern's address, and checked against its owner:
    // a pattern freed and another compiled at the same address gets a clone
    // of its own. The weak reference keeps the owner's record, never the pattern.
    struct Clone {
        std::weak_ptr<URegularExpression> compiled;
        Matcher matcher;
    };
    thread_local std::unordered_map<const URegularExpression*, Clone> clones;
    auto it = clones.find(m_compiled.get());
    const auto sameOwner = [this](const std::weak_ptr<URegularExpression>& other) {
        return !other.owner_before(m_compiled) && !m_compiled.owner_before(other);
    };
    if (it != clones.end() && sameOwner(it->second.compiled))
        return it->second.matcher.get();
    if (clones.size() >= 256) {
        std::erase_if(clones, [](const auto& entry) { return entry.second.compiled.expired(); });
        if (clones.size() >= 256)
            clones.clear();
    }
    UErrorCode status = U_ZERO_ERROR;
    Matcher matcher(uregex_clone(m_compiled.get(), &status));
    if (U_FAILURE(status) || !matcher)
        return nullptr;
    Clone& clone = clones[m_compiled.get()];
    clone.compiled = m_compiled;
    clone.matcher = std::move(matcher);
    return clone.matcher.get();
}

bool IcuRegex::search(QStringView text) const
{
    // The query predicates search the text of one capture after another: a
    // clone per search cost more than the search. Each thread keeps one clone
    // of each pattern it searched with; a search calls nothing back, so no
    // other search on this thread can use the clone meanwhile.
    URegularExpression* matcher = threadMatcher();
    if (!matcher)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    uregex_setText(matcher, utf16(text), static_cast<int32_t>(text.size()), &status);
    return U_SUCCESS(status) && uregex_findNext(matcher, &status) && U_SUCCESS(status);
}
