#pragma once

#include <CompareUI/CompareSyntaxHighlighting.h>

// Colours the compare panes with the editor's own highlighter, one session per side.
class EditorCompareSyntaxProvider final : public CompareSyntaxHighlighting {
public:
    static constexpr qsizetype tokenLimit = 200'000;

    std::vector<CompareSyntaxToken> compareTokens(const QString& text, const QString& language,
                                                  const QString& sessionID) override;
    void releaseCompareSyntaxSession(const QString& sessionID) override;
};
