#pragma once

#include <Platform/Text/Storage/TextRange.h>

#include <QString>

// One match prepared for a result list (SearchEngine::rows).
struct SearchResultRow {
    Platform::TextRange range;         // the match in the whole text
    qsizetype line = 0;                // 1-based line of the match's first unit
    qsizetype column = 0;              // 1-based, in UTF-16 units
    QString lineText;                  // that line without its line break
    Platform::TextRange matchRangeInLine;  // cut at the end of lineText

    friend bool operator==(const SearchResultRow&, const SearchResultRow&) = default;
};
