#pragma once

#include "ColorRun.h"
#include "IcuRegex.h"
#include "ThemeColors.h"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

// The regular-expression colouring layer: an ordered rule table per language
// key (the lower-cased file extension) and the later uses of names the text
// declares. Works for every language with a table and needs no grammar.
class SyntaxHighlighter {
public:
    SyntaxHighlighter() = delete;

    // The colours of one pass. Whoever writes them into a view first removes the
    // colours it painted over `range`, then paints `runs` in order.
    struct Pass {
        Platform::TextRange range;
        ColorRuns runs;
    };

    // Colours `range` of `text` (the whole text when none). Nothing to paint
    // (empty text, a range outside the text) gives no pass.
    static std::optional<Pass> highlight(const QString& text, const QString& language, const ThemeColors& colors,
                                         std::optional<Platform::TextRange> range = std::nullopt);

    struct Rule {
        IcuRegex regex;
        QString token;
        int group = 0;
    };

    // The rule table of a language key, built once per key and kept for the
    // process; thread-safe. Unknown keys (and keys not in lower case) have none.
    static const std::vector<Rule>& rules(const QString& language);

    // Declared name → token, from the declaration patterns of the key.
    static QHash<QString, QString> semanticSymbols(const QString& text, const QString& language);

    // Texts above this many UTF-16 units get no declared-name colours.
    static constexpr qsizetype semanticLimit = 400'000;

private:
    static std::vector<Rule> buildRules(const QString& language);
    static std::vector<Rule> cLike(const QStringList& keywords, const QStringList& control, const QString& lineComment,
                                   bool blockComment, bool preprocessor, bool decorator);
    static void applySemanticSymbols(const QString& text, Platform::TextRange fullRange, const QString& language,
                                     const ThemeColors& colors, const QColor& defaultColor, ColorRuns& runs);
};
