#pragma once

#include "FindOptions.h"
#include "FindOutcome.h"
#include "SearchResultRow.h"

#include <Platform/Text/Storage/TextSnapshot.h>

#include <QString>
#include <QStringView>

#include <functional>
#include <limits>
#include <optional>
#include <vector>

// The one place where a query is found in a text and its matches replaced. No
// state: every operation is a function of its arguments, callable on any thread,
// several at once. Offsets are UTF-16 units of the given text.
//
// The text comes in as a view, so a caller may hand in a document's text or an
// immutable snapshot of it without a copy.
class SearchEngine {
public:
    SearchEngine() = delete;

    static constexpr qsizetype noLimit = std::numeric_limits<qsizetype>::max();

    // Literal queries match canonically equivalent text, caselessly under full
    // case folding unless caseSensitive (a match may be longer or shorter than
    // the query); regular expressions follow ICU. An empty query, an empty text or
    // an empty search range find nothing. isCancelled is asked on this thread
    // while the search runs; when it answers true the outcome is cancelled. An
    // expression that runs away is stopped with an error that says so.
    static FindOutcome find(QStringView text, QStringView query, const FindOptions& options, qsizetype limit,
                            const std::function<bool()>& isCancelled = {});
    // The same search over a snapshot, for a background reader: the snapshot is
    // read a window at a time (literal) or through a UText (regular
    // expression), never copied whole.
    static FindOutcome find(const Platform::TextSnapshot& text, QStringView query, const FindOptions& options,
                            qsizetype limit, const std::function<bool()>& isCancelled = {});

    struct Replacement {
        Platform::TextRange range;
        QString text;
    };
    struct ReplacementList {
        std::vector<Replacement> items;  // ascending, not overlapping
        // An invalid or runaway expression, or too many matches; items is then empty.
        std::optional<QString> error;
        bool cancelled = false;          // stopped by the test; items is then empty
    };
    // What replaceAll would put where, match by match, so that an editor can
    // apply the edits in place (moving positions follow them) instead of
    // swapping the whole text.
    static ReplacementList replacements(QStringView text, QStringView query, const FindOptions& options,
                                        QStringView replacementTemplate, bool preserveCase, qsizetype limit,
                                        const std::function<bool()>& isCancelled = {});

    struct ReplaceAllResult {
        std::optional<QString> text;  // none for an empty query, an error or too many matches
        qsizetype count = 0;
        std::optional<QString> error;
        bool cancelled = false;  // stopped by the test: no text, nothing replaced
    };
    // Replaces every match at once, or nothing: above `limit` matches the result is
    // the translated over-limit message. Regular expressions expand "$0".."$9"
    // (and longer group numbers that exist) and "\" escapes in the template; a
    // literal query takes the template as written. A cancelled or runaway call
    // replaces nothing.
    static ReplaceAllResult replaceAll(QStringView text, QStringView query, const FindOptions& options,
                                       QStringView replacementTemplate, bool preserveCase, qsizetype limit,
                                       const std::function<bool()>& isCancelled = {});

    // The replacement with the letter case of the matched text: all upper (also
    // for caseless letters such as Han), all lower, or capitalized; otherwise as is.
    static QString applyingCase(const QString& replacement, QStringView matched);

    // List rows for the first `limit` ranges; ranges outside the text give none.
    static std::vector<SearchResultRow> rows(const FindOutcome& outcome, QStringView text, qsizetype limit);
    // The same from a snapshot, reading only the lines that hold matches.
    static std::vector<SearchResultRow> rows(const FindOutcome& outcome, const Platform::TextSnapshot& text,
                                             qsizetype limit);

    // True when neither the unit before the range nor the one at its end is a word
    // unit ("_" or a letter, mark or number that is not a surrogate).
    static bool isWholeWord(Platform::TextRange range, QStringView text);

    // The over-limit message of replaceAll, translated and filled in.
    static QString overLimitMessage(qsizetype limit);
};
