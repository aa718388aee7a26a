#pragma once

#include "TextReplacements.h"

#include <QList>
#include <QString>
#include <QStringList>

// Footnotes: "[^id]" references and "[^id]: text" definition lines. The parser
// does not know them, so definitions are taken out before parsing, references
// become tokens, and the tokens become numbered links afterwards.
class FootnoteProcessor {
public:
    struct Note {
        QString identifier; // as written between "[^" and "]"
        int number = 0;     // definition order, from 1
        QString text;       // the rest of the definition line, trimmed
        friend bool operator==(const Note&, const Note&) = default;
    };

    // Where a piece of a note's text stands in the document.
    struct SourceRun {
        qsizetype start = 0;  // in the note's text
        qsizetype length = 0;
        qsizetype sourceOffset = 0;
    };

    struct Extraction {
        QString markdown;
        QList<Note> notes;
        // What made `markdown`: the definitions taken out of the text, then
        // the references replaced in what was left.
        QList<TextReplacement> removals;
        QList<TextReplacement> references;
    };

    // Definitions are found on every line, fenced code included; each leaves an
    // empty line. A reference whose identifier has a definition becomes
    // "KORVEXFNREF" + number + "TOKEN" of the first such note; others stay.
    static Extraction extract(const QString& text);

    // Tokens become superscript links and a numbered section of every note is
    // appended. Both carry the note's identifier in data-footnote so the
    // editable page can write the references and definitions back.
    // Only tokens that stand in text become references. For the editable page,
    // `definitions` holds each note's definition as written (empty where it
    // could not be placed), carried as base64 of UTF-8 in the item's
    // data-kx-source, and the references are not editable in place.
    // The pieces of a note's text in `textRuns` stand in
    // <span data-kx-at="OFFSET">, OFFSET their document offset: the editable
    // page edits them as source (MarkdownSourceSpans).
    static QString inject(const QList<Note>& notes, const QString& html, const QStringList& definitions = {},
                          const QList<QList<SourceRun>>& textRuns = {});
    // Each token inside a tag becomes the reference as written ("[^id]"),
    // escaped for its attribute; runs right after formatting.
    static QString restoreInTags(const QList<Note>& notes, const QString& html);

    FootnoteProcessor() = delete;
};
