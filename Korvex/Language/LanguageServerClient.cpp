// The client's core: start-up, the request procedure, time-outs, the reader of
// the server's messages and stopping.
#include "LanguageServerClient.h"

#include "LSPJson.h"
#include "LSPMessageReader.h"

#include <Platform/Foundation/ChildProcessLifetime.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <limits>
#include <utility>

int LanguageServerClient::requestTimeoutMillisecondsForTesting = 12'000;

namespace {

// How long a server asked to terminate may take before it is killed.
constexpr int terminationGraceMilliseconds = 2'000;
// At quit nobody waits for the grace timer: servers still ending get this long
// in all, then are killed.
constexpr int quitWaitMilliseconds = 1'000;

// Servers asked to terminate and not yet reaped, and the servers of clients
// still running, so that the quit can end them all.
struct StoppingServers {
    QList<QPointer<QProcess>> processes;
    QList<QPointer<QProcess>> running;  // owned by their clients
    bool quitting = false;
    bool watchingQuit = false;
};

StoppingServers& stoppingServers()
{
    static StoppingServers servers;
    return servers;
}

void endBefore(QProcess* process, const QDeadlineTimer& deadline)
{
    if (process->state() != QProcess::NotRunning
        && !process->waitForFinished(int(std::max<qint64>(deadline.remainingTime(), 0)))) {
        process->kill();
        process->waitForFinished(500);
    }
    delete process;
}

void endStoppingServersAtQuit()
{
    StoppingServers& servers = stoppingServers();
    servers.quitting = true;
    // Windows are not closed at quit, so their clients never stop on their own:
    // their servers are asked to end with the others, and killed when they ignore it.
    const QList<QPointer<QProcess>> running = std::exchange(servers.running, {});
    for (const QPointer<QProcess>& process : running) {
        if (process && process->state() != QProcess::NotRunning)
            process->terminate();
    }
    const QDeadlineTimer deadline(quitWaitMilliseconds);
    for (const QPointer<QProcess>& process : running) {
        if (process && process->state() != QProcess::NotRunning
            && !process->waitForFinished(int(std::max<qint64>(deadline.remainingTime(), 0)))) {
            process->kill();
            process->waitForFinished(500);
        }
    }
    for (const QPointer<QProcess>& process : std::exchange(servers.processes, {})) {
        if (process)
            endBefore(process, deadline);
    }
}

void watchQuit()
{
    StoppingServers& servers = stoppingServers();
    if (servers.watchingQuit || !QCoreApplication::instance())
        return;
    servers.watchingQuit = true;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, QCoreApplication::instance(),
                     &endStoppingServersAtQuit);
}

// A server that ignores the request to terminate must not outlive the editor:
// without an event loop to come (at or after quit) it is ended here, bounded.
void endInTime(QProcess* process)
{
    StoppingServers& servers = stoppingServers();
    if (servers.quitting || !QCoreApplication::instance()) {
        process->terminate();
        endBefore(process, QDeadlineTimer(quitWaitMilliseconds));
        return;
    }
    watchQuit();
    servers.processes.removeAll(nullptr);
    servers.processes.append(process);
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QTimer::singleShot(terminationGraceMilliseconds, process, [process] { process->kill(); });
    process->terminate();
}

// The project folder for the server: the nearest folder above the file holding
// one of the language's root markers, else the file's own folder.
QString projectRoot(const QUrl& fileURL, const QStringList& rootMarkers)
{
    const QString fileFolder = QFileInfo(fileURL.toLocalFile()).absolutePath();
    for (QDir folder(fileFolder);; ) {
        for (const QString& marker : rootMarkers) {
            if (folder.exists(marker))
                return folder.absolutePath();
        }
        if (folder.isRoot() || !folder.cdUp())
            break;
    }
    return fileFolder;
}

} // namespace

LanguageServerClient::LanguageServerClient(QUrl fileURL, Platform::TextRope text)
    : m_fileURL(std::move(fileURL)), m_reader(std::make_unique<LSPMessageReader>()), m_currentText(std::move(text))
{
}

LanguageServerClient::~LanguageServerClient()
{
    stop();
}

std::shared_ptr<LanguageServerClient> LanguageServerClient::create(const QUrl& fileURL, Platform::TextRope text,
                                                                   std::optional<LSPServerConfiguration> configuration)
{
    if (!configuration)
        configuration = LSPServerRegistry::configuration(fileURL);
    if (!configuration)
        return nullptr;
    const auto resolved = configuration->resolve();
    if (!resolved)
        return nullptr;
    std::shared_ptr<LanguageServerClient> client(new LanguageServerClient(fileURL, std::move(text)));
    client->m_serverConfiguration = *configuration;
    client->m_executablePath = resolved->first;
    client->m_serverArguments = resolved->second;
    if (!client->start(resolved->first, resolved->second))
        return nullptr;
    client->sendInitialize();
    return client;
}

std::shared_ptr<LanguageServerClient> LanguageServerClient::makeForTesting(const QUrl& fileURL, Platform::TextRope text,
                                                                           std::function<void(const QByteArray&)> write,
                                                                           std::optional<QJsonObject> capabilities)
{
    std::shared_ptr<LanguageServerClient> client(new LanguageServerClient(fileURL, std::move(text)));
    client->m_write = std::move(write);
    if (capabilities) {
        client->setServerCapabilities(*capabilities);
        client->m_ready = true;
    }
    return client;
}

void LanguageServerClient::setServerCapabilities(const QJsonObject& capabilities)
{
    m_serverCapabilities = capabilities;
    m_tokenTypes.clear();
    const auto provider = LSPJson::object(m_serverCapabilities, u"semanticTokensProvider");
    const auto legend = provider ? LSPJson::object(*provider, u"legend") : std::nullopt;
    for (const QJsonValueConstRef type : legend ? legend->value(u"tokenTypes").toArray() : QJsonArray())
        m_tokenTypes.append(type.toString());
}

void LanguageServerClient::receiveForTesting(const QByteArray& bytes)
{
    readAvailable(bytes);
}

bool LanguageServerClient::start(const QString& executablePath, const QStringList& arguments)
{
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(executablePath);
    m_process->setArguments(arguments);
    m_process->setWorkingDirectory(projectRoot(m_fileURL, m_serverConfiguration.rootMarkers));
    // The server's own messages on standard error are not ours to show.
    m_process->setStandardErrorFile(QProcess::nullDevice());
    // A server must not outlive an editor that crashed or was killed: no quit
    // handler runs then to end it.
    Platform::endWithThisProcess(*m_process);
    m_process->start(QIODevice::ReadWrite);
    if (!m_process->waitForStarted(5'000)) {
        m_process.reset();
        return false;
    }
    StoppingServers& servers = stoppingServers();
    servers.running.removeAll(nullptr);
    servers.running.append(m_process.get());
    watchQuit();
    const std::weak_ptr<LanguageServerClient> weakSelf = weak_from_this();
    QObject::connect(m_process.get(), &QProcess::readyReadStandardOutput, m_process.get(), [weakSelf] {
        if (const auto self = weakSelf.lock())
            self->readAvailable(self->m_process->readAllStandardOutput());
    });
    QObject::connect(m_process.get(), &QProcess::finished, m_process.get(), [weakSelf] {
        if (const auto self = weakSelf.lock(); self && !self->m_stopped)
            self->fail(QStringLiteral("the language server ended"));
    });
    m_write = [process = m_process.get()](const QByteArray& bytes) {
        // A server that died leaves a closed pipe: the write fails and is ignored
        // (the platform's process layer keeps the broken pipe from signalling).
        if (process->state() == QProcess::Running)
            process->write(bytes);
    };
    return true;
}

void LanguageServerClient::sendInitialize()
{
    const QString root = projectRoot(m_fileURL, m_serverConfiguration.rootMarkers);
    const QJsonObject capabilities{
        {QStringLiteral("textDocument"),
         QJsonObject{{QStringLiteral("synchronization"), QJsonObject{{QStringLiteral("didSave"), false}}},
                     {QStringLiteral("hover"), QJsonObject{{QStringLiteral("contentFormat"),
                                                            QJsonArray{QStringLiteral("plaintext"), QStringLiteral("markdown")}}}},
                     {QStringLiteral("publishDiagnostics"), QJsonObject{}},
                     {QStringLiteral("semanticTokens"),
                      QJsonObject{{QStringLiteral("requests"),
                                   QJsonObject{{QStringLiteral("full"), QJsonObject{{QStringLiteral("delta"), true}}}}},
                                  {QStringLiteral("tokenTypes"), QJsonArray{}},
                                  {QStringLiteral("tokenModifiers"), QJsonArray{}},
                                  {QStringLiteral("formats"), QJsonArray{QStringLiteral("relative")}}}}}},
        {QStringLiteral("workspace"), QJsonObject{{QStringLiteral("applyEdit"), true}}},
    };
    const QJsonObject params{
        {QStringLiteral("processId"), static_cast<qint64>(QCoreApplication::applicationPid())},
        {QStringLiteral("rootUri"), QUrl::fromLocalFile(root).toString(QUrl::FullyEncoded)},
        {QStringLiteral("capabilities"), capabilities},
        {QStringLiteral("clientInfo"), QJsonObject{{QStringLiteral("name"), QStringLiteral("Korvex")}}},
    };
    const std::weak_ptr<LanguageServerClient> weakSelf = weak_from_this();
    writeRequest(QStringLiteral("initialize"), params, [weakSelf](const QJsonValue& result) {
        if (const auto self = weakSelf.lock())
            self->finishHandshake(result);
    });
}

void LanguageServerClient::finishHandshake(const QJsonValue& result)
{
    if (m_stopped)
        return;
    const auto capabilities = result.isObject() ? LSPJson::object(result.toObject(), u"capabilities") : std::nullopt;
    if (!capabilities) {
        fail(QStringLiteral("the language server did not answer the start-up request"));
        return;
    }
    setServerCapabilities(*capabilities);

    send({{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
          {QStringLiteral("method"), QStringLiteral("initialized")},
          {QStringLiteral("params"), QJsonObject{}}});
    // The document is announced once; later changes go as whole-text changes.
    send({{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
          {QStringLiteral("method"), QStringLiteral("textDocument/didOpen")},
          {QStringLiteral("params"),
           QJsonObject{{QStringLiteral("textDocument"),
                        QJsonObject{{QStringLiteral("uri"), m_fileURL.toString(QUrl::FullyEncoded)},
                                    {QStringLiteral("languageId"), m_serverConfiguration.languageID},
                                    {QStringLiteral("version"), m_version},
                                    {QStringLiteral("text"), m_currentText.toString()}}}}}});
    m_ready = true;
    if (onStateChange)
        onStateChange(true);
    for (const auto& queued : std::exchange(m_queuedRequests, {}))
        queued();
}

void LanguageServerClient::send(const QJsonObject& message)
{
    const QByteArray framed = frameLSPMessage(message);
    const QMutexLocker locker(&m_writeLock);
    if (m_write)
        m_write(framed);
}

void LanguageServerClient::request(const QString& method, const QJsonObject& params, ResponseHandler handler)
{
    const std::weak_ptr<LanguageServerClient> weakSelf = weak_from_this();
    auto work = [weakSelf, method, params, handler = std::move(handler)]() mutable {
        if (const auto self = weakSelf.lock())
            self->writeRequest(method, params, std::move(handler));
    };
    if (m_ready)
        work();
    else
        m_queuedRequests.append(std::move(work));
}

void LanguageServerClient::writeRequest(const QString& method, const QJsonObject& params, ResponseHandler handler)
{
    const qint64 id = ++m_nextID;
    m_pendingRequests.insert(id, std::move(handler));
    send({{QStringLiteral("jsonrpc"), QStringLiteral("2.0")},
          {QStringLiteral("id"), id},
          {QStringLiteral("method"), method},
          {QStringLiteral("params"), params}});
    schedulePendingTimeout(id);
}

void LanguageServerClient::schedulePendingTimeout(qint64 id)
{
    const std::weak_ptr<LanguageServerClient> weakSelf = weak_from_this();
    Platform::Dispatch::mainAsyncAfter(requestTimeoutMillisecondsForTesting / 1000.0, [weakSelf, id] {
        const auto self = weakSelf.lock();
        if (!self)
            return;
        const ResponseHandler handler = self->m_pendingRequests.take(id);
        if (handler)
            handler(QJsonValue(QJsonValue::Undefined));
    });
}

bool LanguageServerClient::supports(const QString& capability) const
{
    const auto it = m_serverCapabilities.constFind(capability);
    if (it == m_serverCapabilities.constEnd())
        return false;
    return it->isBool() ? it->toBool() : true;
}

void LanguageServerClient::stop()
{
    m_stopped = true;
    if (m_pendingWork)
        m_pendingWork->cancel();
    m_pendingRequests.clear();
    m_queuedRequests.clear();
    if (!m_process)
        return;
    // The process outlives the client until it has ended and been reaped; a
    // server that ignores the request to terminate is killed.
    QProcess* process = m_process.release();
    QObject::disconnect(process, nullptr, nullptr, nullptr);
    {
        const QMutexLocker locker(&m_writeLock);
        m_write = nullptr;
    }
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    endInTime(process);
}

void LanguageServerClient::fail(const QString& error)
{
    m_lastError = error;
    const bool wasRunning = !m_stopped;
    stop();
    if (wasRunning && onStateChange)
        onStateChange(false);
}

void LanguageServerClient::readAvailable(const QByteArray& bytes)
{
    if (m_stopped)
        return;
    m_debugBufferBytes += bytes.size();
    for (QByteArray& body : m_reader->appendBodies(bytes))
        m_unparsedBodies.push_back(std::move(body));
    if (m_reader->error() && !m_framingError)
        m_framingError = m_reader->error();
    handleUnparsedBodies();
}

void LanguageServerClient::handleUnparsedBodies()
{
    // A whole project's symbols or a large file's tokens run to megabytes:
    // parsed here they would hold the interface thread up for tens of ms.
    constexpr qsizetype offThreadParseBytes = 256 * 1024;
    // The tokens of a large file come after every pause in typing: parsed and
    // decoded here, their 100 KB made the slowest keys and kept the window busy
    // after the typing stopped.
    constexpr qsizetype offThreadTokensBytes = 8 * 1024;
    while (!m_parsingOffThread && !m_stopped) {
        if (m_unparsedBodies.empty()) {
            if (m_framingError)
                fail(*m_framingError);
            return;
        }
        const QByteArray body = std::move(m_unparsedBodies.front());
        m_unparsedBodies.pop_front();
        const bool mayBeTokens = m_semanticRequestID && m_semanticRequestVersion == m_version && onSemanticTokens
            && body.size() >= offThreadTokensBytes;
        if (body.size() < offThreadParseBytes && !mayBeTokens) {
            handleBody(LSPMessageReader::parseBody(body));
            continue;
        }
        m_parsingOffThread = true;
        struct TokensRequest {
            qint64 id = 0;
            Platform::TextRope text;
            QStringList types;
            std::shared_ptr<const SemanticTokenNumbers> previous;
        };
        std::optional<TokensRequest> tokensRequest;
        if (mayBeTokens)
            tokensRequest = TokensRequest{*m_semanticRequestID, m_currentText, m_tokenTypes, m_tokenNumbers};
        Platform::Dispatch::globalAsync([weakSelf = weak_from_this(), body, tokensRequest = std::move(tokensRequest)] {
            std::optional<QJsonObject> message = LSPMessageReader::parseBody(body);
            std::optional<DecodedTokens> tokens;
            if (message && tokensRequest && !message->contains(u"method") && !message->contains(u"error")
                && LSPJson::integer(*message, u"id") == tokensRequest->id && message->value(u"result").isObject()) {
                tokens = decodeTokensAnswer(message->value(u"result"), tokensRequest->previous, tokensRequest->text,
                                            tokensRequest->types);
                message.reset();  // freed here, not on the interface thread
            }
            Platform::Dispatch::mainAsync([weakSelf, message = std::move(message), tokens = std::move(tokens),
                                           id = tokensRequest ? tokensRequest->id : 0] {
                const auto self = weakSelf.lock();
                if (!self)
                    return;
                self->m_parsingOffThread = false;
                if (tokens)
                    self->handleTokensDecodedOffThread(id, std::move(*tokens));
                else
                    self->handleBody(message);
                self->handleUnparsedBodies();
            });
        });
    }
}

void LanguageServerClient::handleTokensDecodedOffThread(qint64 requestID, DecodedTokens decoded)
{
    if (m_stopped)
        return;
    ++m_debugMessageCount;
    if (m_semanticRequestID != requestID)
        return;
    handleDecodedTokens(std::move(decoded));
}

void LanguageServerClient::handleBody(const std::optional<QJsonObject>& message)
{
    if (m_stopped)
        return;
    if (!message) {
        fail(LSPMessageReader::notAnObjectError());
        return;
    }
    ++m_debugMessageCount;
    handleMessage(*message);
}

void LanguageServerClient::handleMessage(const QJsonObject& message)
{
    const bool hasMethod = message.value(u"method").isString();
    const auto id = LSPJson::integer(message, u"id");
    if (hasMethod) {
        if (message.contains(u"id"))
            handleServerRequest(message);
        else
            handleNotification(message);
        return;
    }
    if (!id)
        return;
    // An error answer completes its request like a missing result.
    const QJsonValue result = message.contains(u"error") ? QJsonValue(QJsonValue::Undefined) : message.value(u"result");
    if (m_semanticRequestID && *id == *m_semanticRequestID) {
        handleSemanticTokens(result);
        return;
    }
    const ResponseHandler handler = m_pendingRequests.take(*id);
    if (handler)
        handler(result);
}

void LanguageServerClient::handleServerRequest(const QJsonObject& message)
{
    const QString method = message.value(u"method").toString();
    const QJsonObject params = message.value(u"params").toObject();
    QJsonObject reply{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")}, {QStringLiteral("id"), message.value(u"id")}};
    if (method == u"workspace/applyEdit") {
        answerApplyEdit(params, reply);
        return;
    } else if (method == u"workspace/configuration") {
        QJsonArray answers;
        for (qsizetype i = 0; i < params.value(u"items").toArray().size(); ++i)
            answers.append(QJsonValue::Null);
        reply.insert(QStringLiteral("result"), answers);
    } else if (method == u"window/workDoneProgress/create" || method == u"client/registerCapability"
               || method == u"client/unregisterCapability" || method == u"window/showMessageRequest") {
        reply.insert(QStringLiteral("result"), QJsonValue::Null);
    } else {
        reply.insert(QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), -32601},
                                                         {QStringLiteral("message"), QStringLiteral("method not found")}});
    }
    send(reply);
}

void LanguageServerClient::answerApplyEdit(const QJsonObject& params, const QJsonObject& reply)
{
    const std::weak_ptr<LanguageServerClient> weakSelf = weak_from_this();
    // The protocol's answer: a refusal is never reported as applied.
    const ApplyEditReply answer = [weakSelf, reply](const std::optional<QString>& failureReason) {
        const auto self = weakSelf.lock();
        if (!self || self->m_stopped)
            return;
        QJsonObject result{{QStringLiteral("applied"), !failureReason}};
        if (failureReason)
            result.insert(QStringLiteral("failureReason"), *failureReason);
        QJsonObject message = reply;
        message.insert(QStringLiteral("result"), result);
        self->send(message);
    };
    const auto edit = decodeWorkspaceEdit(params.value(u"edit"), m_currentText.toString());
    if (!edit) {
        answer(QStringLiteral("the edit holds no text change the editor can read"));
        return;
    }
    if (!onApplyEdit) {
        answer(QStringLiteral("no editor takes edits for this document"));
        return;
    }
    onApplyEdit(*edit, answer);
}

void LanguageServerClient::handleNotification(const QJsonObject& message)
{
    if (message.value(u"method").toString() != u"textDocument/publishDiagnostics" || !onDiagnostics)
        return;
    const QJsonObject params = message.value(u"params").toObject();
    const auto uri = LSPJson::string(params, u"uri");
    if (!uri || LSPJson::url(*uri) != m_fileURL)
        return;
    onDiagnostics(decodeDiagnostics(params.value(u"diagnostics"), m_currentText));
}

void LanguageServerClient::handleSemanticTokens(const QJsonValue& result)
{
    // The numbers are kept whatever the version: the next delta counts from them.
    const bool current = m_semanticRequestVersion == m_version && onSemanticTokens;
    // After a pause in typing the answer differs from the last one around the
    // edits: the tokens elsewhere are taken from the last ones instead of
    // being placed in the text again, and the editor is told where they
    // changed. A whole file's tokens, placed and painted again, kept the
    // window busy long after the last key, every time the server answered.
    if (current && m_placedTokensCurrent && m_tokenNumbers && result.isObject()) {
        const QJsonObject object = result.toObject();
        if (auto numbers = semanticTokenNumbers(object, m_tokenNumbers.get())) {
            if (auto change = placeChangedSemanticTokens(*m_tokenNumbers, m_placedTokens, m_editsSincePlacedTokens,
                                                         *numbers, m_currentText, m_tokenTypes.size())) {
                DecodedTokens decoded;
                decoded.resultID = LSPJson::string(object, u"resultId").value_or(QString());
                decoded.tokens = semanticTokens(change->placed, m_tokenTypes);
                decoded.placed = std::move(change->placed);
                decoded.changedSpan = change->changedSpan;
                decoded.numbers = std::make_shared<const SemanticTokenNumbers>(std::move(*numbers));
                handleDecodedTokens(std::move(decoded));
                return;
            }
        }
    }
    handleDecodedTokens(decodeTokensAnswer(result, m_tokenNumbers, current ? m_currentText : Platform::TextRope(),
                                           current ? m_tokenTypes : QStringList()));
}

LanguageServerClient::DecodedTokens LanguageServerClient::decodeTokensAnswer(
    const QJsonValue& result, const std::shared_ptr<const SemanticTokenNumbers>& previous,
    const Platform::TextRope& text, const QStringList& types)
{
    DecodedTokens decoded;
    if (!result.isObject())
        return decoded;
    const QJsonObject object = result.toObject();
    auto numbers = semanticTokenNumbers(object, previous.get());
    if (!numbers)
        return decoded;
    decoded.resultID = LSPJson::string(object, u"resultId").value_or(QString());
    if (!types.isEmpty()) {
        decoded.placed = placeSemanticTokens(*numbers, text, types.size());
        decoded.tokens = semanticTokens(decoded.placed, types);
    }
    decoded.numbers = std::make_shared<const SemanticTokenNumbers>(std::move(*numbers));
    return decoded;
}

void LanguageServerClient::handleDecodedTokens(DecodedTokens decoded)
{
    const bool wasDelta = std::exchange(m_semanticRequestIsDelta, false);
    m_semanticRequestID.reset();
    // Tokens left out below are no base for the next answer's.
    m_placedTokensCurrent = false;
    if (!decoded.numbers) {
        m_tokenNumbers.reset();
        m_tokensResultID.clear();
        // A delta that does not fit what the client holds, or one the server
        // refused: the whole answer is asked for at once.
        if (wasDelta)
            requestSemanticTokens();
        return;
    }
    m_tokenNumbers = std::move(decoded.numbers);
    m_tokensResultID = decoded.resultID;
    if (m_tokensAskedAt.isValid())
        m_tokensAnswerSeconds = double(m_tokensAskedAt.nsecsElapsed()) / 1e9;
    // Tokens of an older version would colour the wrong text.
    if (m_semanticRequestVersion == m_version && onSemanticTokens) {
        m_tokensAnsweredVersion = m_version;
        m_placedTokens = std::move(decoded.placed);
        m_placedTokensCurrent = m_placedTokens.size() == m_tokenNumbers->size() / 5;
        m_editsSincePlacedTokens.clear();
        m_tokensChangedSpan = decoded.changedSpan;
        onSemanticTokens(decoded.tokens);
        m_tokensChangedSpan.reset();
    }
}

std::optional<LanguageServerClient::SemanticTokenNumbers>
LanguageServerClient::semanticTokenNumbers(const QJsonObject& result, const SemanticTokenNumbers* previous)
{
    const auto append = [](const QJsonArray& array, SemanticTokenNumbers& out) {
        for (const QJsonValueConstRef value : array)
            out.push_back(value.toInteger());
    };
    if (!result.contains(u"edits")) {
        SemanticTokenNumbers numbers;
        const QJsonArray data = result.value(u"data").toArray();
        numbers.reserve(std::size_t(data.size()));
        append(data, numbers);
        return numbers;
    }
    if (!previous || !result.value(u"edits").isArray())
        return std::nullopt;
    struct Edit {
        qint64 start = 0;
        qint64 deleteCount = 0;
        QJsonArray data;
    };
    std::vector<Edit> edits;
    for (const QJsonValueConstRef value : result.value(u"edits").toArray()) {
        const QJsonObject edit = value.toObject();
        const auto start = LSPJson::integer(edit, u"start");
        const auto deleteCount = LSPJson::integer(edit, u"deleteCount");
        if (!start || !deleteCount || *start < 0 || *deleteCount < 0)
            return std::nullopt;
        edits.push_back({*start, *deleteCount, edit.value(u"data").toArray()});
    }
    // Every edit counts in the previous numbers; they are applied in order of place.
    std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.start < b.start; });
    SemanticTokenNumbers numbers;
    numbers.reserve(previous->size());
    qint64 copied = 0;
    for (const Edit& edit : edits) {
        if (edit.start < copied || edit.start > qint64(previous->size()) - edit.deleteCount)
            return std::nullopt;
        numbers.insert(numbers.end(), previous->begin() + copied, previous->begin() + edit.start);
        append(edit.data, numbers);
        copied = edit.start + edit.deleteCount;
    }
    numbers.insert(numbers.end(), previous->begin() + copied, previous->end());
    return numbers;
}

bool LanguageServerClient::offersSemanticTokenDeltas() const
{
    const auto provider = LSPJson::object(m_serverCapabilities, u"semanticTokensProvider");
    const auto full = provider ? LSPJson::object(*provider, u"full") : std::nullopt;
    return full && full->value(u"delta").toBool();
}

QList<LSPSemanticToken> LanguageServerClient::decodeSemanticTokens(const QJsonObject& result,
                                                                   const Platform::TextRope& text,
                                                                   const QStringList& types)
{
    return decodeSemanticTokens(*semanticTokenNumbers(result, nullptr), text, types);
}

QList<LSPSemanticToken> LanguageServerClient::decodeSemanticTokens(const SemanticTokenNumbers& data,
                                                                   const Platform::TextRope& text,
                                                                   const QStringList& types)
{
    return semanticTokens(placeSemanticTokens(data, text, types.size()), types);
}

QList<LSPSemanticToken> LanguageServerClient::semanticTokens(const PlacedTokens& placed, const QStringList& types)
{
    QList<LSPSemanticToken> tokens;
    tokens.reserve(qsizetype(placed.size()));
    for (const PlacedToken& token : placed) {
        if (token.start >= 0)
            tokens.append({Platform::TextRange{token.start, token.length}, types[token.type]});
    }
    return tokens;
}

namespace {

// Walks the tokens of an answer's numbers (five numbers a token, each placed
// relative to the one before), keeping the line and character each starts at.
struct TokenWalk {
    const LanguageServerClient::SemanticTokenNumbers& data;
    const Platform::TextRope& text;
    qsizetype typeCount;
    qint64 lineCount = text.lineBreakCount() + 1;
    qint64 textLength = text.length();
    qint64 line = 0;
    qint64 character = 0;
    // Tokens come line by line: a line's start is looked up once for all of its tokens.
    qint64 startsLine = -1;
    qint64 lineStart = 0;

    void step(std::size_t index)
    {
        const qint64 deltaLine = data[5 * index];
        line += deltaLine;
        character = deltaLine == 0 ? character + data[5 * index + 1] : data[5 * index + 1];
    }
    // The token at `index`, which the walk has just stepped to.
    LanguageServerClient::PlacedToken place(std::size_t index)
    {
        const qint64 length = data[5 * index + 2];
        const qint64 type = data[5 * index + 3];
        if (line < 0 || line >= lineCount || type < 0 || type >= typeCount || length <= 0)
            return {};
        if (line != startsLine) {
            startsLine = line;
            lineStart = text.offsetAfterLineBreak(line);
        }
        const qint64 start = lineStart + character;
        if (start < 0 || start + length > textLength)
            return {};
        return {qsizetype(start), qsizetype(length), qsizetype(type)};
    }
};

} // namespace

LanguageServerClient::PlacedTokens LanguageServerClient::placeSemanticTokens(const SemanticTokenNumbers& data,
                                                                           const Platform::TextRope& text,
                                                                           qsizetype typeCount)
{
    PlacedTokens placed;
    placed.reserve(data.size() / 5);
    TokenWalk walk{data, text, typeCount};
    for (std::size_t i = 0; i < data.size() / 5; ++i) {
        walk.step(i);
        placed.push_back(walk.place(i));
    }
    return placed;
}

std::optional<LanguageServerClient::PlacedChange> LanguageServerClient::placeChangedSemanticTokens(
    const SemanticTokenNumbers& before, const PlacedTokens& placed, const PendingTextChange& edits,
    const SemanticTokenNumbers& now, const Platform::TextRope& text, qsizetype typeCount)
{
    const std::size_t oldCount = before.size() / 5;
    const std::size_t newCount = now.size() / 5;
    if (placed.size() != oldCount || before.size() % 5 || now.size() % 5)
        return std::nullopt;
    const auto same = [&](std::size_t oldIndex, std::size_t newIndex) {
        return std::equal(before.begin() + 5 * oldIndex, before.begin() + 5 * oldIndex + 5, now.begin() + 5 * newIndex);
    };
    // The tokens whose numbers are the same at the start and at the end (both
    // all of them when the edits moved no token: typing in a comment).
    const std::size_t common = std::min(oldCount, newCount);
    std::size_t head = 0;
    while (head < common && same(head, head))
        ++head;
    std::size_t tail = 0;
    while (tail < common && same(oldCount - 1 - tail, newCount - 1 - tail))
        ++tail;
    // The text before the edits is the same in both texts, and the text after
    // them is the same moved by their growth: a kept token lies wholly there.
    const qsizetype editStart = edits.isEmpty() ? std::numeric_limits<qsizetype>::max() : edits.start();
    const qsizetype editEnd = edits.isEmpty() ? 0 : edits.sentEnd();
    const qsizetype growth = edits.isEmpty() ? 0 : edits.currentEnd() - edits.sentEnd();
    std::size_t kept = head;
    while (kept > 0 && (placed[kept - 1].start < 0 || placed[kept - 1].start + placed[kept - 1].length > editStart))
        --kept;
    // The old index of the first token kept at the end: none is kept twice.
    std::size_t keptTail = std::max(oldCount - tail, kept);
    if (oldCount - keptTail > newCount - kept)
        keptTail = oldCount - (newCount - kept);
    while (keptTail < oldCount && (placed[keptTail].start < 0 || placed[keptTail].start < editEnd))
        ++keptTail;
    const std::size_t keptAtEnd = oldCount - keptTail;
    const std::size_t placedUntil = newCount - keptAtEnd;  // the new index of the first token kept at the end

    PlacedChange change;
    change.placed.reserve(newCount);
    change.placed.insert(change.placed.end(), placed.begin(), placed.begin() + qsizetype(kept));
    TokenWalk walk{now, text, typeCount};
    for (std::size_t i = 0; i < std::min(placedUntil + 1, newCount); ++i) {
        walk.step(i);
        if (i < kept)
            continue;
        const PlacedToken token = walk.place(i);
        if (i < placedUntil) {
            change.placed.push_back(token);
            continue;
        }
        // The first token kept at the end must land where the numbers put it:
        // every token after it then does, as the text after it moved whole.
        if (token.start != placed[keptTail].start + growth || token.length != placed[keptTail].length)
            return std::nullopt;
    }
    for (std::size_t i = keptTail; i < oldCount; ++i) {
        PlacedToken token = placed[i];
        if (token.start >= 0)
            token.start += growth;
        change.placed.push_back(token);
    }
    qsizetype from = 0;
    for (std::size_t i = kept; i > 0; --i) {
        if (placed[i - 1].start >= 0) {
            from = placed[i - 1].start + placed[i - 1].length;
            break;
        }
    }
    const qsizetype to = keptAtEnd > 0 ? placed[keptTail].start + growth : text.length();
    change.changedSpan = Platform::TextRange::fromBounds(from, std::max(from, to));
    return change;
}
