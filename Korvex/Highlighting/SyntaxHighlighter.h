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
        // The names the text declares, when the pass read the whole text for
        // them: what a later pass over a piece colours them with.
        QHash<QString, QString> declaredNames;
    };

    // Colours `range` of `text` (the whole text when none). Nothing to paint
    // (empty text, a range outside the text) gives no pass.
    static std::optional<Pass> highlight(const QString& text, const QString& language, const ThemeColors& colors,
                                         std::optional<Platform::TextRange> range = std::nullopt);
    // The same pass over the range `piece` holds of a text of `textLength`
    // units, where `piece` starts at `pieceStart`: what highlight() gives for
    // that range of the whole text, read from the piece alone, so that a long
    // text is never copied whole to colour what is shown of it. The declared
    // names are read from the whole text alone; for a piece, `declaredNames`
    // (what an earlier whole pass found) stands in for them.
    static std::optional<Pass> highlightPiece(const QString& piece, qsizetype pieceStart, qsizetype textLength,
                                              const QString& language, const ThemeColors& colors,
                                              const QHash<QString, QString>* declaredNames = nullptr);

    // One form a rule's match may take that can hold ',', '{' or '}': what
    // the start points of a long text's pieces are found from (SyntaxStartPoints).
    struct Span {
        enum Kind {
            Quoted,    // `open`, then units or backslash escapes, then `open` again
            QuotedKey, // the same, followed by white space and a colon
            Delimited, // `open`, then anything, then the first `close`
            ToLineEnd, // `open`, then up to the end of its line
        };
        Kind kind = Quoted;
        QString open;
        QString close;
    };

    struct Rule {
        IcuRegex regex;
        QString token;
        int group = 0;
        // The forms of a match that can hold ',', '{' or '}', in the order the
        // pattern's alternatives are tried; none when no match holds them.
        std::vector<Span> spans;
        // Matches may hold them in a form no span describes: the table's texts
        // have no start points, and their pieces start where they are asked to.
        bool unbounded = false;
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
    // `names` none: no declared-name colours; empty: read them from `text`.
    static std::optional<Pass> pass(const QString& text, Platform::TextRange range,
                                    std::optional<QHash<QString, QString>> names, const QString& language,
                                    const ThemeColors& colors);
    static void applySemanticSymbols(const QString& text, Platform::TextRange fullRange,
                                     const QHash<QString, QString>& names, const ThemeColors& colors,
                                     const QColor& defaultColor, ColorRuns& runs);
};
