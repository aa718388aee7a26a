#pragma once

#include "LSPTypes.h"

#include <Platform/Text/Storage/TextRope.h>

// The text an answer is decoded against. Given as a string, its line starts are
// computed once for all the ranges of that answer; given as a rope, each line
// start is looked up in the rope's own line index, so an answer of a few ranges
// costs a few lookups however large the document is.
class LSPDecodingText {
public:
    explicit LSPDecodingText(QStringView text) : m_text(text) {}
    explicit LSPDecodingText(const Platform::TextRope& text) : m_rope(&text) {}

    // Only for a text given as a string.
    QStringView text() const { return m_text; }

    // A protocol range placed in the text: lines must exist, characters are
    // bounded by their line (one past its end stands for the end, before its
    // CR LF or LF), the end is kept at or after the start; never inverted.
    std::optional<Platform::TextRange> range(const QJsonValue& value) const;
    // The offset of a protocol position: none for a line outside the text or a
    // negative character; a character past its line's end stands for that end.
    std::optional<qsizetype> offset(const LSPPosition& position) const;
    // A location in `url`: placed in the text only when `url` is the document's.
    LSPLocation location(const QUrl& url, const QJsonValue& span, const QUrl& documentURL) const;

private:
    qint64 length() const;
    qint64 lineCount() const;
    qint64 lineStart(qint64 line) const;
    // Where the line's text ends: before its line break, a CR LF counted whole.
    qint64 lineEnd(qint64 line) const;
    // The offset of a position on an existing line, its character bounded by the line.
    qint64 place(const LSPPosition& position) const;
    const QList<qsizetype>& stringLineStarts() const;

    QStringView m_text;
    const Platform::TextRope* m_rope = nullptr;
    mutable std::optional<QList<qsizetype>> m_lineStarts;
};
