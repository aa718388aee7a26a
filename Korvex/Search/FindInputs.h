#pragma once

#include "FindOptions.h"

#include <QString>

// What the find bar holds when the editor asks: the two fields as typed and every
// option. The bar owns these values; the editor reads them at each operation.
struct FindInputs {
    QString query;
    QString replacement;
    bool caseSensitive = false;
    bool regex = false;
    bool highlightAll = false;
    bool wholeWord = false;
    bool inSelection = false;
    bool multiLine = false;
    bool preserveCase = false;
};

// The state the bar's count label and cancel button show; written only by the
// editor's find controller.
struct FindStatus {
    bool isSearching = false;
    std::optional<QString> searchError;
    bool truncated = false;
    qsizetype currentMatch = 0;  // 1-based; 0 when the selection is no match
    qsizetype totalMatches = 0;
    // A cancelled search shows its notice until the next change of the above.
    bool cancelledNotice = false;

    friend bool operator==(const FindStatus&, const FindStatus&) = default;
};
