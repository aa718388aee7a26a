#include "EditorCompareSyntaxProvider.h"

#include <Korvex/Highlighting/TreeSitterHighlighter.h>

std::vector<CompareSyntaxToken> EditorCompareSyntaxProvider::compareTokens(const QString& text, const QString& language,
                                                                           const QString& sessionID)
{
    const std::vector<TreeSitterToken> found =
        TreeSitterHighlighter::shared().highlight(text, language, sessionID, tokenLimit);
    std::vector<CompareSyntaxToken> tokens;
    tokens.reserve(found.size());
    for (const TreeSitterToken& token : found)
        tokens.push_back({UnitRange{token.range.location, token.range.length}, token.token});
    return tokens;
}

void EditorCompareSyntaxProvider::releaseCompareSyntaxSession(const QString& sessionID)
{
    TreeSitterHighlighter::shared().clearSession(sessionID);
}
