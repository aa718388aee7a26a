#pragma once

#include "LSPTypes.h"

// The text an answer is decoded against, with its line starts computed once for
// all the ranges of that answer.
class LSPDecodingText {
public:
    explicit LSPDecodingText(const QString& text) : m_text(text) {}

    const QString& text() const { return m_text; }
    const QList<qsizetype>& lineStarts() const;

    // A protocol range placed in the text: lines must exist, characters are not
    // bounded by their line, the start is clamped into the text and the end
    // between the start and the text's end; never inverted.
    std::optional<Platform::TextRange> range(const QJsonValue& value) const;
    // A location in `url`: placed in the text only when `url` is the document's.
    LSPLocation location(const QUrl& url, const QJsonValue& span, const QUrl& documentURL) const;

private:
    const QString& m_text;
    mutable std::optional<QList<qsizetype>> m_lineStarts;
};
