#pragma once

#include <Korvex/Editor/PieceStartPoints.h>
#include <Korvex/Highlighting/SyntaxHighlighter.h>
#include <Korvex/Highlighting/TreeSitterTokenList.h>

#include <Platform/Foundation/Dispatch.h>
#include <Platform/Text/Storage/TextChange.h>
#include <Platform/Text/Storage/TextSnapshot.h>

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Document;
class EditorTextView;
class EditorViewController;

// Colouring of the text an editor shows, in two layers: the regular-expression
// layer (every language with a rule table) and the tree-sitter layer above it.
// Both run off the interface thread on a snapshot of the storage and come back
// only while the text is still the one they read. The first parse of a long text
// colours the visible piece first, from a parse of that piece alone, until the
// whole text's parse is back. Passes are scheduled when the
// editor's events say the text or the theme changed; scrolling a long text and
// other callers ask through schedule(). A long text's pieces start and end
// where no string or comment is open, found from the points PieceStartPoints
// keeps for the shown text. Closed tabs lose their parse session,
// and the window's closing stops all work. A child of its editor.
class EditorHighlightFeature : public QObject {
    Q_OBJECT
public:
    explicit EditorHighlightFeature(EditorViewController& editor);

    // Both layers again, after a short delay that gathers keystrokes (none for a
    // text not coloured yet).
    void schedule();
    // The regular-expression layer over the whole text now (over what is shown
    // of a long text).
    void applySyntaxHighlight();
    void requestTreeSitterHighlight();
    void applyTreeSitterTokens();
    void clearTreeSitterTokens();
    // Stops whatever is scheduled or running and forgets the tree-sitter colours.
    void cancel();
    // Stops whatever is scheduled or running; the colours stay.
    void stop();

    // Forgets the tree-sitter parse session of a closed tab (off the interface thread:
    // forgetting waits for a running parse).
    static void dropHighlightSession(const Document& document);
    static QString highlightSessionID(const Document& document);
    // Longer texts are never parsed by tree-sitter: a parse of them takes
    // seconds and gigabytes. They get no tree-sitter colours and no outline from one.
    static constexpr qsizetype treeSitterTextLimit = 1'500'000;
    // "HighlightingEnabled": only a stored false switches colouring off.
    static bool highlightingEnabled();
    // The tree-sitter layer's key: the file's extension (even empty), else the untitled name's.
    QString treeSitterLanguageKey() const;

    // The comments and strings of the tree-sitter layer within `window`, in
    // order, each clipped to it and none touching another.
    std::vector<Platform::TextRange> commentsAndStrings(Platform::TextRange window) const;
    // Every token of the tree-sitter layer, in order (a copy).
    std::vector<TreeSitterToken> treeSitterTokens() const { return m_treeSitterTokens.flattened(); }
    bool isTreeSitterParsing() const { return m_treeSitterParsing; }
    int syntaxPassesPaintedForTesting() const { return m_syntaxPassesPainted; }
    // Of those, the passes over the whole text.
    int wholeSyntaxPassesPaintedForTesting() const { return m_wholeSyntaxPassesPainted; }
    // Times the tree-sitter layer was painted whole.
    int wholeTreeSitterPaintsForTesting() const { return m_wholeTreeSitterPaints; }
    // Called right after a parse read the text it parses, before it runs.
    std::function<void()> treeSitterTextReadForTesting;

private:
    // Which text a background pass read: the storage and its revision.
    struct TextIdentity {
        const void* storage = nullptr;
        quint64 revision = 0;
        friend bool operator==(const TextIdentity&, const TextIdentity&) = default;
    };
    TextIdentity shownTextIdentity() const;
    EditorTextView* textView() const;
    const std::shared_ptr<Document>& document() const;
    // After an edit only the lines around it are coloured again when the edit
    // cannot reach further (SyntaxEditReach); any other edit, and every other
    // reason, colours the whole text.
    void textDidChange(const Platform::TextChange& change);
    bool editStaysNearby(const Platform::TextSnapshot& before, const Platform::TextSnapshot& after,
                         const Platform::TextChange& change) const;
    // The lines around `edited`, widened until no colour run of the layer
    // crosses their edges.
    Platform::TextRange nearbyPiece(Platform::TextRange edited) const;
    // The whole lines `edited` touches.
    Platform::TextRange nearbyLines(Platform::TextRange edited) const;
    void scheduleSyntaxPass();
    void startSyntaxPass();
    void paintSyntaxPass(const std::optional<SyntaxHighlighter::Pass>& pass, bool whole);
    void treeSitterResultArrived(TreeSitterTokenList tokens, qint64 generation, Platform::TextRange changed);
    // A result that came back after further edits: what it changed is left for
    // the next result to paint, when the edits since its text are all known.
    bool deferStaleResult(qint64 generation, Platform::TextRange changed);
    void firstPieceArrived(TreeSitterTokenList tokens, qint64 generation);
    // Over `changed` alone (the whole layer when none).
    void paintTreeSitterTokens(std::optional<Platform::TextRange> changed);

    EditorViewController& m_editor;
    Platform::Dispatch::WorkItemPtr m_highlightWorkItem;
    Platform::Dispatch::WorkItemPtr m_treeSitterWorkItem;
    TreeSitterTokenList m_treeSitterTokens;
    qint64 m_treeSitterGeneration = 0;
    qint64 m_syntaxGeneration = 0;
    bool m_treeSitterParsing = false;
    // Whether the tree-sitter layer holds the tokens of the parse session's last text,
    // except over `m_treeSitterUnpainted`.
    bool m_treeSitterPaintedSessionText = false;
    // Where the session's text moved on in a parse whose result came back after
    // another key and was not painted (in the shown text's offsets): the next
    // result paints it too, instead of the whole layer.
    std::optional<Platform::TextRange> m_treeSitterUnpainted;
    // The edits made since the running parse read its text, to carry its
    // result's region over to the shown text.
    std::vector<Platform::TextChange> m_editsSinceTreeSitterRead;
    int m_syntaxPassesPainted = 0;
    int m_wholeSyntaxPassesPainted = 0;
    int m_wholeTreeSitterPaints = 0;
    TextIdentity m_treeSitterText;
    bool m_grammarStatusObserved = false;
    // The text as the last announced edit left it, to read what the next edit removed.
    struct KnownText {
        const void* storage = nullptr;
        Platform::TextSnapshot snapshot;
    };
    std::optional<KnownText> m_knownText;
    // Set until a whole-text pass is painted; edits since then that stay nearby.
    bool m_wholePassNeeded = true;
    std::optional<Platform::TextRange> m_nearbyEdits;
    // What the last whole-text pass found declared, for passes over a piece.
    QHash<QString, QString> m_declaredNames;
    // Where the shown long text's pieces start.
    PieceStartPoints m_startPoints;
    // The storages last coloured by each layer: a new one is coloured without the typing delay.
    const void* m_colouredStorage = nullptr;
    const void* m_parsedStorage = nullptr;
};
