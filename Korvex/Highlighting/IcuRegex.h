#pragma once

#include <Platform/Text/Storage/TextRange.h>

#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>

struct URegularExpression;

// A compiled ICU regular expression over UTF-16 text, the syntax and semantics
// the rule tables and query predicates are written in. The compiled pattern is
// immutable and may be shared across threads; every search works on its own
// clone (search() on one kept by its thread), so searches may run concurrently.
class IcuRegex {
public:
    enum Option : unsigned {
        NoOptions = 0,
        LineAnchors = 1u << 0,     // ^ and $ match at every line start and end
        CaseInsensitive = 1u << 1,
        DotMatchesLineBreaks = 1u << 2,
    };

    // None when the pattern does not compile.
    static std::optional<IcuRegex> compile(const QString& pattern, unsigned options = NoOptions);
    // The pattern matching `literal` exactly.
    static QString escapedPattern(const QString& literal);

    int groupCount() const;

    // One match: the range of each group, TextRange::none() for a group that
    // did not take part.
    class Match {
    public:
        Platform::TextRange range(int group = 0) const;

    private:
        friend class IcuRegex;
        URegularExpression* m_matcher = nullptr;
    };

    // Calls `visit` for every match inside `within` of `text` (its ends act as
    // the ends of the text) until it returns false. Offsets are of the whole text.
    void forEachMatch(QStringView text, Platform::TextRange within,
                      const std::function<bool(const Match&)>& visit) const;
    void forEachMatch(QStringView text, const std::function<bool(const Match&)>& visit) const
    {
        forEachMatch(text, {0, text.size()}, visit);
    }
    // Whether the pattern occurs anywhere in `text`.
    bool search(QStringView text) const;

private:
    explicit IcuRegex(std::shared_ptr<URegularExpression> compiled) : m_compiled(std::move(compiled)) {}
    // This thread's clone of the pattern, made at its first use and kept; null
    // when ICU cannot clone it.
    URegularExpression* threadMatcher() const;
    std::shared_ptr<URegularExpression> m_compiled;
};
