#pragma once

#include "TextReplacements.h"

#include <QList>

// Takes offsets in a text that applyTextReplacements made back to the text it
// was made from, so that what the parser reports about the stages' output can
// be told in the document's own offsets.
class SourceOffsetMap {
public:
    // Which side of replaced text an offset inside it or at its edge goes to:
    // a block that starts there starts before the replaced text, one that ends
    // there ends after it.
    enum class Edge { start, end };

    SourceOffsetMap() = default; // the identity
    // The replacements as given to applyTextReplacements: ascending, not overlapping.
    explicit SourceOffsetMap(const QList<TextReplacement>& replacements);

    qsizetype source(qsizetype offset, Edge edge) const;

private:
    struct Piece {
        qsizetype madeStart = 0;
        qsizetype madeEnd = 0;
        qsizetype sourceStart = 0;
        qsizetype sourceEnd = 0;
    };
    QList<Piece> m_pieces;
};
