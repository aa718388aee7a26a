#include "GlobMatcher.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

bool isGlobSpecial(QChar c)
{
    static const QString specials = QStringLiteral("/.^$+(){}[]|\\");
    return specials.contains(c);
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
    GlobMatcher matcher;
    matcher.matchAnyComponent = !trimmed.contains(u'/');
    matcher.pattern = (trimmed.startsWith(u'/') ? trimmed.mid(1) : trimmed).toString();
    matcher.regex = QRegularExpression(expression(trimmed));
    if (!matcher.regex.isValid())
        return std::nullopt;
    matcher.regex.optimize();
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

bool passesGlobs(const QString& relativePath, const std::vector<GlobMatcher>& include,
                 const std::vector<GlobMatcher>& exclude)
{
    const auto matches = [&](const GlobMatcher& m) { return m.matches(relativePath); };
    if (!include.empty() && std::none_of(include.begin(), include.end(), matches))
        return false;
    return std::none_of(exclude.begin(), exclude.end(), matches);
}
