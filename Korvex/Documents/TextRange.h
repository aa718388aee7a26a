#pragma once

#include <QtGlobal>

// A range of the document text in UTF-16 code units, as the editor keeps selections.
struct TextRange {
    qint64 location = 0;
    qint64 length = 0;

    friend bool operator==(const TextRange&, const TextRange&) = default;
};
