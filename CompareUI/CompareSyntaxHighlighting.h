#pragma once

#include <CompareCore/Ranges.h>

#include <QString>

#include <vector>

// One coloured stretch of a side's display text; `token` is looked up in
// CompareTheme::syntax.
struct CompareSyntaxToken {
    UnitRange range;  // UTF-16, in the text given to compareTokens
    QString token;

    friend bool operator==(const CompareSyntaxToken&, const CompareSyntaxToken&) = default;
};

// Syntax tokens for the text one pane shows (its aligned display text, filler
// rows included). `language` is the side's lower-case file extension;
// `sessionID` is "compare-left" or "compare-right", so that an implementation
// may keep incremental state per side. An empty list means no colouring.
class CompareSyntaxHighlighting {
public:
    virtual ~CompareSyntaxHighlighting() = default;
    virtual std::vector<CompareSyntaxToken> compareTokens(const QString& text, const QString& language,
                                                          const QString& sessionID) = 0;
    // Drops the state kept for a session; by default there is none.
    virtual void releaseCompareSyntaxSession(const QString& sessionID) { Q_UNUSED(sessionID); }
};
