#include "SyntaxStartPoints.h"

#include "SyntaxHighlighter.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <limits>

namespace {

using Span = SyntaxHighlighter::Span;
using Point = SyntaxStartPoints::Point;

bool isNeutral(char16_t c)
{
    return c == u',' || c == u'{' || c == u'}';
}

// What ICU's `.` stops at.
bool isLineTerminator(char16_t c)
{
    return (c >= 0x0a && c <= 0x0d) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// ICU's `\s`.
bool isRegexSpace(char16_t c)
{
    return u_isUWhiteSpace(UChar32(c));
}

// Follows, rule by rule, the matches the rules' searches find through a text,
// as far as the units that can start a span and the start points go: every
// other match of a rule lies between two start points and changes nothing.
class SpanScanner {
public:
    enum class Stop { TextEnd, WindowEnd, Asked };

    explicit SpanScanner(const std::vector<SyntaxHighlighter::Rule>& rules)
    {
        m_supported = !rules.empty();
        for (const SyntaxHighlighter::Rule& rule : rules) {
            if (rule.unbounded)
                m_supported = false;
            if (rule.spans.empty())
                continue;
            RuleState state;
            for (const Span& span : rule.spans) {
                state.forms.push_back({&span});
                if (!span.open.isEmpty() && span.open[0].unicode() < 128)
                    m_starts[span.open[0].unicode()] = true;
                else
                    m_supported = false;
            }
            m_rules.push_back(std::move(state));
        }
        for (char16_t c : {u',', u'{', u'}'})
            m_starts[c] = true;
    }

    bool isSupported() const { return m_supported; }

    // Scans `window` (the text's units from `base` on) from its start, which
    // is a start point or the text's start, calling `visit(offset, reach)` at
    // every start point after it until `visit` returns false. `atTextEnd`: the
    // window ends where the text does.
    template <typename Visit>
    Stop run(QStringView window, qsizetype base, bool atTextEnd, qsizetype reach, const std::atomic<bool>* cancelled,
             Visit&& visit)
    {
        m_window = window;
        m_quotedAt = -1;
        m_atTextEnd = atTextEnd;
        m_examined = reach - base;
        qsizetype openUntil = 0;
        const qsizetype n = window.size();
        const char16_t* units = reinterpret_cast<const char16_t*>(window.utf16());
        for (qsizetype i = 0; i < n; ++i) {
            if (cancelled && (i & 0xffff) == 0 && cancelled->load(std::memory_order_relaxed))
                return Stop::Asked;
            const char16_t c = units[i];
            if (c >= 128 || !m_starts[c])
                continue;
            for (RuleState& rule : m_rules) {
                if (rule.insideUntil > i)
                    continue;
                for (FormState& form : rule.forms) {
                    const Outcome outcome = attempt(form, i);
                    if (outcome.kind == Outcome::Unknown)
                        return Stop::WindowEnd;
                    m_examined = std::max(m_examined, outcome.examined);
                    if (outcome.kind == Outcome::Match) {
                        rule.insideUntil = outcome.end;
                        openUntil = std::max(openUntil, outcome.end);
                        break;
                    }
                }
            }
            if (i > 0 && isNeutral(c) && openUntil <= i && !visit(base + i, base + std::max(i, m_examined)))
                return Stop::Asked;
        }
        return atTextEnd ? Stop::TextEnd : Stop::WindowEnd;
    }

private:
    struct FormState {
        const Span* span;
        // Attempts before this unit fail: they read on to where an earlier one failed.
        qsizetype failsBefore = -1;
        // No attempt of the form matches any more.
        bool dead = false;
    };
    struct RuleState {
        std::vector<FormState> forms;
        qsizetype insideUntil = 0;
    };
    struct Outcome {
        enum Kind { Match, NoMatch, Unknown } kind;
        qsizetype end = 0;
        qsizetype examined = 0;
    };

    // The end of the text, read: a failure there holds for every later attempt too.
    Outcome failAtEnd(FormState& form, qsizetype failsBefore)
    {
        if (!m_atTextEnd)
            return {Outcome::Unknown};
        form.failsBefore = failsBefore;
        return {Outcome::NoMatch, 0, m_window.size()};
    }

    Outcome attempt(FormState& form, qsizetype at)
    {
        const Span& span = *form.span;
        if (m_window[at] != span.open[0] || (span.open.size() > 1 && !m_window.sliced(at).startsWith(span.open)))
            return {Outcome::NoMatch};
        if (form.dead || at < form.failsBefore)
            return {Outcome::NoMatch};
        const qsizetype n = m_window.size();
        switch (span.kind) {
        case Span::Quoted:
        case Span::QuotedKey: {
            const qsizetype j = closingQuote(at);
            if (j == noClose)
                return failAtEnd(form, n);
            if (j == unknownClose)
                return {Outcome::Unknown};
            if (j < 0) {
                const qsizetype escape = -1 - j;
                if (escape + 1 >= n)
                    return failAtEnd(form, escape);
                form.failsBefore = escape;
                return {Outcome::NoMatch, 0, escape + 1};
            }
            if (span.kind == Span::Quoted)
                return {Outcome::Match, j + 1, j};
            qsizetype k = j + 1;
            while (k < n && isRegexSpace(m_window[k].unicode()))
                ++k;
            if (k >= n)
                return failAtEnd(form, j);
            if (m_window[k] == u':')
                return {Outcome::Match, j + 1, k};
            form.failsBefore = j;
            return {Outcome::NoMatch, 0, k};
        }
        case Span::Delimited: {
            const qsizetype close = m_window.indexOf(span.close, at + span.open.size());
            if (close >= 0)
                return {Outcome::Match, close + span.close.size(), close + span.close.size() - 1};
            if (!m_atTextEnd)
                return {Outcome::Unknown};
            form.dead = true;
            return {Outcome::NoMatch, 0, n};
        }
        case Span::ToLineEnd: {
            qsizetype j = at + span.open.size();
            while (j < n && !isLineTerminator(m_window[j].unicode()))
                ++j;
            if (j >= n && !m_atTextEnd)
                return {Outcome::Unknown};
            return {Outcome::Match, j, j};
        }
        }
        return {Outcome::NoMatch};
    }

    static constexpr qsizetype noClose = std::numeric_limits<qsizetype>::min();
    static constexpr qsizetype unknownClose = noClose + 1;

    // The quote that closes the one at `at`; for an escape that cannot be
    // read (before a line terminator or the end), -1 - its offset. Two rules
    // quoting alike read the same quote: the last answer is kept.
    qsizetype closingQuote(qsizetype at)
    {
        if (at == m_quotedAt)
            return m_quoteClose;
        const char16_t quote = m_window[at].unicode();
        const qsizetype n = m_window.size();
        const char16_t* units = reinterpret_cast<const char16_t*>(m_window.utf16());
        qsizetype j = at + 1;
        qsizetype close = noClose;
        for (;;) {
            if (j >= n) {
                close = m_atTextEnd ? noClose : unknownClose;
                break;
            }
            const char16_t c = units[j];
            if (c == quote) {
                close = j;
                break;
            }
            if (c != u'\\') {
                ++j;
                continue;
            }
            // An escape: a backslash and any unit but a line terminator. An
            // attempt from a quote it escapes reads on in step with this one,
            // so it fails where this one does.
            if (j + 1 >= n && !m_atTextEnd) {
                close = unknownClose;
                break;
            }
            if (j + 1 >= n || isLineTerminator(units[j + 1])) {
                close = -1 - j;
                break;
            }
            j += 2;
        }
        m_quotedAt = at;
        m_quoteClose = close;
        return close;
    }

    std::vector<RuleState> m_rules;
    qsizetype m_quotedAt = -1;
    qsizetype m_quoteClose = 0;
    std::array<bool, 128> m_starts{};
    bool m_supported = true;
    QStringView m_window;
    bool m_atTextEnd = false;
    qsizetype m_examined = 0;
};

} // namespace

bool SyntaxStartPoints::supports(const QString& language)
{
    return SpanScanner(SyntaxHighlighter::rules(language)).isSupported();
}

std::optional<std::vector<Point>> SyntaxStartPoints::scan(const Reader& read, qsizetype textLength,
                                                          const QString& language, Point from, qsizetype interval,
                                                          const std::vector<Point>& resume,
                                                          const std::atomic<bool>* cancelled)
{
    std::vector<Point> found;
    if (!supports(language))
        return found;
    auto next = std::upper_bound(resume.cbegin(), resume.cend(), from.offset,
                                 [](qsizetype offset, const Point& point) { return offset < point.offset; });
    qsizetype mark = from.offset + interval;
    bool met = false;
    // The text is read a window at a time, so that a scan that meets the
    // points before an edit soon after it reads little. A window that ends
    // inside a construct is read again from its last point, or wider when it
    // has none.
    qsizetype windowLength = 1 << 17;
    for (;;) {
        const qsizetype windowEnd = std::min(textLength, from.offset + windowLength);
        const QString window = read(Platform::TextRange::fromBounds(from.offset, windowEnd));
        std::optional<Point> last;
        SpanScanner scanner(SyntaxHighlighter::rules(language));
        const auto stop = scanner.run(window, from.offset, windowEnd == textLength, from.reach, cancelled,
                                      [&](qsizetype offset, qsizetype reach) {
                                          while (next != resume.cend() && next->offset < offset)
                                              ++next;
                                          // The same state at the same unit, and the same text after it:
                                          // the rest is what the scan before the edit found.
                                          if (next != resume.cend() && next->offset == offset) {
                                              for (; next != resume.cend(); ++next)
                                                  found.push_back({next->offset, std::max(next->reach, reach)});
                                              met = true;
                                              return false;
                                          }
                                          if (offset >= mark) {
                                              found.push_back({offset, reach});
                                              mark = offset + interval;
                                          }
                                          last = Point{offset, reach};
                                          return true;
                                      });
        if (met || stop == SpanScanner::Stop::TextEnd)
            return found;
        if (cancelled && cancelled->load())
            return std::nullopt;
        if (last)
            from = *last;
        else
            windowLength *= 2;
    }
}

Platform::TextRange SyntaxStartPoints::piece(QStringView window, Point from, qsizetype textLength,
                                             const QString& language, Platform::TextRange wanted, qsizetype slack)
{
    SpanScanner scanner(SyntaxHighlighter::rules(language));
    if (!scanner.isSupported())
        return wanted;
    slack = std::clamp<qsizetype>(slack, 0, wanted.length / 4);
    // Each edge takes the point nearest it on the outside, unless that lies
    // further than `slack` away and one lies within `slack` inside.
    qsizetype start = from.offset;
    std::optional<qsizetype> startInside, endInside, end;
    const bool atTextEnd = from.offset + window.size() >= textLength;
    const auto stop = scanner.run(window, from.offset, atTextEnd, from.reach, nullptr, [&](qsizetype offset, qsizetype) {
        if (offset <= wanted.location) {
            start = offset;
        } else if (offset >= wanted.end()) {
            end = offset;
            return false;
        } else {
            if (!startInside && offset <= wanted.location + slack)
                startInside = offset;
            if (offset >= wanted.end() - slack)
                endInside = offset;
        }
        return true;
    });
    if (start < wanted.location - slack && startInside)
        start = *startInside;
    if (!end && stop == SpanScanner::Stop::TextEnd)
        end = textLength;
    if ((!end || *end > wanted.end() + slack) && endInside && *endInside > start)
        end = endInside;
    return Platform::TextRange::fromBounds(start, end.value_or(std::max(wanted.end(), start)));
}

Point SyntaxStartPoints::pointAtOrBefore(qsizetype offset) const
{
    auto after = std::upper_bound(m_points.cbegin(), m_points.cend(), offset,
                                  [](qsizetype value, const Point& point) { return value < point.offset; });
    return after == m_points.cbegin() ? Point{} : *std::prev(after);
}

void SyntaxStartPoints::reset()
{
    m_points.clear();
    m_pending.clear();
    m_complete = false;
}

void SyntaxStartPoints::edited(const Platform::TextChange& change)
{
    const auto touched = std::find_if(m_points.cbegin(), m_points.cend(),
                                      [&](const Point& point) { return point.reach >= change.location; });
    std::vector<Point> moved;
    const qsizetype editEnd = change.location + change.removedLength;
    const auto move = [&](const Point& point) {
        if (point.offset >= editEnd)
            moved.push_back({point.offset + change.delta(), point.reach + change.delta()});
    };
    // The points after an edit the scan has not read again yet hold for the
    // text as it was before that edit: they may not be met again past it.
    if (m_complete)
        std::for_each(touched, m_points.cend(), move);
    std::for_each(m_pending.cbegin(), m_pending.cend(), move);
    m_points.erase(touched, m_points.cend());
    m_pending = std::move(moved);
    m_complete = false;
}

void SyntaxStartPoints::scanned(std::vector<Point> found)
{
    m_points.insert(m_points.end(), found.begin(), found.end());
    m_pending.clear();
    m_complete = true;
}
