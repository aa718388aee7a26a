#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

// One include or exclude glob, or one ".gitignore" line, over root-relative paths
// ("/" between components, no leading "/"). "*" and "?" stay within a component,
// "**" crosses components (but not a line break), everything else is literal
// (brackets too); globs are case-sensitive. A glob with a "/" is anchored at the
// path's start, one without matches at any depth; either way it matches a whole
// run of components, so a glob that matches a folder matches everything inside.
// expression() spells that meaning as a regular expression searched anywhere in
// the path; matches() decides the same without running one, since a walk asks
// every rule about every path.
struct GlobMatcher {
    QString pattern;  // as written, trimmed, without a leading "/"
    bool matchAnyComponent = false;

    // None for a glob that is empty after trimming or whose expression would not
    // compile (text that is not valid UTF-16).
    static std::optional<GlobMatcher> make(QStringView glob);
    // The globs of a typed list, split at commas, spaces, tabs and line breaks;
    // empty and invalid ones are left out.
    static std::vector<GlobMatcher> list(QStringView typed);
    // The expression text a glob stands for ("^..." or "(^|/)..." ending "($|/)").
    static QString expression(QStringView trimmedGlob);

    bool matches(QStringView path) const;

private:
    // The glob as code points, with one code for each wildcard.
    std::vector<char32_t> m_tokens;
    QString m_longestLiteral;  // a run every match holds
    bool m_literalOnly = false;
};

// True when no include list is given or one include glob matches, and no exclude
// glob matches.
bool passesGlobs(QStringView relativePath, const std::vector<GlobMatcher>& include,
                 const std::vector<GlobMatcher>& exclude);
