#pragma once

#include "ColorRun.h"
#include "ThemeColors.h"
#include "TreeSitterToken.h"
#include "TreeSitterTokenList.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <tree_sitter/api.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

// The tree-sitter colouring layer and what else the syntax trees answer: the
// language of a file extension, tokens (with code embedded in HTML and
// Markdown), fold ranges, outline symbols and diagnostics for the self-tests.
//
// Parse sessions keep the last tree, text and tokens of up to two owners (an
// editor tab, a compare side): after an edit the text is parsed incrementally
// and only the nodes around the edit are queried again, the other tokens are
// kept; the answer is always what a fresh highlight of the text gives. A long
// C or C++ text is parsed region by region between top-level items instead
// (TopLevelRegions): an edit then parses and queries only the regions it
// touched, and a region the grammar cannot place stays an error of its own
// instead of turning the whole file into one. A long text parsed whole is
// queried in pieces between top-level nodes on several cores, which gives the
// list of one pass over it. Calls
// may come from any thread; calls with one session identifier may even
// overlap, because the query stages run on a copy of the session's tree taken
// under the session lock.
class TreeSitterHighlighter {
public:
    static TreeSitterHighlighter& shared();

    // ---- tokens
    // Tokens of `text` in the language of `extension` (lower-cased by callers):
    // locals first, then highlights in match order, then embedded code (a text
    // parsed region by region: region after region, each in that order). At most
    // `limit` tokens; every failure gives a shorter or empty list.
    // With `changed`: set to the part of the text (units of `text`) outside of
    // which the tokens are the session's previous call's, moved by the edit
    // between the two texts; the whole text when they were not spliced from it.
    std::vector<TreeSitterToken> highlight(const QString& text, const QString& extension,
                                           const std::optional<QString>& sessionID, qsizetype limit,
                                           Platform::TextRange* changed = nullptr);
    // The same tokens as pieces shared with the session, which keeps them for
    // the next call: after an edit of a text cut into regions, only the
    // re-queried regions' tokens are new, and a text parsed whole hands over
    // the session's own list instead of a copy.
    TreeSitterTokenList tokenList(const QString& text, const QString& extension, const std::optional<QString>& sessionID,
                                  qsizetype limit, Platform::TextRange* changed = nullptr);
    // Forgets a session (the outline's tree of it too); waits for a running
    // parse of any session.
    void clearSession(const QString& sessionID);

    // The capture-to-token rule: an ordered substring test on the capture's
    // joined name ("string.escape" → "escape", "constant.macro" → "function");
    // none drops the capture.
    static std::optional<QString> tokenName(const QString& captureName);
    // The token-to-colour rule; none when the chosen hex text is not a colour.
    static std::optional<QColor> color(const QString& token, const ThemeColors& colors);
    // The colours of `tokens` for a text of `textLength` units: tokens that meet
    // `window` with a positive length and end within the text, in order, each
    // over its whole range; tokens without a colour are left out.
    static ColorRuns colorRuns(const std::vector<TreeSitterToken>& tokens, qsizetype textLength,
                               Platform::TextRange window, const ThemeColors& colors);
    static ColorRuns colorRuns(const TreeSitterTokenList& tokens, qsizetype textLength, Platform::TextRange window,
                               const ThemeColors& colors);

    // ---- languages
    static std::optional<QString> languageID(const QString& extension);
    // The grammar of the extension's language: for a language the grammar
    // manifest lists, whatever the pack source gives (never a linked grammar);
    // otherwise the linked grammar, if any.
    static const TSLanguage* language(const QString& extension);
    static const QSet<QString>& supportedExtensions();
    bool supportsSymbols(const QString& extension) const;

    // Where grammars of manifest-listed languages come from. The default serves
    // the packs bundled with the application through the grammar loader.
    struct PackSource {
        std::function<bool(const QString& languageID)> lists;
        std::function<const TSLanguage*(const QString& languageID)> language;
        std::function<bool(const QString& languageID)> isInstalled;
    };
    static void setPackSource(PackSource source);
    static PackSource bundledPackSource();

    // ---- folds, outline symbols, diagnostics (each parses afresh)
    struct Symbol {
        QString name;
        Platform::TextRange range;
        QString kind;
        Platform::TextRange nameRange; // the name itself
        bool definition = false;       // false for a match that marks a use (a call, a reference)

        friend bool operator==(const Symbol&, const Symbol&) = default;
    };
    std::vector<Platform::TextRange> foldRanges(const QString& text, const QString& extension) const;
    // With `sessionID`: from the tree of that highlight session (edited to
    // `text` on a copy when the session's text differs) instead of a fresh
    // parse. A session parsed region by region whose text is `text` lends its
    // regions' trees instead: their symbols in order, each region queried once
    // and kept until an edit changes its text. (Where the grammar's error
    // recovery places a definition differently in the whole text than in its
    // region, the outline is the region's, as the colours are.)
    // Without a highlight session of that identifier, the outline keeps a tree
    // of its own under it (as many as there are sessions, the least recently
    // used dropped first), parsed again incrementally on the next call.
    std::vector<Symbol> symbols(const QString& text, const QString& extension,
                                const std::optional<QString>& sessionID = std::nullopt) const;
    int queryTokenCount(const QString& text, const QString& extension) const;
    std::optional<QString> highlightQueryError(const QString& extension) const;
    int localTokenCount(const QString& text, const QString& extension) const;
    QString parseDescription(const QString& text, const QString& extension) const;

    static constexpr int symbolLimit = 2'000;

    // ---- inner steps
    static std::optional<TSInputEdit> inputEdit(QStringView oldText, QStringView newText);
    static TSPoint point(qsizetype offset, QStringView text);
    std::vector<TreeSitterToken> injectionTokens(const QString& text, const QString& extension, qsizetype limit);

    // A fresh highlight's locals and highlights of a text that is not cut into
    // regions, each query one pass over the whole tree (a long text's are
    // otherwise queried in pieces, which must give the same list).
    static std::vector<TreeSitterToken> onePassTokensForTesting(const QString& text, const QString& extension,
                                                                qsizetype limit);

    QStringList sessionOrderForTesting() const;
    // Sessions holding a tree.
    qsizetype sessionCountForTesting() const;
    // Full and incremental parses made for sessions since the start.
    int sessionParseCountForTesting() const;
    // Calls whose tokens were spliced from the session's previous result.
    int reusedResultCountForTesting() const { return m_reusedResults.load(); }
    // Parses made to bring a copy of a session's tree to another text.
    int sessionTreeParseCountForTesting() const { return m_sessionTreeParses.load(); }
    // Whole texts parsed afresh for an outline, the outline's own trees parsed
    // again incrementally, and regions an outline queried.
    int outlineParseCountForTesting() const { return m_outlineParses.load(); }
    int outlineTreeParseCountForTesting() const { return m_outlineTreeParses.load(); }
    int outlineRegionQueryCountForTesting() const { return m_outlineRegionQueries.load(); }
    // Identifiers with an outline tree of their own.
    QStringList outlineTreeOrderForTesting() const;

private:
    struct Session;
    struct Region;
    struct Stages;
    struct Reuse;
    struct EarlierText;
    struct RegionSymbols;
    struct OutlineTree;
    TreeSitterHighlighter();
    ~TreeSitterHighlighter();
    void touchSessionLocked(const QString& sessionID);
    // A tree of `text` made from the session's (a copy, edited and parsed again
    // when the session's text differs), owned by the caller; null without a
    // session of that grammar.
    TSTree* sessionTree(const QString& sessionID, const QString& languageID, const TSLanguage* grammar,
                        const QString& text) const;
    // The outline of `text` from the regions of a session parsed region by
    // region whose text it is; none otherwise.
    std::optional<std::vector<Symbol>> regionSymbols(const QString& sessionID, const QString& languageID,
                                                     const TSLanguage* grammar, const QString& text) const;
    // A tree of `text` (owned by the caller) from the outline's own tree of that
    // identifier, made or brought to `text` first; null when a highlight
    // session of that identifier exists (its tree serves) or the parse fails.
    TSTree* outlineTree(const QString& sessionID, const TSLanguage* grammar, const QString& text) const;
    // With `within`, only the tokens of matches meeting that range. The forms
    // with `into` append to it, at most `limit` (`room`) tokens.
    static std::vector<TreeSitterToken> localTokens(QStringView text, const TSLanguage* language, const TSTree* tree,
                                                    const QString& languageID, qsizetype limit,
                                                    std::optional<Platform::TextRange> within = std::nullopt);
    static void localTokens(QStringView text, const TSLanguage* language, const TSTree* tree,
                            const QString& languageID, qsizetype limit, std::vector<TreeSitterToken>& into,
                            std::optional<Platform::TextRange> within = std::nullopt);
    static std::vector<TreeSitterToken> highlightTokens(QStringView text, const TSLanguage* language,
                                                        const TSTree* tree, const QString& languageID, qsizetype room,
                                                        std::optional<Platform::TextRange> within = std::nullopt);
    static void highlightTokens(QStringView text, const TSLanguage* language, const TSTree* tree,
                                const QString& languageID, qsizetype room, std::vector<TreeSitterToken>& into,
                                std::optional<Platform::TextRange> within = std::nullopt);
    // Every token of a parsed text; a long one is queried in pieces unless
    // `inPieces` is false.
    static Stages fullStages(QStringView text, const TSLanguage* language, const TSTree* tree, const QString& languageID,
                             qsizetype limit, bool inPieces = true);
    // The tokens of a text cut into top-level regions (TopLevelRegions), each
    // parsed on its own; a session keeps each region's tree and tokens, so an
    // edit parses again only the regions it touched, and queries again only
    // the nodes around the edit where a region kept its shape. Tokens come
    // region by region, each region's locals before its highlights. `earlier`:
    // the session's text the starts were found from and the edit from it, when
    // known (found again when the session moved on meanwhile).
    TreeSitterTokenList highlightRegions(const QString& text, const std::vector<qsizetype>& starts,
                                         const TSLanguage* grammar, const QString& languageID,
                                         const std::optional<QString>& sessionID, qsizetype limit,
                                         Platform::TextRange* changed, const EarlierText* earlier);
    // The starts of `text` when it is cut into regions; a session cut into
    // regions lends its starts and text, so that only the lines around the edit
    // since are read again, and `earlier` receives them.
    std::optional<std::vector<qsizetype>> regionStarts(const QString& text, const QString& languageID,
                                                       const std::optional<QString>& sessionID,
                                                       EarlierText& earlier) const;
    // The tokens of highlight() and tokenList(): a list of their own, or the
    // pieces of a text cut into regions.
    std::variant<std::vector<TreeSitterToken>, TreeSitterTokenList> collect(const QString& text, const QString& extension,
                                                                           const std::optional<QString>& sessionID,
                                                                           qsizetype limit, Platform::TextRange* changed);
    // `storage`: a list whose memory the new stages may use (its tokens are dropped).
    static std::optional<Stages> reusedStages(QStringView text, const TSLanguage* language, const TSTree* tree,
                                              const QString& languageID, qsizetype limit, const Stages& previous,
                                              const Reuse& reuse, Platform::TextRange& requeried,
                                              std::vector<TreeSitterToken> storage = {});

    mutable std::mutex m_sessionLock;
    QHash<QString, std::shared_ptr<Session>> m_sessions;
    QStringList m_sessionOrder;
    int m_sessionParses = 0;
    std::atomic<int> m_reusedResults = 0;
    mutable std::atomic<int> m_sessionTreeParses = 0;
    // The outline's own trees are a cache the const outline call fills.
    mutable QHash<QString, std::shared_ptr<OutlineTree>> m_outlineTrees;
    mutable QStringList m_outlineTreeOrder;
    mutable std::atomic<int> m_outlineParses = 0;
    mutable std::atomic<int> m_outlineTreeParses = 0;
    mutable std::atomic<int> m_outlineRegionQueries = 0;
    static constexpr int maxSessions = 2;
};
