#include "GlobMatcher.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace {

// Wildcards, outside the code point range.
constexpr char32_t kStar = 0x110000;        // "*": anything but "/"
constexpr char32_t kDoubleStar = 0x110001;  // "**": anything but a line break
constexpr char32_t kQuestion = 0x110002;    // "?": one code point but "/"

bool isGlobSpecial(QChar c)
{
    static const QString specials = QStringLiteral("/.^$+(){}[]|\\");
    return specials.contains(c);
}

// The code point at `i` and how many units it takes (a lone surrogate stands for itself).
char32_t codePointAt(QStringView text, qsizetype i, qsizetype* length)
{
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
        *length = 2;
        return QChar::surrogateToUcs4(c, text[i + 1]);
    }
    *length = 1;
    return c.unicode();
}

// Where a match may end: the path's end, before a "/", or before a line break
// that ends the path (a regular expression's "$" takes that place too).
bool endsComponentRun(QStringView path, qsizetype at)
{
    return at == path.size() || path[at] == u'/' || (at + 1 == path.size() && path[at] == u'\n');
}

bool startsComponent(QStringView path, qsizetype at)
{
    return at == 0 || path[at - 1] == u'/';
}

} // namespace

QString GlobMatcher::expression(QStringView trimmedGlob)
{
    const bool anchored = trimmedGlob.contains(u'/');
    QStringView body = trimmedGlob;
    if (body.startsWith(u'/'))
        body = body.mid(1);
    QString out = anchored ? QStringLiteral("^") : QStringLiteral("(^|/)");
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        if (c == u'*') {
            if (i + 1 < body.size() && body[i + 1] == u'*') {
                out += QStringLiteral(".*");
                ++i;
            } else {
                out += QStringLiteral("[^/]*");
            }
        } else if (c == u'?') {
            out += QStringLiteral("[^/]");
        } else {
            if (isGlobSpecial(c))
                out += u'\\';
            out += c;
        }
    }
    return out + QStringLiteral("($|/)");
}

std::optional<GlobMatcher> GlobMatcher::make(QStringView glob)
{
    const QStringView trimmed = glob.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Every character but the wildcards is escaped in the expression, so only
    // text that is not valid UTF-16 keeps it from compiling.
    if (!trimmed.isValidUtf16())
        return std::nullopt;
    GlobMatcher matcher;
    matcher.matchAnyComponent = !trimmed.contains(u'/');
    matcher.pattern = (trimmed.startsWith(u'/') ? trimmed.mid(1) : trimmed).toString();
    const QStringView body = matcher.pattern;
    QString literal;
    const auto endLiteral = [&] {
        if (literal.size() > matcher.m_longestLiteral.size())
            matcher.m_longestLiteral = literal;
        literal.clear();
    };
    for (qsizetype i = 0; i < body.size();) {
        if (body[i] == u'*') {
            const bool twice = i + 1 < body.size() && body[i + 1] == u'*';
            matcher.m_tokens.push_back(twice ? kDoubleStar : kStar);
            i += twice ? 2 : 1;
            endLiteral();
        } else if (body[i] == u'?') {
            matcher.m_tokens.push_back(kQuestion);
            ++i;
            endLiteral();
        } else {
            qsizetype length = 1;
            matcher.m_tokens.push_back(codePointAt(body, i, &length));
            literal += body.mid(i, length);
            i += length;
        }
    }
    endLiteral();
    matcher.m_literalOnly = matcher.m_longestLiteral.size() == body.size();
    return matcher;
}

std::vector<GlobMatcher> GlobMatcher::list(QStringView typed)
{
    std::vector<GlobMatcher> out;
    static const QRegularExpression separators(QStringLiteral("[, \\t\\n]"));
    for (const QString& piece : typed.toString().split(separators, Qt::SkipEmptyParts)) {
        if (auto matcher = make(piece))
            out.push_back(std::move(*matcher));
    }
    return out;
}

bool GlobMatcher::matches(QStringView path) const
{
    const bool anchored = !matchAnyComponent;
    if (m_literalOnly) {
        const qsizetype length = m_longestLiteral.size();
        if (anchored)
            return path.startsWith(m_longestLiteral) && endsComponentRun(path, length);
        for (qsizetype at = path.indexOf(m_longestLiteral); at >= 0; at = path.indexOf(m_longestLiteral, at + 1)) {
            if (startsComponent(path, at) && endsComponentRun(path, at + length))
                return true;
        }
        return false;
    }
    if (!m_longestLiteral.isEmpty() && !path.contains(m_longestLiteral))
        return false;

    // The glob as a small automaton: state j means the first j tokens are
    // matched; a star state may also stay, and lets the next state start at once.
    // Most globs are short enough for the states to live on the stack.
    const std::size_t count = m_tokens.size();
    std::array<char, 2 * 128> small{};
    std::vector<char> large;
    char* now = small.data();
    if (count + 1 > 128) {
        large.assign(2 * (count + 1), 0);
        now = large.data();
    }
    char* next = now + count + 1;
    const auto isStar = [](char32_t token) { return token == kStar || token == kDoubleStar; };
    bool alive = false;
    for (qsizetype at = 0;;) {
        if (at == 0 || (!anchored && startsComponent(path, at))) {
            now[0] = 1;
            alive = true;
        }
        if (!alive) {
            if (anchored)
                return false;
            // Nothing under way: the next try starts after the next "/".
            at = path.indexOf(u'/', at);
            if (at < 0)
                return false;
            ++at;
            continue;
        }
        for (std::size_t j = 0; j < count; ++j) {
            if (now[j] && isStar(m_tokens[j]))
                now[j + 1] = 1;
        }
        if (now[count] && endsComponentRun(path, at))
            return true;
        if (at == path.size())
            return false;
        qsizetype length = 1;
        const char32_t c = codePointAt(path, at, &length);
        std::fill(next, next + count + 1, 0);
        alive = false;
        for (std::size_t j = 0; j < count; ++j) {
            if (!now[j])
                continue;
            const char32_t token = m_tokens[j];
            if (isStar(token)) {
                if (token == kStar ? c != U'/' : c != U'\n') {
                    next[j] = 1;
                    alive = true;
                }
            } else if (token == kQuestion ? c != U'/' : token == c) {
                next[j + 1] = 1;
                alive = true;
            }
        }
        std::swap(now, next);
        at += length;
    }
}

bool passesGlobs(QStringView relativePath, const std::vector<GlobMatcher>& include,
                 const std::vector<GlobMatcher>& exclude)
{
    const auto matches = [&](const GlobMatcher& m) { return m.matches(relativePath); };
    if (!include.empty() && std::none_of(include.begin(), include.end(), matches))
        return false;
    return std::none_of(exclude.begin(), exclude.end(), matches);
}
