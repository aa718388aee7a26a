#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

// One include or exclude glob, or one ".gitignore" line, as an expression over
// root-relative paths ("/" between components, no leading "/"). "*" and "?" stay
// within a component, "**" crosses components, everything else is literal
// (brackets too); globs are case-sensitive. A glob with a "/" is anchored at the
// path's start, one without matches at any depth; either way it matches a whole
// run of components, so a glob that matches a folder matches everything inside.
struct GlobMatcher {
    QString pattern;           // as written, trimmed, without a leading "/"
    QRegularExpression regex;  // matches anywhere in the path text
    bool matchAnyComponent = false;

    // None for a glob that is empty after trimming or does not compile.
    static std::optional<GlobMatcher> make(QStringView glob);
    // The globs of a typed list, split at commas, spaces, tabs and line breaks;
    // empty and invalid ones are left out.
    static std::vector<GlobMatcher> list(QStringView typed);
    // The expression text a glob stands for ("^..." or "(^|/)..." ending "($|/)").
    static QString expression(QStringView trimmedGlob);

    bool matches(const QString& path) const { return regex.match(path).hasMatch(); }
};

// True when no include list is given or one include glob matches, and no exclude
// glob matches.
bool passesGlobs(const QString& relativePath, const std::vector<GlobMatcher>& include,
                 const std::vector<GlobMatcher>& exclude);
