#pragma once

#include "FindOptions.h"
#include "Utf8Bytes.h"

#include <QStringView>

#include <optional>
#include <string>
#include <vector>

// The lines of a UTF-8 file that may hold a match of a query, found in the bytes
// without decoding them: a necessary condition, never a sufficient one, so the
// search engine still decides on each line it names. A line is named when it
// holds one of the literals every match contains (compared caselessly in ASCII
// when the search is caseless), or a character that the engine's folding could
// turn into such a literal's characters (the Kelvin sign for "k", "ß" for "ss");
// when no literal can be promised in ASCII terms, every line with a non-ASCII
// character is named.
//
// Immutable once made; shared by the threads of one search.
class LineCandidates {
public:
    // None when the query promises nothing usable: every line may match.
    static std::optional<LineCandidates> make(QStringView query, const FindOptions& options);

    // The search engine, run on one line alone (with a "\n" before it unless it
    // is the first), finds exactly that line's matches in the whole text.
    bool lineLocal() const { return m_lineLocal; }

    // The byte offsets where the named lines of valid UTF-8 start, ascending;
    // `ascii` says the bytes hold no byte of 0x80 or above.
    void find(const char* data, qsizetype size, bool ascii, std::vector<qsizetype>& lineStarts) const;

private:
    struct Literal {
        std::string bytes;  // UTF-8; lower case when caseless
        qsizetype anchor = 0;  // the byte scanned for: the rarest in source text
        qsizetype partner = -1;  // a second byte tested with it, the next rarest; none in one-byte literals
    };
    enum class Alert { none, foldsToASCII, anyNonASCII };

    LineCandidates() = default;
    qsizetype nextLiteral(const Literal& literal, const char* data, qsizetype from, qsizetype size) const;
    bool isAlert(char32_t c) const;

    std::vector<Literal> m_literals;
    bool m_caseless = false;
    bool m_lineLocal = false;
    Alert m_alert = Alert::none;
    const std::vector<char32_t>* m_alertSet = nullptr;  // sorted, for foldsToASCII
    Utf8Bytes::HighByteSet m_alertLeads;  // the first bytes of m_alertSet's characters
};
