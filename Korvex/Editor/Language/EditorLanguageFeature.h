#pragma once

#include <Korvex/Editor/InlineNotes.h>
#include "LanguageListPanelController.h"

#include <Korvex/Language/LSPTypes.h>
#include <Korvex/Language/PendingTextChange.h>

#include <Platform/Foundation/Dispatch.h>
#include <Platform/Text/Storage/MovingPosition.h>
#include <Platform/Text/Storage/TextSnapshot.h>

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CommandRegistry;
class CompletionPanelController;
class Document;
class EditorTextView;
class EditorViewController;
class GrammarStatusPanelController;
class HoverPanelController;
class LanguageServerClient;
namespace StatusLine {
struct Inputs;
}

// The language state of one editor: the language server of the shown file
// (started when the registry knows one that is installed), what it produced,
// the Markdown lint, the outline, the panels, and the debounced jobs. It
// follows the editor's events; the controller only creates it and asks it for
// its status segments.
//
// What it draws goes into the text views' overlay layers (diagnostic
// underlines, semantic colours) and the inline notes (hints, lenses): never
// into the text or its history. Server diagnostics are kept as moving ranges of
// the document's storage, so they follow the edits made after the server
// spoke; every range from an answer is clamped to the text before it is drawn
// or selected. A server that ends or fails leaves the editor working without
// it; the status line says so once, and that language is not started again in
// this session. Main thread only.
class EditorLanguageFeature : public QObject, public InlineNoteProvider {
    Q_OBJECT
public:
    // A window's editor and an extra pane's alike: a pane never shows its
    // window's document, and the server the feature starts serves its own, so
    // the pane draws its file's diagnostics and hints and tells its language
    // state in the window's status line while it has the focus.
    explicit EditorLanguageFeature(EditorViewController& editor);
    ~EditorLanguageFeature() override;

    // How clients are made; tests install their own. Returns none when no
    // server serves the file.
    using ClientFactory =
        std::function<std::shared_ptr<LanguageServerClient>(const QUrl& fileURL, const Platform::TextRope& text)>;
    static ClientFactory& clientFactory();
    // Languages whose server failed in this session (not started again).
    static QSet<QString>& failedLanguages();

    // ---- state
    EditorViewController& editor() const { return m_editor; }
    const std::shared_ptr<LanguageServerClient>& lspClient() const { return m_client; }
    bool isClientReady() const;
    std::optional<QUrl> lspDocumentURL;
    QList<LSPSemanticToken> lspTokens;
    QList<LSPDiagnostic> compilerDiagnostics;
    QList<LSPInlayHint> inlayHints;
    // The text the hints were placed in: another one shown (a tab switched to)
    // shows none of them, since each takes room in its line.
    std::weak_ptr<const Platform::TextStorage> inlayHintsText;
    QList<LSPCodeLens> codeLenses;
    // The last outline computed for the shown document.
    QList<LSPDocumentSymbol> outline;
    // Whether the server of the shown file stopped on its own.
    bool serverStopped() const { return m_serverStopped; }

    // The server's diagnostics at their current places in the text.
    QList<LSPDiagnostic> lspDiagnostics() const;
    // Server, then compiler diagnostics, then the Markdown lint of the text.
    QList<LSPDiagnostic> allDiagnostics() const;
    // How many allDiagnostics() holds, the Markdown lint as last painted.
    qsizetype diagnosticCount() const;

    // Gives a text view of this editor the language gestures: a Ctrl+click goes to
    // the definition, the pointer resting with Alt held asks for the hover.
    void attachGestures(EditorTextView& view);

    // ---- the steps the editor's events run
    void startLSPIfNeeded();
    void clearLSPAttributes();
    void applyLSPDiagnostics();
    void applyLSPTokens();
    void scheduleOutlineUpdate();
    void requestOutlineUpdate();
    void scheduleLSPHints();
    void requestLSPHints();
    void executeCodeLens(const LSPCodeLens& lens);
    // The server's colours for the text as it is now. With `changedSpan`, the
    // tokens outside it are those that came before, moved with the edits since:
    // only the span is painted again.
    void semanticTokensArrived(const QList<LSPSemanticToken>& tokens,
                               std::optional<Platform::TextRange> changedSpan = std::nullopt);
    void refreshSidebarDiagnostics();

    // Sends the text typed since the last send, if any; every request first does.
    // The server gets only the changed span when it takes incremental changes.
    void sendPendingText();

    // ---- commands
    void menuShowGrammarDownloads();
    void menuSearchFolderNames();
    void menuToggleInlayHints();
    void menuToggleCodeLens();
    static void registerCommands(CommandRegistry& registry);

    // ---- panels
    // Shows `entries` near `rect` (the text view's coordinates) in a new result
    // list that replaces the previous one; beeps for no entries or no view.
    void showLanguageList(const QString& title, QList<LanguageListEntry> entries, const QRectF& rect);
    LanguageListPanelController* languageListPanel() const { return m_listPanel.get(); }
    // A list built off the interface thread takes a ticket when it is asked for
    // and shows only while its ticket is the newest: asking for another list, or
    // showing one, makes the older rows stale.
    quint64 takeListTicket() { return ++m_listTicket; }
    bool isNewestListTicket(quint64 ticket) const { return ticket == m_listTicket; }
    HoverPanelController* hoverPanel() const { return m_hoverPanel.get(); }
    CompletionPanelController* completionPanel() const { return m_completionPanel.get(); }
    GrammarStatusPanelController* grammarStatusPanel() const { return m_grammarPanel.get(); }
    // The panels, created on first use and kept for the editor's life.
    HoverPanelController& ensureHoverPanel();
    CompletionPanelController& ensureCompletionPanel();

    // The sidebar's outline, when one is installed: every outline computed.
    std::function<void(const QList<LSPDocumentSymbol>&)> onOutline;
    // Whether that outline is on screen, when its owner knows: a pause in
    // typing asks for the outline only then (without it, whenever onOutline
    // is installed).
    std::function<bool()> isOutlineShown;
    // The sidebar's diagnostics list, when one is installed: the diagnostics changed.
    std::function<void()> onDiagnosticsChanged;
    // Reveals a folder in the file manager (tests replace it).
    static std::function<void(const QUrl& folder)>& revealFolder;

    // The language segments of the status line.
    void statusInputs(StatusLine::Inputs& inputs) const;

    // ---- InlineNoteProvider
    std::vector<InlineHint> inlineHints() const override;
    std::vector<InlineLens> inlineLenses() const override;
    void lensPressed(std::size_t index) override;

    bool autoCompletionPendingForTesting() const;
    // Edits wait for a pause in typing before they go to the server.
    bool textSendPendingForTesting() const;

private:
    struct ServerDiagnostic {
        LSPDiagnostic diagnostic;
        std::unique_ptr<Platform::MovingRange> range;
    };

    void textDidChange();
    void documentDidChange();
    // The notes of a switch just turned on go (the next edit, another document).
    void clearSwitchNotes();
    void attachView();
    void startClient(quint64 generation);
    void clientStateChanged(bool running);
    void diagnosticsArrived(const QList<LSPDiagnostic>& diagnostics);
    // Takes the server's colours of an older text off the comments and strings
    // the grammar found in `span` of the text as it is now, until the server
    // answers for it.
    void grammarDidRecolour(Platform::TextRange span);
    void applyOutline(QList<LSPDocumentSymbol> symbols, const std::shared_ptr<Document>& document,
                      const Platform::TextSnapshot& snapshot, const QString& extension);
    void outlineReady();
    // The outline after a pause in typing, for a sidebar that shows it.
    void updateShownOutline();
    // Paints the tokens meeting `span` over it, the rest of the layer kept.
    void applyLSPTokens(Platform::TextRange span);
    void hoverRequested(EditorTextView* view, qsizetype offset, QPointF point);
    void requestAutoCompletion();
    void hidePopups();
    void stopClient();
    void storageDidChange(const Platform::TextChange& change);
    // Sends the unsent span and, when given, the edit made after it far away,
    // which the storage already holds.
    void sendUnsent(std::optional<Platform::TextChange> distantEdit);
    // The text the server is kept in step with: the document's, never a fold's display.
    std::shared_ptr<Platform::TextStorage> syncedStorage() const;
    void rearm(Platform::Dispatch::WorkItemPtr& item, double seconds, void (EditorLanguageFeature::*job)());
    QString currentText() const;
    QString extension() const;

    EditorViewController& m_editor;
    QPointer<EditorTextView> m_attachedView;
    std::shared_ptr<LanguageServerClient> m_client;
    std::vector<ServerDiagnostic> m_serverDiagnostics;
    bool m_serverStopped = false;
    // The user turned the switch on here: the status line may say the server
    // cannot show it, until the next edit or document.
    bool m_noteInlayHints = false;
    bool m_noteCodeLens = false;
    qsizetype m_paintedLintCount = 0;
    std::optional<QUrl> m_stateURL;  // the file the state was last reset for
    quint64 m_clientGeneration = 0;
    quint64 m_tokensRevision = 0;
    // The views' token layers hold lspTokens, moved with the edits since they
    // were painted, and nothing else: an answer that changed them in one span
    // is painted in that span alone.
    bool m_tokensLayerExact = false;
    quint64 m_outlineGeneration = 0;
    qsizetype m_hoverOffset = -1;
    Platform::Dispatch::WorkItemPtr m_outlineWorkItem;
    Platform::Dispatch::WorkItemPtr m_hintsWorkItem;
    Platform::Dispatch::WorkItemPtr m_hoverWorkItem;
    Platform::Dispatch::WorkItemPtr m_completionWorkItem;
    Platform::Dispatch::WorkItemPtr m_reportWorkItem;
    Platform::Dispatch::WorkItemPtr m_syncWorkItem;  // the text the server has not been sent yet
    PendingTextChange m_unsentChange;
    QElapsedTimer m_sinceEdit;  // since the last edit held back in m_unsentChange
    QMetaObject::Connection m_storageConnection;
    std::unique_ptr<LanguageListPanelController> m_listPanel;
    quint64 m_listTicket = 0;
    std::unique_ptr<HoverPanelController> m_hoverPanel;
    std::unique_ptr<CompletionPanelController> m_completionPanel;
    std::unique_ptr<GrammarStatusPanelController> m_grammarPanel;
};
