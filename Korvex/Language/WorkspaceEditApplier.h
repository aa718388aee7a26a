#pragma once

#include "LSPTypes.h"

// Where protocol positions meet document text: a position as an offset, a list of
// edits applied to one text, and the word at an offset. Stateless; any thread.
namespace WorkspaceEditApplier {

// The offset of a line and UTF-16 character; none for a line outside the text
// or a negative character. A character past its line's end stands for that end
// (before the line's LF or CR LF); the text's end is valid.
std::optional<qsizetype> offset(const LSPPosition& position, QStringView text);

// The text with every edit applied, each resolved against the unedited text; none
// (and nothing applied) when an edit cannot be placed, ends before it starts,
// overlaps another edit, or would split a character. Insertions at one position
// end up in list order.
std::optional<QString> apply(const QList<LSPTextEdit>& edits, const QString& text);

// The same edits as ranges of `text` with their new texts, ascending and not
// overlapping (insertions at one place in list order), ready to be applied in
// one step by a storage; none under the rules of apply().
struct ResolvedEdit {
    Platform::TextRange range;
    QString newText;
};
std::optional<QList<ResolvedEdit>> resolve(const QList<LSPTextEdit>& edits, const QString& text);

// The identifier (letters, marks, digits, "_") around an offset; a caret just
// after a word takes that word; empty at the anchor when there is none.
Platform::TextRange wordRange(qint64 offset, QStringView text);

} // namespace WorkspaceEditApplier
