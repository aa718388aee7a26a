// The document requests, document synchronisation and positions of the client.
#include "LanguageServerClient.h"

#include "LSPJson.h"

#include <Platform/Foundation/Dispatch.h>
#include <Platform/Foundation/UserDefaults.h>

#include <QJsonDocument>

#include <algorithm>

namespace {

// Sends the client's document requests, keeps the server's copy of the text in step, and schedules
// semantic token requests. A document request builds its parameters from m_fileURL and
// m_currentText, passes them to request(), and hands the decoded answer to the completion. Edits
// go through updateDocument or changeDocument, which replace m_currentText and, once the handshake
// is done, call sendDidChange; that raises m_version and restarts the token timer. Positions are
// computed from m_currentText, so it has to match what the server holds at the moment a position
// is built.
const QString textDocumentKey = QStringLiteral("textDocument");
const QString positionKey = QStringLiteral("position");

} // namespace

// Identifies the file without a version; sendDidChange adds that itself. The URL is fully
// percent-encoded, so a space in the path is sent as %20.
QJsonObject LanguageServerClient::documentIdentifier() const
{
    return {{QStringLiteral("uri"), m_fileURL.toString(QUrl::FullyEncoded)}};
}

QJsonObject LanguageServerClient::position(qint64 offset) const
{
    const qint64 clamped = std::clamp<qint64>(offset, 0, m_currentText.length());
    const qsizetype line = m_currentText.lineBreaksBefore(clamped);
    return {{QStringLiteral("line"), static_cast<qint64>(line)},
            {QStringLiteral("character"), clamped - m_currentText.offsetAfterLineBreak(line)}};
}

// Each end is clamped on its own by position(), so a range reaching past the text is shortened to
// its end.
QJsonObject LanguageServerClient::range(Platform::TextRange range) const
{
    return {{QStringLiteral("start"), position(range.location)}, {QStringLiteral("end"), position(range.end())}};
}

// The answer is decoded against m_currentText as it stands when the answer arrives, not a copy
// taken when the request was made. The same holds for the other requests here that read
// m_currentText in their handler.
void LanguageServerClient::requestHover(qint64 at, std::function<void(std::optional<LSPHover>)> completion)
{
    request(QStringLiteral("textDocument/hover"), {{textDocumentKey, documentIdentifier()}, {positionKey, position(at)}},
            [this, completion = std::move(completion)](const QJsonValue& result) { completion(decodeHover(result, m_currentText.toString())); });
}

void LanguageServerClient::requestDefinition(qint64 at, std::function<void(QList<LSPLocation>)> completion)
{
    request(QStringLiteral("textDocument/definition"),
            {{textDocumentKey, documentIdentifier()}, {positionKey, position(at)}},
            [this, completion = std::move(completion)](const QJsonValue& result) {
                completion(decodeLocations(result, m_currentText.toString(), m_fileURL));
            });
}

void LanguageServerClient::requestReferences(qint64 at, bool includeDeclaration,
                                             std::function<void(QList<LSPLocation>)> completion)
{
    request(QStringLiteral("textDocument/references"),
            {{textDocumentKey, documentIdentifier()},
             {positionKey, position(at)},
             {QStringLiteral("context"), QJsonObject{{QStringLiteral("includeDeclaration"), includeDeclaration}}}},
            [this, completion = std::move(completion)](const QJsonValue& result) {
                // QJsonDocument takes only an object or an array at its top, so the result is
                // wrapped in an array to let null be written too. The stored text therefore has an
                // extra pair of brackets: null is kept as "[null]", and an undefined result as
                // "nil".
                m_lastRawResponse = result.isUndefined()
                                        ? QStringLiteral("nil")
                                        : QString::fromUtf8(QJsonDocument(QJsonArray{result}).toJson(QJsonDocument::Compact));
                completion(decodeLocations(result, m_currentText.toString(), m_fileURL));
            });
}

void LanguageServerClient::requestCompletion(qint64 at, std::function<void(QList<LSPCompletionItem>)> completion)
{
    request(QStringLiteral("textDocument/completion"),
            {{textDocumentKey, documentIdentifier()},
             {positionKey, position(at)},
             {QStringLiteral("context"), QJsonObject{{QStringLiteral("triggerKind"), 1}}}},
            [this, completion = std::move(completion)](const QJsonValue& result) {
                completion(decodeCompletion(result, m_currentText.toString()));
            });
}

// Without the capability the completion runs at once, before this method returns; otherwise it
// runs when the answer comes. Callers have to cope with both orders, here and in the inlay hint
// and code lens requests.
void LanguageServerClient::requestDocumentSymbols(std::function<void(QList<LSPDocumentSymbol>)> completion)
{
    if (!supports(QStringLiteral("documentSymbolProvider"))) {
        completion({});
        return;
    }
    request(QStringLiteral("textDocument/documentSymbol"), {{textDocumentKey, documentIdentifier()}},
            [this, completion = std::move(completion)](const QJsonValue& result) {
                completion(decodeDocumentSymbols(result, m_currentText.toString()));
            });
}

bool LanguageServerClient::offersInlayHints() const
{
    return supports(QStringLiteral("inlayHintProvider")) || supports(QStringLiteral("clangdInlayHintsProvider"));
}

// The standard request is preferred when a server announces both. The completion gets an empty
// list at once if it announces neither.
void LanguageServerClient::requestInlayHints(Platform::TextRange at, std::function<void(QList<LSPInlayHint>)> completion)
{
    if (!offersInlayHints()) {
        completion({});
        return;
    }
    // clangd's own request takes the same parameters and answers with the same
    // position and label members.
    request(supports(QStringLiteral("inlayHintProvider")) ? QStringLiteral("textDocument/inlayHint")
                                                          : QStringLiteral("clangd/inlayHints"),
            {{textDocumentKey, documentIdentifier()}, {QStringLiteral("range"), range(at)}},
            [this, completion = std::move(completion)](const QJsonValue& result) {
                completion(decodeInlayHints(result, m_currentText));
            });
}

void LanguageServerClient::requestCodeLens(std::function<void(QList<LSPCodeLens>)> completion)
{
    if (!supports(QStringLiteral("codeLensProvider"))) {
        completion({});
        return;
    }
    request(QStringLiteral("textDocument/codeLens"), {{textDocumentKey, documentIdentifier()}},
            [this, completion = std::move(completion)](const QJsonValue& result) {
                completion(decodeCodeLenses(result, m_currentText.toString()));
            });
}

// The completion receives a lens in every case: the same one at once if it already has a command
// or has no raw object to send, the resolved one on success, and the original if the answer can't
// be decoded.
void LanguageServerClient::resolveCodeLens(const LSPCodeLens& lens, std::function<void(LSPCodeLens)> completion)
{
    if (lens.command || lens.raw.isEmpty()) {
        completion(lens);
        return;
    }
    // The server's own object is sent back unchanged, so members the client doesn't decode reach
    // the server again.
    request(QStringLiteral("codeLens/resolve"), lens.raw,
            [this, lens, completion = std::move(completion)](const QJsonValue& result) {
                const auto resolved = result.isObject() ? decodeCodeLens(result.toObject(), m_currentText.toString()) : std::nullopt;
                completion(resolved.value_or(lens));
            });
}

// nullopt means that the answer was no object. An object without range or placeholder still gives
// a value with both members empty, so a caller must not take a value as proof that there is a
// range.
void LanguageServerClient::requestPrepareRename(qint64 at, std::function<void(std::optional<LSPPrepareRename>)> completion)
{
    request(QStringLiteral("textDocument/prepareRename"),
            {{textDocumentKey, documentIdentifier()}, {positionKey, position(at)}},
            [this, completion = std::move(completion)](const QJsonValue& result) {
                if (!result.isObject()) {
                    completion(std::nullopt);
                    return;
                }
                const QJsonObject object = result.toObject();
                completion(LSPPrepareRename{decodeRange(object.value(u"range"), m_currentText.toString()),
                                            LSPJson::string(object, u"placeholder")});
            });
}

void LanguageServerClient::requestRename(qint64 at, const QString& newName,
                                         std::function<void(std::optional<LSPWorkspaceEdit>)> completion)
{
    request(QStringLiteral("textDocument/rename"),
            {{textDocumentKey, documentIdentifier()}, {positionKey, position(at)}, {QStringLiteral("newName"), newName}},
            [this, completion = std::move(completion)](const QJsonValue& result) {
                completion(decodeWorkspaceEdit(result, m_currentText.toString()));
            });
}

// The diagnostics are sent as context, so that the server can offer actions for them. One it sent
// itself goes back as its raw object, which keeps members the client doesn't decode; one without a
// raw object is built from severity and message.
void LanguageServerClient::requestCodeActions(Platform::TextRange at, const QList<LSPDiagnostic>& diagnostics,
                                              std::function<void(QList<LSPCodeAction>)> completion)
{
    QJsonArray sent;
    for (const LSPDiagnostic& diagnostic : diagnostics) {
        QJsonObject object = diagnostic.raw.isEmpty()
            ? QJsonObject{{QStringLiteral("severity"), diagnostic.severity},
                          {QStringLiteral("message"), diagnostic.message},
                          {QStringLiteral("source"), QStringLiteral("Korvex")}}
            : diagnostic.raw;
        // Where it stands in the text the server has now: it moved with the edits since.
        object.insert(QStringLiteral("range"), range(diagnostic.range));
        sent.append(object);
    }
    request(QStringLiteral("textDocument/codeAction"),
            {{textDocumentKey, documentIdentifier()},
             {QStringLiteral("range"), range(at)},
             {QStringLiteral("context"),
              QJsonObject{{QStringLiteral("diagnostics"), sent}, {QStringLiteral("triggerKind"), 1}}}},
            [this, completion = std::move(completion)](const QJsonValue& result) {
                completion(decodeCodeActions(result, m_currentText.toString()));
            });
}

// An action without data, or without a raw object to send, is handed back at once. A failed
// resolve falls back to the action given.
void LanguageServerClient::resolveCodeAction(const LSPCodeAction& action,
                                             std::function<void(std::optional<LSPCodeAction>)> completion)
{
    if (!action.data || action.raw.isEmpty()) {
        completion(action);
        return;
    }
    request(QStringLiteral("codeAction/resolve"), action.raw,
            [this, action, completion = std::move(completion)](const QJsonValue& result) {
                const auto resolved = result.isObject() ? decodeCodeAction(result.toObject(), m_currentText.toString()) : std::nullopt;
                completion(resolved.value_or(action));
            });
}

// Wraps the edits of this one document in a workspace edit, the same form a rename gives. No
// edits, whether the text is already formatted or the answer was unusable, is reported as nullopt.
void LanguageServerClient::requestFormatting(std::function<void(std::optional<LSPWorkspaceEdit>)> completion)
{
    Platform::UserDefaults& defaults = Platform::UserDefaults::standard();
    const qint64 tabWidth = defaults.integer(QStringLiteral("EditorTabWidth"));
    const QJsonValue softTabs = defaults.object(QStringLiteral("SoftTabs"));
    // Anything but a stored boolean counts as spaces. Likewise, a tab width of 0 or less is sent
    // as 4 below.
    const bool insertSpaces = softTabs.isBool() ? softTabs.toBool() : true;
    request(QStringLiteral("textDocument/formatting"),
            {{textDocumentKey, documentIdentifier()},
             {QStringLiteral("options"), QJsonObject{{QStringLiteral("tabSize"), tabWidth > 0 ? tabWidth : 4},
                                                     {QStringLiteral("insertSpaces"), insertSpaces}}}},
            [this, completion = std::move(completion)](const QJsonValue& result) {
                const QList<LSPTextEdit> edits = decodeTextEdits(result, m_currentText.toString());
                if (edits.isEmpty()) {
                    completion(std::nullopt);
                    return;
                }
                LSPWorkspaceEdit edit;
                edit.editsByURL.insert(m_fileURL, edits);
                completion(edit);
            });
}

// The handler captures no client, since decoding signature help needs neither the text nor the
// URL.
void LanguageServerClient::requestSignatureHelp(qint64 at, std::function<void(std::optional<LSPSignatureHelp>)> completion)
{
    request(QStringLiteral("textDocument/signatureHelp"),
            {{textDocumentKey, documentIdentifier()}, {positionKey, position(at)}},
            [completion = std::move(completion)](const QJsonValue& result) { completion(decodeSignatureHelp(result)); });
}

void LanguageServerClient::requestWorkspaceSymbols(const QString& query,
                                                   std::function<void(QList<LSPWorkspaceSymbol>)> completion)
{
    request(QStringLiteral("workspace/symbol"), {{QStringLiteral("query"), query}},
            [this, completion = std::move(completion)](const QJsonValue& result) {
                // Decoding runs off the main thread. The rope and the URL are captured by value,
                // so the background block reads no client member, and an edit meanwhile can't
                // change the text it works on.
                Platform::Dispatch::globalAsync([result, text = m_currentText, url = m_fileURL, completion] {
                    QList<LSPWorkspaceSymbol> symbols = decodeWorkspaceSymbols(result, text.toString(), url);
                    // The completion is called on the main queue, later than the handler itself
                    // returns.
                    Platform::Dispatch::mainAsync([completion, symbols = std::move(symbols)] { completion(symbols); });
                });
            });
}

void LanguageServerClient::requestPrepareCallHierarchy(qint64 at,
                                                       std::function<void(QList<LSPCallHierarchyItem>)> completion)
{
    request(QStringLiteral("textDocument/prepareCallHierarchy"),
            {{textDocumentKey, documentIdentifier()}, {positionKey, position(at)}},
            [this, completion = std::move(completion)](const QJsonValue& result) {
                completion(decodeCallHierarchyItems(result, m_currentText.toString()));
            });
}

// The key names the member of each returned call that holds the other end: "from" is the caller
// here, "to" the callee in requestOutgoingCalls.
void LanguageServerClient::requestIncomingCalls(const LSPCallHierarchyItem& item,
                                                std::function<void(QList<LSPCallHierarchyItem>)> completion)
{
    requestCalls(QStringLiteral("callHierarchy/incomingCalls"), QStringLiteral("from"), item, std::move(completion));
}

void LanguageServerClient::requestOutgoingCalls(const LSPCallHierarchyItem& item,
                                                std::function<void(QList<LSPCallHierarchyItem>)> completion)
{
    requestCalls(QStringLiteral("callHierarchy/outgoingCalls"), QStringLiteral("to"), item, std::move(completion));
}

// The item must come from an earlier answer, because its raw object is sent back whole for the
// server to recognise it.
void LanguageServerClient::requestCalls(const QString& method, const QString& key, const LSPCallHierarchyItem& item,
                                        std::function<void(QList<LSPCallHierarchyItem>)> completion)
{
    request(method, {{QStringLiteral("item"), item.raw}},
            [this, key, completion = std::move(completion)](const QJsonValue& result) {
                completion(decodeCallHierarchyCalls(result, key, m_currentText.toString()));
            });
}

// The answer is discarded, so the caller learns neither the result nor when the command has
// finished.
void LanguageServerClient::executeCommand(const LSPCommand& command)
{
    request(QStringLiteral("workspace/executeCommand"),
            {{QStringLiteral("command"), command.command}, {QStringLiteral("arguments"), command.arguments}},
            [](const QJsonValue&) {});
}

// Replaces the whole text. Before the handshake is done the text is only stored and nothing is
// sent. Lengths are compared first, so the two full strings are built only when they match.
void LanguageServerClient::updateDocument(Platform::TextRope text)
{
    // The server holding this very text already (the handshake announced it
    // and nothing changed since) would rebuild the file for an identical
    // change all the same: clangd spent hundreds of milliseconds of CPU on a
    // 5,000-line file, beside the editor as the user started typing. The copy
    // is replaced all the same: the new one shares the document's chunks.
    const bool unchanged =
        m_ready && text.length() == m_currentText.length() && text.toString() == m_currentText.toString();
    m_currentText = std::move(text);
    // A text replaced whole leaves no part where the tokens are known to stay.
    if (!unchanged)
        m_placedTokensCurrent = false;
    // The version stays as it is here, so requestSemanticTokens sends nothing if this version's
    // tokens are already in or on their way.
    if (unchanged)
        scheduleSemanticTokens();
    else if (m_ready)
        sendDidChange(QJsonArray{QJsonObject{{QStringLiteral("text"), m_currentText.toString()}}});
}

// A missing or non-numeric kind reads as -1 and so counts as not incremental; changeDocument then
// sends the full text.
bool LanguageServerClient::acceptsIncrementalChanges() const
{
    // A number is the change kind itself; an options object holds it as "change".
    const QJsonValue sync = m_serverCapabilities.value(u"textDocumentSync");
    const QJsonValue kind = sync.isObject() ? sync.toObject().value(u"change") : sync;
    return kind.toInteger(-1) == 2;
}

// Applies the changes in order, each counted in the text the previous one left, and sends them as
// one message. Returns false if one doesn't fit, and then the text, the recorded edits and the
// server are all left as they were.
bool LanguageServerClient::changeDocument(const QList<ContentChange>& changes, double tokensDelay)
{
    // The whole list is checked before anything is applied, with a running length. From length 10,
    // inserting 5 at 10 gives 15, so removing 3 at 12 is valid although 12 lies past the original
    // end.
    qsizetype length = m_currentText.length();
    for (const ContentChange& change : changes) {
        // Subtracting on the right avoids the overflow that location + removedLength could run
        // into with huge values.
        if (change.location < 0 || change.removedLength < 0 || change.location > length - change.removedLength)
            return false;
        length += change.text.size() - change.removedLength;
    }
    // Nothing to send, so the version is not raised and the token timer not restarted.
    if (changes.isEmpty())
        return true;
    const bool incremental = m_ready && acceptsIncrementalChanges();
    QJsonArray contentChanges;
    for (const ContentChange& change : changes) {
        // Each range counts in the text the earlier changes of this message left.
        if (incremental)
            contentChanges.append(QJsonObject{
                {QStringLiteral("range"), range(Platform::TextRange{change.location, change.removedLength})},
                {QStringLiteral("text"), change.text}});
        // Must come after range() above, which reads m_currentText: the server expects positions
        // in the text as it was before this change.
        m_currentText = m_currentText.replaced(change.location, change.removedLength, change.text);
        // The edit is recorded even before the handshake, so that tokens already placed can be
        // moved along with the text.
        m_editsSincePlacedTokens.add(Platform::TextChange{change.location, change.removedLength, change.text.size()});
    }
    // A server that doesn't take incremental changes gets a single entry without a range, which
    // the protocol reads as the complete new text.
    if (m_ready)
        sendDidChange(incremental ? contentChanges
                                  : QJsonArray{QJsonObject{{QStringLiteral("text"), m_currentText.toString()}}},
                      tokensDelay);
    return true;
}

// A content change must already be in m_currentText when this is called, since the tokens
// requested later belong to the new version.
void LanguageServerClient::sendDidChange(const QJsonArray& contentChanges, double tokensDelay)
{
    // Raised before the identifier is built, so the message carries the new number. It also makes
    // the tokens of the previous version count as out of date in requestSemanticTokens.
    ++m_version;
    QJsonObject identifier = documentIdentifier();
    identifier.insert(QStringLiteral("version"), m_version);
    send({{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
          {QStringLiteral("method"), QStringLiteral("textDocument/didChange")},
          {QStringLiteral("params"),
           QJsonObject{{textDocumentKey, identifier}, {QStringLiteral("contentChanges"), contentChanges}}}});
    scheduleSemanticTokens(tokensDelay);
}

// Cancels the waiting token request without planning another; the next call of
// scheduleSemanticTokens does that.
void LanguageServerClient::editPending()
{
    if (m_pendingWork)
        m_pendingWork->cancel();
}

// The longer the server took over its tokens, the longer the pause before asking again, within the
// two limits. The max() keeps the upper limit from falling below the lower one, which std::clamp
// requires.
double LanguageServerClient::tokensPause() const
{
    return std::clamp(tokensPauseOverAnswer * m_tokensAnswerSeconds, semanticTokensDelay,
                      std::max(semanticTokensDelay, longestTokensDelay));
}

// Restarts the wait at each call, so a run of quick edits leads to one request after the last of
// them.
void LanguageServerClient::scheduleSemanticTokens(double delay)
{
    if (m_pendingWork)
        m_pendingWork->cancel();
    // `delay` is what is left of the usual delay since the change: the time
    // since it counts towards the longer pause as well.
    const double sinceChange = std::max(0.0, semanticTokensDelay - delay);
    // Were the usual delay 0.5, a `delay` of 0.2 would mean that 0.3 seconds have passed; with a
    // pause of 1.0 the wait becomes 0.7. If the pause equals the usual delay, `delay` stays 0.2.
    delay = std::max(delay, tokensPause() - sinceChange);
    // A weak pointer, so that a waiting work item doesn't keep the client alive; if the client is
    // gone by then, the item does nothing.
    const std::weak_ptr<LanguageServerClient> weakSelf = weak_from_this();
    m_pendingWork = Platform::Dispatch::makeWorkItem([weakSelf] {
        if (const auto self = weakSelf.lock())
            self->requestSemanticTokens();
    });
    Platform::Dispatch::mainAsyncAfter(delay, m_pendingWork);
}

// Sends through send() with an id of its own instead of request(), and records the id, the version
// and whether a delta was asked for, so that the answer can be matched to this request. A newer
// request overwrites all three.
void LanguageServerClient::requestSemanticTokens()
{
    if (!m_ready || !supports(QStringLiteral("semanticTokensProvider")))
        return;
    // The server's tokens of this very version are in, or on their way: asked
    // again, it would compute the same answer once more.
    if (m_tokensAnsweredVersion == m_version || (m_semanticRequestID && m_semanticRequestVersion == m_version))
        return;
    const qint64 id = ++m_nextID;
    m_tokensAskedAt.start();
    m_semanticRequestID = id;
    m_semanticRequestVersion = m_version;
    // After a pause in typing most of a large file's tokens are those of the
    // last answer: asked for what changed since, the server sends a few numbers
    // instead of the whole file's, which took longer to read than to paint.
    m_semanticRequestIsDelta = m_tokenNumbers && !m_tokensResultID.isEmpty() && offersSemanticTokenDeltas();
    QJsonObject params{{textDocumentKey, documentIdentifier()}};
    // The server computes a delta against the result named here, so the id has to belong to the
    // token numbers the client still holds. A full request leaves it out.
    if (m_semanticRequestIsDelta)
        params.insert(QStringLiteral("previousResultId"), m_tokensResultID);
    send({{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
          {QStringLiteral("id"), id},
          {QStringLiteral("method"), m_semanticRequestIsDelta ? QStringLiteral("textDocument/semanticTokens/full/delta")
                                                              : QStringLiteral("textDocument/semanticTokens/full")},
          {QStringLiteral("params"), params}});
}
