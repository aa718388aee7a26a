#pragma once

#include <QHash>
#include <QString>

// The tree-sitter query texts by language identifier, one table per use:
// highlights (tokens), folds (fold ranges), locals (local definitions and
// references) and tags (outline symbols). Read once from the resources'
// "queries" folder, with inherited texts placed in front of a language's own
// (C before C++ and Objective-C; the ECMAScript and JSX texts before
// JavaScript's, TypeScript's and TSX's). Immutable afterwards; safe from any
// thread. A language without a text for a table has no entry in it.
class TreeSitterQueries {
public:
    TreeSitterQueries() = delete;

    static const QHash<QString, QString>& highlights();
    static const QHash<QString, QString>& folds();
    static const QHash<QString, QString>& locals();
    static const QHash<QString, QString>& tags();
};
