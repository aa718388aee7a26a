#include "CompiledRegex.h"

#include <Korvex/Appearance/Localization.h>

#include <Platform/Text/Storage/SnapshotUText.h>

#include <unicode/regex.h>
#include <unicode/utext.h>

#include <optional>

namespace {

// What is wrong, in words: the engine's own codes mean nothing to a reader.
QString reasonSource(UErrorCode status)
{
    switch (status) {
    case U_REGEX_MISMATCHED_PAREN:
        return QStringLiteral("括號不成對");
    case U_REGEX_MISSING_CLOSE_BRACKET:
        return QStringLiteral("字元集合缺少「]」");
    case U_REGEX_BAD_ESCAPE_SEQUENCE:
        return QStringLiteral("無法辨識的跳脫序列");
    case U_REGEX_BAD_INTERVAL:
    case U_REGEX_MAX_LT_MIN:
        return QStringLiteral("重複次數「{}」寫法錯誤");
    case U_REGEX_INVALID_RANGE:
        return QStringLiteral("字元範圍無效");
    case U_REGEX_INVALID_BACK_REF:
        return QStringLiteral("反向參照的群組不存在");
    case U_REGEX_LOOK_BEHIND_LIMIT:
        return QStringLiteral("向後查看的長度必須有上限");
    case U_REGEX_PROPERTY_SYNTAX:
        return QStringLiteral("Unicode 屬性寫法錯誤");
    case U_REGEX_NUMBER_TOO_BIG:
        return QStringLiteral("數字過大");
    default:
        return QStringLiteral("語法錯誤");
    }
}

QString describeFailure(UErrorCode status, const UParseError& where)
{
    const QString reason = Localization::string(reasonSource(status));
    if (where.offset < 0)
        return Localization::format(QStringLiteral("無效的正規表示式：%@"), {reason});
    return Localization::format(QStringLiteral("無效的正規表示式：%@（第 %d 個字元）"), {reason, where.offset + 1});
}

// How many find advances pass between two questions to the cancellation test.
constexpr unsigned kProgressInterval = 1u << 16;

} // namespace

QString CompiledRegex::escaped(QStringView text)
{
    static constexpr QStringView special = u"\\^$.|?*+()[]{}";
    QString pattern;
    pattern.reserve(text.size() * 2);
    for (const QChar c : text) {
        if (special.contains(c))
            pattern.append(u'\\');
        pattern.append(c);
    }
    return pattern;
}

QString CompiledRegex::requiredPrefix(QStringView pattern)
{
    if (pattern.contains(u'|') || pattern.contains(QStringView(u"(?")))
        return QString();
    static const QString special = QStringLiteral("\\^$.|?*+()[]{}");
    qsizetype run = 0;
    while (run < pattern.size() && !special.contains(pattern[run]))
        ++run;
    // A quantifier after the run may make its last character optional.
    if (run < pattern.size() && run > 0 && QStringView(u"?*{").contains(pattern[run]))
        --run;
    // A lone surrogate half cannot stand alone in the prefix.
    if (run > 0 && pattern[run - 1].isHighSurrogate())
        --run;
    return pattern.left(run).toString();
}

std::expected<CompiledRegex, QString> CompiledRegex::compile(QStringView pattern, bool caseSensitive, bool multiLine)
{
    uint32_t flags = 0;
    if (!caseSensitive)
        flags |= UREGEX_CASE_INSENSITIVE;
    if (multiLine)
        flags |= UREGEX_DOTALL | UREGEX_MULTILINE;
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    where.offset = -1;
    const icu::UnicodeString source(false, pattern.utf16(), int32_t(pattern.size()));
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(source, flags, where, status));
    if (U_FAILURE(status) || !compiled)
        return std::unexpected(describeFailure(status, where));
    CompiledRegex regex;
    if (std::unique_ptr<icu::RegexMatcher> probe{compiled->matcher(status)}; probe && U_SUCCESS(status))
        regex.m_groupCount = probe->groupCount();
    regex.m_pattern = std::move(compiled);
    return regex;
}


std::expected<CompiledRegex, QString> CompiledRegex::compileCached(QStringView pattern, bool caseSensitive,
                                                                   bool multiLine)
{
    struct Entry {
        QString pattern;
        bool caseSensitive = false;
        bool multiLine = false;
        std::expected<CompiledRegex, QString> result;
    };
    thread_local std::optional<Entry> last;
    if (!last || last->pattern != pattern || last->caseSensitive != caseSensitive || last->multiLine != multiLine)
        last = Entry{pattern.toString(), caseSensitive, multiLine, compile(pattern, caseSensitive, multiLine)};
    return last->result;
}

RegexMatches::RegexMatches(const CompiledRegex& regex, QStringView text, Platform::TextRange bounds,
                           std::function<bool()> isCancelled)
    : m_isCancelled(std::move(isCancelled))
{
    UErrorCode status = U_ZERO_ERROR;
    m_text = utext_openUChars(nullptr, text.utf16(), text.size(), &status);
    start(regex, bounds, status);
}

RegexMatches::RegexMatches(const CompiledRegex& regex, const Platform::TextSnapshot& text,
                           Platform::TextRange bounds, std::function<bool()> isCancelled)
    : m_isCancelled(std::move(isCancelled))
{
    UErrorCode status = U_ZERO_ERROR;
    m_text = Platform::openSnapshotUText(nullptr, text, &status);
    start(regex, bounds, status);
}

void RegexMatches::start(const CompiledRegex& regex, Platform::TextRange bounds, UErrorCode status)
{
    if (U_FAILURE(status))
        return;
    m_matcher.reset(regex.pattern().matcher(status));
    if (U_FAILURE(status) || !m_matcher) {
        m_matcher.reset();
        return;
    }
    m_matcher->reset(m_text);
    m_matcher->region(bounds.location, bounds.end(), status);
    // The bounds are the ends of the text: anchors match there, look-around stops.
    m_matcher->useAnchoringBounds(true);
    m_matcher->useTransparentBounds(false);
    // The match callback also guards against runaway expressions, so it is
    // installed even when nobody can cancel.
    m_matcher->setMatchCallback(&RegexMatches::matchCallback, this, status);
    m_matcher->setFindProgressCallback(&RegexMatches::findProgressCallback, this, status);
}

QString RegexMatches::runawayMessage()
{
    return Localization::string(QStringLiteral("正規表示式執行過久，已停止搜尋。"));
}

RegexMatches::~RegexMatches()
{
    m_matcher.reset();
    if (m_text)
        utext_close(m_text);
}

bool RegexMatches::askCancellation()
{
    if (!m_cancelled && m_isCancelled && m_isCancelled())
        m_cancelled = true;
    return m_cancelled;
}

bool RegexMatches::hasRunAway()
{
    // The matcher calls back every few thousand backtracking steps; an advance of
    // the start position since the last call means a new, cheap attempt.
    const auto now = std::chrono::steady_clock::now();
    if (m_progressCalls != m_progressCallsAtAttemptStart) {
        m_progressCallsAtAttemptStart = m_progressCalls;
        m_attemptStart = now;
        return false;
    }
    if (now - m_attemptStart >= runawayLimit)
        m_timedOut = true;
    return m_timedOut;
}

UBool U_CALLCONV RegexMatches::matchCallback(const void* context, int32_t)
{
    auto* self = static_cast<RegexMatches*>(const_cast<void*>(context));
    return !self->askCancellation() && !self->hasRunAway();
}

UBool U_CALLCONV RegexMatches::findProgressCallback(const void* context, int64_t)
{
    auto* self = static_cast<RegexMatches*>(const_cast<void*>(context));
    if (++self->m_progressCalls % kProgressInterval != 0 || !self->m_isCancelled)
        return true;
    return !self->askCancellation();
}

bool RegexMatches::next()
{
    if (!m_matcher || m_cancelled || m_timedOut)
        return false;
    m_attemptStart = std::chrono::steady_clock::now();
    m_progressCallsAtAttemptStart = m_progressCalls;
    UErrorCode status = U_ZERO_ERROR;
    const bool found = m_matcher->find(status);
    // A stop by the callback is a cancellation unless the time limit called it.
    if (status == U_REGEX_STOPPED_BY_CALLER && !m_timedOut)
        m_cancelled = true;
    return found && U_SUCCESS(status);
}

Platform::TextRange RegexMatches::group(int number) const
{
    UErrorCode status = U_ZERO_ERROR;
    const int64_t start = m_matcher->start64(number, status);
    const int64_t end = m_matcher->end64(number, status);
    if (U_FAILURE(status) || start < 0)
        return Platform::TextRange::none();
    return Platform::TextRange{qsizetype(start), qsizetype(end - start)};
}
