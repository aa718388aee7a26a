#pragma once

#include <QString>

// How far an edit can change the colours of the regular-expression layer.
//
// The rule tables' only constructs that span lines (block comments, strings,
// fences) open and close on punctuation, and the only colours that depend on
// text far away are the names the text declares. An edit that removes and
// inserts only letters, digits, underscores, spaces and tabs on one line, does
// not join or split two punctuation characters, and leaves that line's
// declarations as they were, changes colours on its own line and the lines
// around it alone. Anything else (a quote, a slash, a line break, a renamed
// declaration) may recolour the rest of the text.
namespace SyntaxEditReach {

// `before` and `after` are the edited line as it was and as it is (same
// start); the edit replaced `removedLength` units at `offset` of `before` with
// `insertedLength` units. `language` is the rule table's key.
bool staysNearby(const QString& before, const QString& after, qsizetype offset, qsizetype removedLength,
                 qsizetype insertedLength, const QString& language);

} // namespace SyntaxEditReach
