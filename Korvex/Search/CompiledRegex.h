#pragma once

#include <Platform/Text/Storage/TextRange.h>
#include <Platform/Text/Storage/TextSnapshot.h>

#include <QString>
#include <QStringView>

#include <chrono>
#include <expected>
#include <functional>
#include <memory>

#include <unicode/utypes.h>

U_NAMESPACE_BEGIN
class RegexPattern;
class RegexMatcher;
U_NAMESPACE_END
struct UText;

// A user's regular expression compiled with ICU's semantics (Unicode \w \d \s \b,
// every Unicode line terminator, set operations in classes): case-insensitive
// unless caseSensitive; with multiLine "." matches line breaks and "^" "$" match
// at every line. Immutable and shareable between threads once compiled.
class CompiledRegex {
public:
    // The compiled expression, or the text that describes why it does not compile.
    static std::expected<CompiledRegex, QString> compile(QStringView pattern, bool caseSensitive, bool multiLine);
    // The same, remembering the last answer on this thread, for callers that run
    // one expression over many texts.
    static std::expected<CompiledRegex, QString> compileCached(QStringView pattern, bool caseSensitive, bool multiLine);

    // A pattern that matches `text` exactly, character for character: every
    // character with a meaning in a pattern outside a class gets a backslash.
    static QString escaped(QStringView text);

    int groupCount() const { return m_groupCount; }

    // Text that every match of a case-sensitive pattern begins with, when the
    // pattern says so plainly: its leading run of ordinary characters, in a
    // pattern without alternation or inline options. A text that does not hold it
    // has no match, so searches skip the expression there. Empty when unknown.
    static QString requiredPrefix(QStringView pattern);
    const icu::RegexPattern& pattern() const { return *m_pattern; }

private:
    std::shared_ptr<const icu::RegexPattern> m_pattern;
    int m_groupCount = 0;
};

// The matches of a compiled expression inside bounds of a text, which act as the
// ends of the text for anchors and look-around. Empty matches are reported too;
// callers skip them. The cancellation test is asked at regular intervals while
// the expression works, also when it finds nothing for a long time. An
// expression that spends more than runawayLimit trying to match at one position
// (catastrophic backtracking) is stopped, whether or not a test was given. One
// thread.
class RegexMatches {
public:
    static constexpr std::chrono::milliseconds runawayLimit{2000};

    RegexMatches(const CompiledRegex& regex, QStringView text, Platform::TextRange bounds,
                 std::function<bool()> isCancelled = {});
    // The same over a snapshot, read chunk by chunk without a contiguous copy.
    RegexMatches(const CompiledRegex& regex, const Platform::TextSnapshot& text, Platform::TextRange bounds,
                 std::function<bool()> isCancelled = {});
    ~RegexMatches();
    RegexMatches(const RegexMatches&) = delete;
    RegexMatches& operator=(const RegexMatches&) = delete;

    // Moves to the next match; false at the end or when the test stopped the work.
    bool next();
    bool stoppedByCancellation() const { return m_cancelled; }
    // The expression ran away and was stopped: runawayMessage() tells the user.
    bool stoppedByTimeLimit() const { return m_timedOut; }
    static QString runawayMessage();

    Platform::TextRange range() const { return group(0); }
    // A capture group of the current match; Platform::TextRange::none() when unset.
    Platform::TextRange group(int number) const;

private:
    void start(const CompiledRegex& regex, Platform::TextRange bounds, UErrorCode status);
    static UBool U_CALLCONV matchCallback(const void* context, int32_t steps);
    static UBool U_CALLCONV findProgressCallback(const void* context, int64_t position);
    bool askCancellation();
    bool hasRunAway();

    std::unique_ptr<icu::RegexMatcher> m_matcher;
    UText* m_text = nullptr;
    std::function<bool()> m_isCancelled;
    unsigned m_progressCalls = 0;
    bool m_cancelled = false;
    bool m_timedOut = false;
    // When the current position began to be tried, as far as the matcher's
    // callbacks can tell: reset by every find and every advance of the start.
    std::chrono::steady_clock::time_point m_attemptStart;
    unsigned m_progressCallsAtAttemptStart = 0;
};
