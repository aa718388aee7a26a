#pragma once

#include "LSPServerRegistry.h"
#include "LSPTypes.h"
#include "PendingTextChange.h"

#include <Platform/Foundation/Dispatch.h>
#include <Platform/Text/Storage/TextRope.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QString>
#include <QUrl>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class LSPMessageReader;
class QProcess;

// The client of one document's language server. It writes JSON-RPC messages
// framed with a "Content-Length" header to the server's standard input, keeps
// each request's handler until the answer arrives or 12 s pass (then the handler
// runs with no result), holds back requests made before the server finished its
// start-up handshake, and answers whether the server announced a capability.
// Every callback it schedules holds it weakly. Main thread only, except that
// writes are serialised and may come from anywhere.
//
// The static decoders turn the result member of an answer into values; they are
// tolerant: an unusable answer gives an empty list or no value, an unusable
// element is dropped alone, and the server's order is kept. An absent result is
// an undefined QJsonValue.
class LanguageServerClient final : public std::enable_shared_from_this<LanguageServerClient> {
public:
    using ResponseHandler = std::function<void(const QJsonValue& result)>;

    // Starts the server of the configuration (or, without one, the one the
    // registry has for the file), runs the handshake and announces the document.
    // None when no configuration or no server program is found or it cannot start.
    // The client's copy of the text shares the rope's chunks with the document.
    static std::shared_ptr<LanguageServerClient> create(const QUrl& fileURL, Platform::TextRope text,
                                                        std::optional<LSPServerConfiguration> configuration = std::nullopt);
    // A client whose messages go to `write` instead of a process, already past the
    // handshake when `capabilities` is given; answers arrive through
    // receiveForTesting.
    static std::shared_ptr<LanguageServerClient> makeForTesting(const QUrl& fileURL, Platform::TextRope text,
                                                                std::function<void(const QByteArray&)> write,
                                                                std::optional<QJsonObject> capabilities);
    void receiveForTesting(const QByteArray& bytes);
    // How long a request waits for its answer; 12 s unless a test shortens it.
    static int requestTimeoutMillisecondsForTesting;

    ~LanguageServerClient();
    LanguageServerClient(const LanguageServerClient&) = delete;
    LanguageServerClient& operator=(const LanguageServerClient&) = delete;

    QUrl fileURL() const { return m_fileURL; }
    const LSPServerConfiguration& serverConfiguration() const { return m_serverConfiguration; }
    bool isReady() const { return m_ready; }
    bool isStopped() const { return m_stopped; }
    std::optional<QString> lastError() const { return m_lastError; }
    qint64 debugMessageCount() const { return m_debugMessageCount; }
    qint64 debugBufferBytes() const { return m_debugBufferBytes; }
    std::optional<QString> lastRawResponse() const { return m_lastRawResponse; }
    // Ids of the requests written and not yet answered, for tests.
    QList<qint64> pendingRequestIDsForTesting() const { return m_pendingRequests.keys(); }
    qsizetype queuedRequestCountForTesting() const { return m_queuedRequests.size(); }
    // Whether a request, the semantic tokens' included, waits to be sent or answered.
    bool awaitsAnswersForTesting() const
    {
        return !m_pendingRequests.isEmpty() || !m_queuedRequests.empty() || m_semanticRequestID.has_value();
    }
    qint64 versionForTesting() const { return m_version; }

    std::function<void(const QList<LSPSemanticToken>&)> onSemanticTokens;
    // While onSemanticTokens runs: the part of the current text outside which
    // its tokens are those it was handed before, moved with the edits made
    // since; none when they may differ anywhere (the first tokens, a text
    // replaced whole, tokens of an older text left out in between).
    std::optional<Platform::TextRange> tokensChangedSpan() const { return m_tokensChangedSpan; }
    std::function<void(const QList<LSPDiagnostic>&)> onDiagnostics;
    std::function<void(bool running)> onStateChange;
    // The server asks the editor to apply an edit. The editor calls `reply` once,
    // maybe later (it may ask the user first): with none when every change was
    // made, else with why not, which the server is told as applied: false. An
    // edit that cannot be read, or no handler, is answered applied: false
    // without a call.
    using ApplyEditReply = std::function<void(const std::optional<QString>& failureReason)>;
    std::function<void(const LSPWorkspaceEdit&, ApplyEditReply reply)> onApplyEdit;

    // Ends the use of the server: pending and queued requests are dropped without
    // their completions, the reader is detached and the process is asked to
    // terminate (and killed after a grace period, then reaped).
    void stop();
    // Absent: false; a Boolean: its value; anything else (an options object): true.
    bool supports(const QString& capability) const;
    // Whether inlay hints can be asked for: the standard request, or the one of
    // its own that clangd offers before it ("clangdInlayHintsProvider").
    bool offersInlayHints() const;

    // Requests. Each completion runs on the main thread with the decoded answer,
    // or with what the decoder makes of no answer after the time-out.
    void requestHover(qint64 at, std::function<void(std::optional<LSPHover>)> completion);
    void requestDefinition(qint64 at, std::function<void(QList<LSPLocation>)> completion);
    void requestReferences(qint64 at, bool includeDeclaration, std::function<void(QList<LSPLocation>)> completion);
    void requestCompletion(qint64 at, std::function<void(QList<LSPCompletionItem>)> completion);
    void requestDocumentSymbols(std::function<void(QList<LSPDocumentSymbol>)> completion);
    void requestInlayHints(Platform::TextRange range, std::function<void(QList<LSPInlayHint>)> completion);
    void requestCodeLens(std::function<void(QList<LSPCodeLens>)> completion);
    void resolveCodeLens(const LSPCodeLens& lens, std::function<void(LSPCodeLens)> completion);
    void requestPrepareRename(qint64 at, std::function<void(std::optional<LSPPrepareRename>)> completion);
    void requestRename(qint64 at, const QString& newName, std::function<void(std::optional<LSPWorkspaceEdit>)> completion);
    void requestCodeActions(Platform::TextRange at, const QList<LSPDiagnostic>& diagnostics,
                            std::function<void(QList<LSPCodeAction>)> completion);
    void resolveCodeAction(const LSPCodeAction& action, std::function<void(std::optional<LSPCodeAction>)> completion);
    void requestFormatting(std::function<void(std::optional<LSPWorkspaceEdit>)> completion);
    void requestSignatureHelp(qint64 at, std::function<void(std::optional<LSPSignatureHelp>)> completion);
    // A project's symbols run to thousands: they are decoded on the pool and
    // `completion` runs later on the main thread, even for an empty answer.
    void requestWorkspaceSymbols(const QString& query, std::function<void(QList<LSPWorkspaceSymbol>)> completion);
    void requestPrepareCallHierarchy(qint64 at, std::function<void(QList<LSPCallHierarchyItem>)> completion);
    void requestIncomingCalls(const LSPCallHierarchyItem& item, std::function<void(QList<LSPCallHierarchyItem>)> completion);
    void requestOutgoingCalls(const LSPCallHierarchyItem& item, std::function<void(QList<LSPCallHierarchyItem>)> completion);
    void executeCommand(const LSPCommand& command);

    // How long after the last change the semantic tokens are asked for, at
    // least: a server whose last tokens answer took longer is asked once the
    // pause in typing has lasted `tokensPauseOverAnswer` times that answer's
    // time, at most `longestTokensDelay`. clangd took 0.3 s of a core for every
    // answer on a large C file (its tokens cost the same in full or as a delta):
    // asked after every short pause in typing, it worked three times as hard
    // as for the typing itself, for colours the next keys made stale. At three
    // times, its quicker answers on a quiet machine (0.2 s) let pauses of
    // 0.65 s ask again.
    static constexpr double semanticTokensDelay = 0.35;
    static constexpr double tokensPauseOverAnswer = 5.0;
    static constexpr double longestTokensDelay = 3.0;
    // The seconds after the last change that the tokens are asked for, with
    // the last answer's time known.
    double tokensDelayForTesting() const { return tokensPause(); }
    // Sets what the last tokens answer took, as if the server had taken it.
    void setTokensAnswerSecondsForTesting(double seconds) { m_tokensAnswerSeconds = seconds; }
    // Replaces the client's copy of the text; when ready, sends it whole as the
    // next version and asks for semantic tokens 0.35 s after the last change.
    // The same text as the copy, when ready, is not sent again: only the
    // tokens are asked for.
    void updateDocument(Platform::TextRope text);
    // One edit of the client's copy: `removedLength` units at `location` became `text`.
    struct ContentChange {
        qsizetype location = 0;
        qsizetype removedLength = 0;
        QString text;
    };
    // Applies `changes` in order to the client's copy of the text (each one's
    // offsets count in the text the previous ones left); when ready, sends them
    // as the next version: as ranges when the server takes incremental changes
    // (its "textDocumentSync" change kind is 2), else the whole new text. Then
    // asks for semantic tokens `tokensDelay` seconds later (a caller that held
    // the changes back passes what is left of the delay since the edit). A
    // change outside the copy is a caller's fault: the copy is left as it was
    // and false returned, and the caller sends the whole text instead.
    bool changeDocument(const QList<ContentChange>& changes, double tokensDelay = semanticTokensDelay);
    // The editor holds an edit back that the server has not been sent: a
    // tokens request waiting for a pause is put off until the edit is sent
    // (which asks for them again), as the typing has not paused.
    void editPending();
    // Whether the server asked for incremental changes.
    bool acceptsIncrementalChanges() const;
    // The client's copy of the text: what the server was last told, or will be
    // told in the handshake. A rope, so that a long document is never held
    // twice: the chunks no edit touched are the document's own.
    const Platform::TextRope& documentText() const { return m_currentText; }

    // Response decoding: building blocks and answers of the document requests.
    static std::optional<LSPPosition> decodePosition(const QJsonValue& value);
    static std::optional<Platform::TextRange> decodeRange(const QJsonValue& value, const QString& text);
    static std::optional<QString> stringValue(const QJsonValue& value);
    static QList<LSPTextEdit> decodeTextEdits(const QJsonValue& value, const QString& text);
    static std::optional<LSPWorkspaceEdit> decodeWorkspaceEdit(const QJsonValue& value, const QString& text);
    static QList<LSPLocation> decodeLocations(const QJsonValue& value, const QString& text, const QUrl& fallbackURL);
    static std::optional<LSPHover> decodeHover(const QJsonValue& value, const QString& text);
    static QList<LSPCompletionItem> decodeCompletion(const QJsonValue& value, const QString& text);
    static std::optional<LSPSignatureHelp> decodeSignatureHelp(const QJsonValue& value);
    // Symbols, call hierarchy, actions, lenses and hints.
    static QList<LSPWorkspaceSymbol> decodeWorkspaceSymbols(const QJsonValue& value, const QString& text,
                                                            const QUrl& currentURL);
    static QList<LSPDocumentSymbol> decodeDocumentSymbols(const QJsonValue& value, const QString& text);
    static std::optional<LSPDocumentSymbol> decodeDocumentSymbol(const QJsonObject& object, const QString& text);
    static QList<LSPCallHierarchyItem> decodeCallHierarchyItems(const QJsonValue& value, const QString& text);
    static QList<LSPCallHierarchyItem> decodeCallHierarchyCalls(const QJsonValue& value, const QString& key,
                                                                const QString& text);
    static std::optional<LSPCallHierarchyItem> decodeCallHierarchyItem(const QJsonObject& object, const QString& text);
    static QList<LSPCodeAction> decodeCodeActions(const QJsonValue& value, const QString& text);
    static std::optional<LSPCodeAction> decodeCodeAction(const QJsonObject& object, const QString& text);
    static QList<LSPCodeLens> decodeCodeLenses(const QJsonValue& value, const QString& text);
    static std::optional<LSPCodeLens> decodeCodeLens(const QJsonObject& object, const QString& text);
    static QList<LSPInlayHint> decodeInlayHints(const QJsonValue& value, const QString& text);
    // The same against the client's rope, whose line index places every hint
    // without a copy of the text.
    static QList<LSPInlayHint> decodeInlayHints(const QJsonValue& value, const Platform::TextRope& text);
    // Diagnostics a server publishes for the document. They come after every
    // change, so their ranges are placed through the rope's line index rather
    // than a copy of the whole text.
    static QList<LSPDiagnostic> decodeDiagnostics(const QJsonValue& value, const Platform::TextRope& text);
    // The tokens of a full answer (`data`, five numbers a token, positions
    // relative to the token before) as ranges of `text`, their types named by
    // `types`; tokens outside the text or of an unknown type are left out. Any thread.
    static QList<LSPSemanticToken> decodeSemanticTokens(const QJsonObject& result, const Platform::TextRope& text,
                                                        const QStringList& types);
    using SemanticTokenNumbers = std::vector<qint64>;
    static QList<LSPSemanticToken> decodeSemanticTokens(const SemanticTokenNumbers& data, const Platform::TextRope& text,
                                                        const QStringList& types);
    // Where each token of an answer's numbers lies in the text, in the order of
    // the numbers: its start, or -1 for a token left out (outside the text, of
    // an unknown type, empty), its length and the index of its type.
    struct PlacedToken {
        qsizetype start = -1;
        qsizetype length = 0;
        qsizetype type = 0;
        friend bool operator==(const PlacedToken&, const PlacedToken&) = default;
    };
    using PlacedTokens = std::vector<PlacedToken>;
    static PlacedTokens placeSemanticTokens(const SemanticTokenNumbers& data, const Platform::TextRope& text,
                                            qsizetype typeCount);
    static QList<LSPSemanticToken> semanticTokens(const PlacedTokens& placed, const QStringList& types);
    // The tokens of `now`, the numbers of an answer for `text`, placed from
    // `placed`, the tokens of `before` placed in the text `edits` turned into
    // `text`: only the tokens whose numbers changed, and those the edits
    // reached, are placed again. None when the kept tokens would not land where
    // the numbers put them; otherwise also the span of `text` outside which the
    // tokens are the kept ones.
    struct PlacedChange {
        PlacedTokens placed;
        Platform::TextRange changedSpan;
    };
    static std::optional<PlacedChange> placeChangedSemanticTokens(const SemanticTokenNumbers& before,
                                                                  const PlacedTokens& placed,
                                                                  const PendingTextChange& edits,
                                                                  const SemanticTokenNumbers& now,
                                                                  const Platform::TextRope& text, qsizetype typeCount);
    // The numbers an answer stands for: a full answer's `data`, or the edits of
    // a delta answer applied to `previous` (the numbers of the answer it names).
    // None when the edits do not fit `previous` (ranges outside it or crossing
    // each other, numbers that are not counts) or there is none. Any thread.
    static std::optional<SemanticTokenNumbers> semanticTokenNumbers(const QJsonObject& result,
                                                                    const SemanticTokenNumbers* previous);
    // Whether the server sends only what changed since an earlier tokens answer.
    bool offersSemanticTokenDeltas() const;

private:
    LanguageServerClient(QUrl fileURL, Platform::TextRope text);

    // The request procedure shared by every request: held back until ready,
    // otherwise a new id, its handler stored, the request written, the time-out armed.
    void request(const QString& method, const QJsonObject& params, ResponseHandler handler);
    void writeRequest(const QString& method, const QJsonObject& params, ResponseHandler handler);
    void send(const QJsonObject& message);
    void schedulePendingTimeout(qint64 id);
    void requestCalls(const QString& method, const QString& key, const LSPCallHierarchyItem& item,
                      std::function<void(QList<LSPCallHierarchyItem>)> completion);
    void requestSemanticTokens();
    void sendDidChange(const QJsonArray& contentChanges, double tokensDelay = semanticTokensDelay);
    // Asks for semantic tokens `delay` seconds from now (`delay` is what is left
    // of `semanticTokensDelay` since the last change), later when the server's
    // answers are slow (`tokensPause()`), unless asked again before. A version
    // the server has answered, or one whose answer is on its way, is not asked for.
    void scheduleSemanticTokens(double delay = semanticTokensDelay);
    // The pause after the last change before the tokens are asked for.
    double tokensPause() const;

    QJsonObject documentIdentifier() const;
    QJsonObject position(qint64 offset) const;
    QJsonObject range(Platform::TextRange range) const;

    // Start-up and the reader of the server's messages.
    bool start(const QString& executablePath, const QStringList& arguments);
    void sendInitialize();
    void finishHandshake(const QJsonValue& result);
    // The capabilities and the token types of their legend.
    void setServerCapabilities(const QJsonObject& capabilities);
    void readAvailable(const QByteArray& bytes);
    void handleMessage(const QJsonObject& message);
    void handleServerRequest(const QJsonObject& message);
    // Hands a server's edit to the editor and answers with what came of it.
    void answerApplyEdit(const QJsonObject& params, const QJsonObject& reply);
    void handleNotification(const QJsonObject& message);
    void handleSemanticTokens(const QJsonValue& result);
    // A tokens answer made into numbers and tokens (none when the numbers did
    // not come out: a delta that does not fit, an error answer).
    struct DecodedTokens {
        std::shared_ptr<const SemanticTokenNumbers> numbers;
        QString resultID;
        QList<LSPSemanticToken> tokens;
        // Aligned with the numbers; empty when the tokens were not placed.
        PlacedTokens placed;
        std::optional<Platform::TextRange> changedSpan;
    };
    static DecodedTokens decodeTokensAnswer(const QJsonValue& result,
                                            const std::shared_ptr<const SemanticTokenNumbers>& previous,
                                            const Platform::TextRope& text, const QStringList& types);
    void handleDecodedTokens(DecodedTokens decoded);
    void fail(const QString& error);
    // Handles the read bodies in order; a large one is parsed on the pool and
    // the bodies after it wait for it. The answer to the pending tokens request
    // is decoded there too.
    void handleUnparsedBodies();
    void handleTokensDecodedOffThread(qint64 requestID, DecodedTokens decoded);
    void handleBody(const std::optional<QJsonObject>& message);

    QUrl m_fileURL;
    LSPServerConfiguration m_serverConfiguration;
    QString m_executablePath;
    QStringList m_serverArguments;
    std::unique_ptr<QProcess> m_process;
    std::function<void(const QByteArray&)> m_write;
    std::unique_ptr<LSPMessageReader> m_reader;
    std::deque<QByteArray> m_unparsedBodies;
    bool m_parsingOffThread = false;
    std::optional<QString> m_framingError;  // reported once the bodies before it are handled
    qint64 m_nextID = 0;
    bool m_ready = false;
    Platform::TextRope m_currentText;
    qint64 m_version = 0;
    std::optional<qint64> m_semanticRequestID;
    qint64 m_semanticRequestVersion = 0;
    bool m_semanticRequestIsDelta = false;
    // The version the last tokens answer was for, when its numbers came out,
    // and the seconds from the request to that answer.
    std::optional<qint64> m_tokensAnsweredVersion;
    double m_tokensAnswerSeconds = 0;
    QElapsedTimer m_tokensAskedAt;
    // The numbers of the last tokens answer and the server's id for them.
    std::shared_ptr<const SemanticTokenNumbers> m_tokenNumbers;
    QString m_tokensResultID;
    // The tokens last handed to onSemanticTokens, placed, when they are those
    // of m_tokenNumbers; the edits of the text since they were handed; and,
    // while they are handed, where they changed.
    PlacedTokens m_placedTokens;
    bool m_placedTokensCurrent = false;
    PendingTextChange m_editsSincePlacedTokens;
    std::optional<Platform::TextRange> m_tokensChangedSpan;
    QStringList m_tokenTypes;
    QJsonObject m_serverCapabilities;
    bool m_stopped = false;
    std::optional<QString> m_lastError;
    qint64 m_debugMessageCount = 0;
    qint64 m_debugBufferBytes = 0;
    std::optional<QString> m_lastRawResponse;
    Platform::Dispatch::WorkItemPtr m_pendingWork;
    QHash<qint64, ResponseHandler> m_pendingRequests;
    QList<std::function<void()>> m_queuedRequests;
    QMutex m_writeLock;
};
