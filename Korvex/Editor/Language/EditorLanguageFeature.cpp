#include "EditorLanguageFeature.h"

#include "CompletionPanelController.h"
#include <Korvex/Editor/EditorChrome.h>
#include <Korvex/Editor/EditorEvents.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/Editor/EditorHighlightFeature.h>
#include "EditorLanguageEdits.h"
#include <Korvex/Editor/EditorOverlayLayer.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/EditorHost.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>
#include "GrammarStatusPanelController.h"
#include "HoverPanelController.h"
#include "LanguageDecorations.h"
#include "LanguageHoverCommands.h"
#include "LanguageLocationCommands.h"
#include <Korvex/Editor/ReleaseOnPool.h>
#include <Korvex/Editor/StatusLine.h>

#include <Korvex/Appearance/EditorTheme.h>
#include <Korvex/Appearance/Localization.h>
#include <Korvex/Commands/CommandContext.h>
#include <Platform/UI/Alert.h>
#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Highlighting/HighlightOverlayWriter.h>
#include <Korvex/Highlighting/ProjectSymbolIndex.h>
#include <Korvex/Highlighting/TreeSitterHighlighter.h>
#include <Korvex/Language/LSPServerRegistry.h>
#include <Korvex/Language/LanguageServerClient.h>
#include <Korvex/Markdown/MarkdownHeadingOutline.h>
#include <Korvex/Markdown/MarkdownLint.h>
#include <Korvex/Search/FolderSearch.h>
#include "LanguageCommandIds.h"

#include <Platform/Foundation/UserDefaults.h>
#include <Platform/Text/OverlayLayers.h>
#include <Platform/UI/FileViewer.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

using Platform::TextRange;

namespace {

std::function<void(const QUrl&)> defaultReveal = [](const QUrl& folder) { Platform::FileViewer::activateSelecting({folder}); };

} // namespace

std::function<void(const QUrl& folder)>& EditorLanguageFeature::revealFolder = defaultReveal;

EditorLanguageFeature::ClientFactory& EditorLanguageFeature::clientFactory()
{
    static ClientFactory factory = [](const QUrl& fileURL, const Platform::TextRope& text) {
        return LanguageServerClient::create(fileURL, text);
    };
    return factory;
}

QSet<QString>& EditorLanguageFeature::failedLanguages()
{
    static QSet<QString> failed;
    return failed;
}

EditorLanguageFeature::EditorLanguageFeature(EditorViewController& editor)
    : QObject(&editor)
    , m_editor(editor)
{
    EditorEvents* events = editor.events();
    // Its counts and server state are items of the status line; the split
    // editor's text view answers Ctrl+click and hover like the window's.
    editor.chrome().addStatusItem(this, [this](StatusLine::Inputs& inputs) { statusInputs(inputs); });
    connect(&editor.chrome(), &EditorChrome::textViewAdded, this, [this](EditorTextView* view) { attachGestures(*view); });
    connect(events, &EditorEvents::textChanged, this, [this] { textDidChange(); });
    connect(events, &EditorEvents::documentShown, this, [this] { documentDidChange(); });
    connect(events, &EditorEvents::documentReloaded, this, [this] { documentDidChange(); });
    connect(events, &EditorEvents::appeared, this, [this] {
        attachView();
        // A document shown before its window appeared may have its server
        // already: starting another would parse the whole project twice.
        const std::shared_ptr<Document>& document = m_editor.document();
        if (m_client && !m_client->isStopped() && document && document->fileURL == lspDocumentURL)
            return;
        startLSPIfNeeded();
    });
    // Saved under a new name: the server of the old file no longer serves it.
    connect(events, &EditorEvents::documentSaved, this, [this](const std::shared_ptr<Document>& document) {
        if (document != m_editor.document() || !document->fileURL || m_stateURL == document->fileURL)
            return;
        startLSPIfNeeded();
        scheduleOutlineUpdate();
    });
    connect(events, &EditorEvents::themeChanged, this, [this] {
        applyLSPTokens();
        applyLSPDiagnostics();
    });
    connect(events, &EditorEvents::grammarRecoloured, this, &EditorLanguageFeature::grammarDidRecolour);
    connect(events, &EditorEvents::selectionChanged, this, [this] {
        if (m_hoverPanel)
            m_hoverPanel->hide();
    });
    connect(events, &EditorEvents::scrolled, this, [this] { hidePopups(); });
    connect(events, &EditorEvents::closing, this, [this] {
        for (Platform::Dispatch::WorkItemPtr* item : {&m_outlineWorkItem, &m_hintsWorkItem, &m_hoverWorkItem,
                                                      &m_completionWorkItem, &m_reportWorkItem, &m_syncWorkItem}) {
            if (*item)
                (*item)->cancel();
        }
        stopClient();
        hidePopups();
    });
}

EditorLanguageFeature::~EditorLanguageFeature()
{
    if (m_attachedView && m_attachedView->inlineNoteProvider() == this)
        m_attachedView->setInlineNoteProvider(nullptr);
    stopClient();
}

// ---- state

bool EditorLanguageFeature::isClientReady() const
{
    return m_client && m_client->isReady() && !m_client->isStopped();
}

QList<LSPDiagnostic> EditorLanguageFeature::lspDiagnostics() const
{
    QList<LSPDiagnostic> list;
    list.reserve(qsizetype(m_serverDiagnostics.size()));
    for (const ServerDiagnostic& entry : m_serverDiagnostics) {
        LSPDiagnostic diagnostic = entry.diagnostic;
        if (entry.range)
            diagnostic.range = entry.range->range();
        list.append(diagnostic);
    }
    return list;
}

QList<LSPDiagnostic> EditorLanguageFeature::allDiagnostics() const
{
    QList<LSPDiagnostic> list = lspDiagnostics();
    list += compilerDiagnostics;
    if (m_editor.isMarkdownDocument() && m_editor.editorTextView())
        list += MarkdownLint::diagnostics(currentText());
    return list;
}

qsizetype EditorLanguageFeature::diagnosticCount() const
{
    // The status line asks on every key and caret move: counting never copies the
    // lists or lints the text again; the lint's count is the one last painted.
    const bool linted = m_editor.isMarkdownDocument() && m_editor.editorTextView();
    return qsizetype(m_serverDiagnostics.size()) + compilerDiagnostics.size() + (linted ? m_paintedLintCount : 0);
}

QString EditorLanguageFeature::currentText() const
{
    EditorTextView* view = m_editor.editorTextView();
    return view ? view->textStorage()->text() : QString();
}

QString EditorLanguageFeature::extension() const
{
    return m_editor.documentExtension();
}

void EditorLanguageFeature::attachView()
{
    EditorTextView* view = m_editor.editorTextView();
    if (!view || view == m_attachedView)
        return;
    m_attachedView = view;
    view->setInlineNoteProvider(this);
    attachGestures(*view);
}

void EditorLanguageFeature::attachGestures(EditorTextView& view)
{
    QPointer<EditorLanguageFeature> weak(this);
    QPointer<EditorTextView> weakView(&view);
    view.onHoverRequest = [weak, weakView](qsizetype offset, QPointF point) {
        if (weak && weakView)
            weak->hoverRequested(weakView.data(), offset, point);
    };
    view.onCommandClick = [weak](qsizetype offset) {
        if (weak)
            LanguageLocationCommands::goToDefinition(*weak, offset);
    };
}

// ---- events

void EditorLanguageFeature::clearSwitchNotes()
{
    const bool noted = m_noteInlayHints || m_noteCodeLens;
    m_noteInlayHints = m_noteCodeLens = false;
    if (noted)
        m_editor.updateStatusBar();
}

void EditorLanguageFeature::documentDidChange()
{
    clearSwitchNotes();
    attachView();
    hidePopups();
    startLSPIfNeeded();
    // The reset took the underlines away; the lint's come back at once.
    if (m_editor.isMarkdownDocument())
        applyLSPDiagnostics();
    scheduleOutlineUpdate();
    refreshSidebarDiagnostics();
}

void EditorLanguageFeature::textDidChange()
{
    clearSwitchNotes();
    attachView();
    if (m_hoverPanel)
        m_hoverPanel->hide();
    if (m_editor.isMarkdownDocument())
        applyLSPDiagnostics();
    scheduleLSPHints();
    scheduleOutlineUpdate();
    {
        const bool hadCompilerDiagnostics = !compilerDiagnostics.isEmpty();
        compilerDiagnostics.clear();
        // The server's underlines follow the edit by themselves: only a change
        // of the list is drawn at once; the file's entry in the application-wide
        // list is brought up to date when the typing pauses.
        if (hadCompilerDiagnostics)
            applyLSPDiagnostics();
        else if (!m_editor.isMarkdownDocument())
            rearm(m_reportWorkItem, 0.35, &EditorLanguageFeature::applyLSPDiagnostics);
        m_editor.updateStatusBar();
    }
    EditorTextView* view = m_editor.editorTextView();
    if (!view)
        return;
    const TextRange selection = view->selectedRange();
    if (selection.length == 0 && selection.location > 0 && view->textStorage()->characterAt(selection.location - 1) == u'.')
        rearm(m_completionWorkItem, 0.25, &EditorLanguageFeature::requestAutoCompletion);
}

void EditorLanguageFeature::storageDidChange(const Platform::TextChange& change)
{
    if (!m_client || m_client->isStopped())
        return;
    // A few screens apart, two edits still go as one span; further apart, as
    // two changes, so that the text between them is never sent again.
    constexpr qsizetype foldReach = 64 * 1024;
    if (!m_unsentChange.isEmpty() && !m_unsentChange.isNear(change, foldReach)) {
        sendUnsent(change);
        return;
    }
    m_unsentChange.add(change);
    m_sinceEdit.start();
    // Typing goes on: colours asked for the text sent before would be stale.
    m_client->editPending();
    // The text goes to the server when the typing pauses (every request sends
    // it first): a server such as clangd rebuilds the file for each change it
    // is sent, which cost it 35-45 ms of CPU on every key of a large C file.
    // The pause is the hints' delay: with a shorter one, keys a quarter of a
    // second apart on a loaded machine sent the text between keys.
    rearm(m_syncWorkItem, 0.35, &EditorLanguageFeature::sendPendingText);
}

void EditorLanguageFeature::sendPendingText()
{
    if (!m_syncWorkItem || m_syncWorkItem->isCancelled())
        return;
    sendUnsent(std::nullopt);
}

void EditorLanguageFeature::sendUnsent(std::optional<Platform::TextChange> distantEdit)
{
    if (m_syncWorkItem)
        m_syncWorkItem->cancel();
    const PendingTextChange unsent = std::exchange(m_unsentChange, {});
    const std::shared_ptr<Platform::TextStorage> storage = syncedStorage();
    if (!m_client || m_client->isStopped() || !storage || unsent.isEmpty())
        return;
    // The storage already holds the distant edit: one before the span moved it.
    const qsizetype shift = distantEdit && distantEdit->location < unsent.start() ? distantEdit->delta() : 0;
    QList<LanguageServerClient::ContentChange> changes{
        {unsent.start(), unsent.sentLength(), storage->substring(TextRange{unsent.start() + shift, unsent.currentLength()})}};
    if (distantEdit)
        changes.append({distantEdit->location, distantEdit->removedLength, storage->substring(distantEdit->insertedRange())});
    // The client's copy no longer matching the document would put every later
    // position in the wrong place: the whole text mends it.
    // The tokens are asked for the usual delay after the edit, not after the
    // text was held back: the pause in typing has already run that long.
    const double sinceEdit = m_sinceEdit.isValid() ? double(m_sinceEdit.elapsed()) / 1000.0 : 0.0;
    const double tokensDelay = std::max(0.0, LanguageServerClient::semanticTokensDelay - sinceEdit);
    if (!m_client->changeDocument(changes, tokensDelay) || m_client->documentText().length() != storage->length())
        m_client->updateDocument(storage->snapshot().rope());
}

std::shared_ptr<Platform::TextStorage> EditorLanguageFeature::syncedStorage() const
{
    const std::shared_ptr<Document>& document = m_editor.document();
    return document ? document->textStorage() : nullptr;
}

void EditorLanguageFeature::rearm(Platform::Dispatch::WorkItemPtr& item, double seconds,
                                  void (EditorLanguageFeature::*job)())
{
    if (item)
        item->cancel();
    item = Platform::Dispatch::makeWorkItem([self = QPointer<EditorLanguageFeature>(this), job] {
        if (self)
            (self.data()->*job)();
    });
    Platform::Dispatch::mainAsyncAfter(seconds, item);
}

bool EditorLanguageFeature::autoCompletionPendingForTesting() const
{
    return m_completionWorkItem && !m_completionWorkItem->isCancelled();
}

bool EditorLanguageFeature::textSendPendingForTesting() const
{
    return m_syncWorkItem && !m_syncWorkItem->isCancelled();
}

// ---- the client

void EditorLanguageFeature::startLSPIfNeeded()
{
    stopClient();
    lspDocumentURL.reset();
    lspTokens.clear();
    m_serverDiagnostics.clear();
    compilerDiagnostics.clear();
    m_serverStopped = false;
    m_stateURL = m_editor.document() ? m_editor.document()->fileURL : std::nullopt;
    if (m_outlineWorkItem)
        m_outlineWorkItem->cancel();
    clearLSPAttributes();
    m_editor.updateStatusBar();

    const std::shared_ptr<Document>& document = m_editor.document();
    if (!document || !document->fileURL || !m_editor.editorTextView())
        return;
    const auto configuration = LSPServerRegistry::configuration(*document->fileURL);
    if (!configuration || failedLanguages().contains(configuration->languageID))
        return;
    // Started from the event loop: a quick run of document switches starts only the last.
    const quint64 generation = ++m_clientGeneration;
    QTimer::singleShot(0, this, [this, generation] { startClient(generation); });
}

void EditorLanguageFeature::startClient(quint64 generation)
{
    const std::shared_ptr<Document>& document = m_editor.document();
    if (generation != m_clientGeneration || m_client || !document || !document->fileURL || !m_editor.editorTextView())
        return;
    const QUrl url = *document->fileURL;
    // The client's copy shares the rope's chunks with the document: a long text
    // is not held twice, and when no server starts nothing was copied.
    std::shared_ptr<LanguageServerClient> client = clientFactory()(url, document->textStorage()->snapshot().rope());
    if (!client) {
        // Known but not startable: say nothing and try no more in this session.
        if (const auto configuration = LSPServerRegistry::configuration(url);
            configuration && configuration->resolve())
            failedLanguages().insert(configuration->languageID);
        return;
    }
    m_client = client;
    lspDocumentURL = url;
    m_unsentChange.clear();
    m_storageConnection = connect(document->textStorage().get(), &Platform::TextStorage::textChanged, this,
                                  &EditorLanguageFeature::storageDidChange);
    QPointer<EditorLanguageFeature> weak(this);
    const std::weak_ptr<LanguageServerClient> weakClient = client;
    auto current = [weak, weakClient]() -> EditorLanguageFeature* {
        const auto locked = weakClient.lock();
        return weak && locked && weak->m_client == locked ? weak.data() : nullptr;
    };
    client->onStateChange = [current](bool running) {
        if (EditorLanguageFeature* self = current())
            self->clientStateChanged(running);
    };
    client->onDiagnostics = [current](const QList<LSPDiagnostic>& diagnostics) {
        if (EditorLanguageFeature* self = current())
            self->diagnosticsArrived(diagnostics);
    };
    client->onSemanticTokens = [current, weakClient](const QList<LSPSemanticToken>& tokens) {
        EditorLanguageFeature* self = current();
        if (const auto locked = weakClient.lock(); self && locked)
            self->semanticTokensArrived(tokens, locked->tokensChangedSpan());
    };
    // What a command (a code action's, a lens's) changes comes back as an edit to apply.
    // The server hears what came of it: a refusal or a partial change is never "applied".
    client->onApplyEdit = [current](const LSPWorkspaceEdit& edit, const LanguageServerClient::ApplyEditReply& reply) {
        EditorLanguageFeature* self = current();
        if (!self) {
            reply(QStringLiteral("the document is no longer shown"));
            return;
        }
        // Applied after the server's message is handled: applying may ask the user.
        Platform::Dispatch::mainAsync([weak = QPointer<EditorLanguageFeature>(self), edit, reply] {
            if (!weak) {
                reply(QStringLiteral("the document's window closed"));
                return;
            }
            reply(EditorFeatures::of<EditorLanguageEdits>(weak->m_editor).applyWorkspaceEdit(edit).failureReason());
        });
    };
    if (client->isReady())
        clientStateChanged(true);
    m_editor.updateStatusBar();
}

void EditorLanguageFeature::clientStateChanged(bool running)
{
    if (running) {
        // The handshake announced the text of the start; the current text asks for tokens too.
        m_unsentChange.clear();
        if (m_syncWorkItem)
            m_syncWorkItem->cancel();
        if (const auto storage = syncedStorage())
            m_client->updateDocument(storage->snapshot().rope());
        scheduleOutlineUpdate();
        scheduleLSPHints();
        m_editor.updateStatusBar();
        return;
    }
    qWarning("language server of %s stopped: %s", qPrintable(m_client->serverConfiguration().languageID),
             qPrintable(m_client->lastError().value_or(QString())));
    if (!m_client->isReady())
        failedLanguages().insert(m_client->serverConfiguration().languageID);
    m_serverStopped = true;
    // Released from the event loop: this runs inside the client's own call.
    std::shared_ptr<LanguageServerClient> ended = std::exchange(m_client, nullptr);
    QTimer::singleShot(0, this, [ended] {});
    lspTokens.clear();
    m_editor.updateStatusBar();
}

void EditorLanguageFeature::stopClient()
{
    disconnect(m_storageConnection);
    m_unsentChange.clear();
    if (!m_client)
        return;
    m_client->onStateChange = {};
    m_client->onDiagnostics = {};
    m_client->onSemanticTokens = {};
    m_client->onApplyEdit = {};
    m_client->stop();
    m_client.reset();
}

void EditorLanguageFeature::diagnosticsArrived(const QList<LSPDiagnostic>& diagnostics)
{
    const std::shared_ptr<Document>& document = m_editor.document();
    if (!document)
        return;
    Platform::TextStorage& storage = *document->textStorage();
    m_serverDiagnostics.clear();
    const bool accepted = document->fileURL && acceptsServerDiagnostics(*document->fileURL);
    for (const LSPDiagnostic& diagnostic : accepted ? diagnostics : QList<LSPDiagnostic>()) {
        // The answer was computed against an older text: cut to this one before
        // anything uses it. A point stays a point, at the end of the text too (a
        // missing ';' there): asked for its fixes, the server knows it by its range.
        const qsizetype start = std::clamp<qsizetype>(diagnostic.range.location, 0, storage.length());
        const TextRange range{start, std::clamp<qsizetype>(diagnostic.range.end(), start, storage.length()) - start};
        if (range.length == 0 && diagnostic.range.length > 0)
            continue;
        ServerDiagnostic entry{diagnostic, std::make_unique<Platform::MovingRange>(storage, range)};
        entry.diagnostic.range = range;
        m_serverDiagnostics.push_back(std::move(entry));
    }
    applyLSPDiagnostics();
    m_editor.updateStatusBar();
}

void EditorLanguageFeature::semanticTokensArrived(const QList<LSPSemanticToken>& tokens,
                                                  std::optional<TextRange> changedSpan)
{
    EditorTextView* view = m_editor.editorTextView();
    if (!view) {
        m_tokensLayerExact = false;
        return;
    }
    // Tokens of the text last sent, with typing since that the server has not
    // been sent, would colour the characters where their names were: letters
    // typed in a comment took a name's colour. The painted ones moved with the
    // edits; sending the typing asks for tokens of its text. What changed
    // between the painted ones and the next answer is no longer known.
    if (!m_unsentChange.isEmpty()) {
        m_tokensLayerExact = false;
        return;
    }
    const bool inSpan = changedSpan && m_tokensLayerExact;
    releaseOnPool(std::exchange(lspTokens, tokens));
    m_tokensRevision = view->textStorage()->revision();
    // After a pause in typing the server's answer differs from the colours
    // shown around the edit alone: painting the whole file's tokens again
    // kept the window busy after every answer.
    if (inSpan)
        applyLSPTokens(*changedSpan);
    else
        applyLSPTokens();
    m_editor.updateStatusBar();
}

// ---- painting

void EditorLanguageFeature::clearLSPAttributes()
{
    m_tokensLayerExact = false;
    for (EditorTextView* view : m_editor.textViews()) {
        view->layoutManager().clearOverlays(EditorOverlayLayer::semanticTokens);
        view->layoutManager().clearOverlays(EditorOverlayLayer::diagnostics);
        view->update();
    }
}

void EditorLanguageFeature::applyLSPTokens()
{
    EditorTextView* view = m_editor.editorTextView();
    if (!view || view->textStorage()->isEmpty())
        return;
    // Tokens of an older text would colour the wrong characters; the painted
    // ones moved with the edits and stay until the next answer.
    if (view->textStorage()->revision() == m_tokensRevision || lspTokens.isEmpty()) {
        const auto runs = LanguageDecorations::semanticTokenOverlays(
            lspTokens, view->textStorage()->length(), EditorViewController::resolvedEditorTheme().colors);
        // The server answers after every pause in typing, mostly with the
        // tokens already shown: only the lines where they differ are painted.
        for (EditorTextView* each : m_editor.textViews()) {
            if (const auto repaint = HighlightOverlayWriter::replaceLayerChanges(each->layoutManager(),
                                                                                 EditorOverlayLayer::semanticTokens, runs))
                each->updateLinesOf(*repaint);
        }
        m_tokensLayerExact = view->textStorage()->revision() == m_tokensRevision;
    }
    applyLSPDiagnostics();
}

void EditorLanguageFeature::applyLSPTokens(TextRange span)
{
    EditorTextView* view = m_editor.editorTextView();
    if (!view)
        return;
    const qsizetype length = view->textStorage()->length();
    span = TextRange::fromBounds(std::clamp<qsizetype>(span.location, 0, length), std::clamp<qsizetype>(span.end(), 0, length));
    // The tokens come in the order of the text.
    const auto first = std::partition_point(lspTokens.cbegin(), lspTokens.cend(), [&](const LSPSemanticToken& token) {
        return token.range.end() <= span.location;
    });
    const auto last = std::partition_point(first, lspTokens.cend(), [&](const LSPSemanticToken& token) {
        return token.range.location < span.end();
    });
    const auto runs = LanguageDecorations::semanticTokenOverlays(QList<LSPSemanticToken>(first, last), length,
                                                                 EditorViewController::resolvedEditorTheme().colors);
    for (EditorTextView* each : m_editor.textViews()) {
        // Mostly the answer repeats what the edits left there: nothing to paint.
        if (each->layoutManager().overlaysInRange(EditorOverlayLayer::semanticTokens, span) == runs)
            continue;
        each->layoutManager().replaceOverlays(EditorOverlayLayer::semanticTokens, span, runs);
        each->updateLinesOf(span);
    }
}

void EditorLanguageFeature::grammarDidRecolour(TextRange span)
{
    EditorTextView* view = m_editor.editorTextView();
    // The server's tokens of this very text are its word, in comments too (a
    // branch the preprocessor leaves out comes as one).
    if (!view || view->textStorage()->revision() == m_tokensRevision
        || view->layoutManager().overlaysInRange(EditorOverlayLayer::semanticTokens, span).empty())
        return;
    // Painted for an older text and moved with the edits since, a name's colour
    // stays on its letters after a "/*" or a quote typed before it has made
    // them a comment or a string, until the server's answer: seconds on a long
    // file. The grammar's colour shows there instead.
    for (const TextRange prose : EditorFeatures::of<EditorHighlightFeature>(m_editor).commentsAndStrings(span)) {
        for (EditorTextView* each : m_editor.textViews()) {
            if (each->textStorage() != view->textStorage()
                || each->layoutManager().overlaysInRange(EditorOverlayLayer::semanticTokens, prose).empty())
                continue;
            m_tokensLayerExact = false;
            each->layoutManager().removeOverlays(EditorOverlayLayer::semanticTokens, prose);
            each->updateLinesOf(prose);
        }
    }
}

void EditorLanguageFeature::applyLSPDiagnostics()
{
    EditorTextView* view = m_editor.editorTextView();
    if (!view)
        return;
    const QList<LSPDiagnostic> diagnostics = allDiagnostics();
    const qsizetype lintCount = diagnostics.size() - qsizetype(m_serverDiagnostics.size()) - compilerDiagnostics.size();
    if (std::exchange(m_paintedLintCount, lintCount) != lintCount)
        m_editor.updateStatusBar();
    const auto runs = LanguageDecorations::diagnosticOverlays(diagnostics, *view->textStorage(),
                                                              EditorViewController::resolvedEditorTheme().colors);
    for (EditorTextView* each : m_editor.textViews()) {
        // A server publishes after every change, mostly the same list moved along
        // with the text: that repaints nothing.
        Platform::OverlayLayers laidOut;
        laidOut.replace(EditorOverlayLayer::diagnostics, TextRange::none(), runs);
        if (each->layoutManager().overlays(EditorOverlayLayer::diagnostics) == laidOut.runs(EditorOverlayLayer::diagnostics))
            continue;
        each->layoutManager().replaceOverlays(EditorOverlayLayer::diagnostics, TextRange::none(), runs);
        each->update();
    }
    const std::shared_ptr<Document>& document = m_editor.document();
    if (document && document->fileURL)
        m_editor.host().updateWorkspaceDiagnostics(
            *document->fileURL, LanguageDecorations::located(*document->fileURL, diagnostics, *view->textStorage()));
    refreshSidebarDiagnostics();
}

void EditorLanguageFeature::refreshSidebarDiagnostics()
{
    if (onDiagnosticsChanged)
        onDiagnosticsChanged();
}

// ---- outline

void EditorLanguageFeature::scheduleOutlineUpdate()
{
    rearm(m_outlineWorkItem, 0.4, &EditorLanguageFeature::updateShownOutline);
}

void EditorLanguageFeature::updateShownOutline()
{
    // An outline not on screen is asked for when it is shown. Asked after
    // every pause in typing, a language server sent a large file's symbols
    // for nobody to see, and reading them kept the window busy after the keys.
    if (onOutline && (!isOutlineShown || isOutlineShown()))
        requestOutlineUpdate();
}

void EditorLanguageFeature::requestOutlineUpdate()
{
    EditorTextView* view = m_editor.editorTextView();
    if (!view)
        return;
    const std::shared_ptr<Document> document = m_editor.document();
    const QString ext = extension();
    const quint64 generation = ++m_outlineGeneration;
    if (LanguageDecorations::isMarkdownExtension(ext)) {
        outline = markdownHeadingSymbols(currentText());
        outlineReady();
        return;
    }
    // The rope's snapshot, not a flat copy: a request waiting on the server,
    // or an outline nobody can make for this kind of file, must not keep a
    // second copy of a long text alive.
    QPointer<EditorLanguageFeature> weak(this);
    auto apply = [weak, document, snapshot = view->textStorage()->snapshot(), ext,
                  generation](QList<LSPDocumentSymbol> symbols) {
        if (weak && generation == weak->m_outlineGeneration)
            weak->applyOutline(std::move(symbols), document, snapshot, ext);
    };
    if (isClientReady() && m_client->supports(QStringLiteral("documentSymbolProvider"))) {
        sendPendingText();
        m_client->requestDocumentSymbols(apply);
        return;
    }
    apply({});
}

void EditorLanguageFeature::applyOutline(QList<LSPDocumentSymbol> symbols, const std::shared_ptr<Document>& document,
                                         const Platform::TextSnapshot& snapshot, const QString& ext)
{
    EditorTextView* view = m_editor.editorTextView();
    const quint64 revision = snapshot.revision();
    // The user switched documents or typed meanwhile: a newer request follows.
    if (!view || document != m_editor.document() || view->textStorage()->revision() != revision)
        return;
    if (!symbols.isEmpty()) {
        outline = std::move(symbols);
        outlineReady();
        return;
    }
    // The tree-sitter outline reads the colouring's tree of this document (its
    // own parse without one): off the interface thread, which is also where
    // the text is flattened, and only for a language that has symbols.
    QPointer<EditorLanguageFeature> weak(this);
    const quint64 generation = m_outlineGeneration;
    const std::optional<QString> session =
        document ? std::optional(EditorHighlightFeature::highlightSessionID(*document)) : std::nullopt;
    Platform::Dispatch::globalAsync(Platform::Dispatch::makeWorkItem([weak, document, snapshot, ext, generation,
                                                                      session] {
        const TreeSitterHighlighter& highlighter = TreeSitterHighlighter::shared();
        QList<LSPDocumentSymbol> found;
        if (highlighter.supportsSymbols(ext) && snapshot.length() <= EditorHighlightFeature::treeSitterTextLimit)
            found = LanguageDecorations::outlineFromTreeSitter(highlighter.symbols(snapshot.text(), ext, session));
        const quint64 revision = snapshot.revision();
        Platform::Dispatch::mainAsync(Platform::Dispatch::makeWorkItem([weak, document, revision, generation,
                                                                        found = std::move(found)] {
            if (!weak || generation != weak->m_outlineGeneration)
                return;
            EditorTextView* view = weak->m_editor.editorTextView();
            if (!view || document != weak->m_editor.document() || view->textStorage()->revision() != revision)
                return;
            weak->outline = found;
            weak->outlineReady();
        }));
    }));
}

void EditorLanguageFeature::outlineReady()
{
    if (onOutline)
        onOutline(outline);
}

// ---- hints and lenses

void EditorLanguageFeature::scheduleLSPHints()
{
    rearm(m_hintsWorkItem, 0.35, &EditorLanguageFeature::requestLSPHints);
}

void EditorLanguageFeature::requestLSPHints()
{
    EditorTextView* view = m_editor.editorTextView();
    if (!view)
        return;
    QPointer<EditorLanguageFeature> weak(this);
    auto redraw = [weak] {
        if (weak && weak->m_editor.editorTextView())
            weak->m_editor.editorTextView()->updateHintLabels();
    };
    const bool ready = isClientReady();
    if (ready)
        sendPendingText();
    // An answer placed against a text edited since is dropped: the edit asked
    // for hints again. One equal to what is shown changes nothing on screen.
    const auto current = [weak, storage = std::weak_ptr(view->textStorage()), revision = view->textStorage()->revision()] {
        EditorTextView* shown = weak ? weak->m_editor.editorTextView() : nullptr;
        return shown && shown->textStorage() == storage.lock() && shown->textStorage()->revision() == revision;
    };
    if (ready && m_editor.showInlayHints() && m_client->offersInlayHints()) {
        m_client->requestInlayHints(m_editor.editorVisibleCharacterRange(4000),
                                    [weak, redraw, current, text = std::weak_ptr<const Platform::TextStorage>(view->textStorage())](
                                        QList<LSPInlayHint> hints) {
            if (!current() || (hints == weak->inlayHints && weak->inlayHintsText.lock() == text.lock()))
                return;
            weak->inlayHints = std::move(hints);
            weak->inlayHintsText = text;
            redraw();
        });
    } else {
        inlayHints.clear();
        redraw();
    }
    if (ready && m_editor.showCodeLens() && m_client->supports(QStringLiteral("codeLensProvider"))) {
        m_client->requestCodeLens([weak, redraw](QList<LSPCodeLens> lenses) {
            if (!weak)
                return;
            weak->codeLenses = std::move(lenses);
            redraw();
        });
    } else {
        codeLenses.clear();
        redraw();
    }
}

std::vector<InlineHint> EditorLanguageFeature::inlineHints() const
{
    std::vector<InlineHint> hints;
    EditorTextView* view = m_editor.editorTextView();
    if (!view || view->textStorage() != inlayHintsText.lock())
        return hints;
    const qsizetype length = view->textStorage()->length();
    for (const LSPInlayHint& hint : inlayHints) {
        if (hint.offset >= 0 && hint.offset <= length)
            hints.push_back({hint.offset, hint.label, hint.paddingLeft});
    }
    return hints;
}

std::vector<InlineLens> EditorLanguageFeature::inlineLenses() const
{
    std::vector<InlineLens> lenses;
    EditorTextView* view = m_editor.editorTextView();
    const qsizetype length = view ? view->textStorage()->length() : 0;
    for (const LSPCodeLens& lens : codeLenses) {
        if (lens.range.location < 0 || lens.range.location > length)
            continue;
        lenses.push_back({TextRange{lens.range.location, std::min(lens.range.length, length - lens.range.location)},
                          lens.command ? std::optional<QString>(lens.command->title) : std::nullopt});
    }
    return lenses;
}

void EditorLanguageFeature::lensPressed(std::size_t index)
{
    const std::vector<InlineLens> shown = inlineLenses();
    if (index >= shown.size())
        return;
    for (const LSPCodeLens& lens : std::as_const(codeLenses)) {
        if (lens.range.location == shown[index].range.location) {
            executeCodeLens(lens);
            return;
        }
    }
}

void EditorLanguageFeature::executeCodeLens(const LSPCodeLens& lens)
{
    if (!isClientReady())
        return;
    sendPendingText();
    if (lens.command) {
        m_client->executeCommand(*lens.command);
        return;
    }
    const std::weak_ptr<LanguageServerClient> weakClient = m_client;
    m_client->resolveCodeLens(lens, [weakClient](LSPCodeLens resolved) {
        if (const auto client = weakClient.lock(); client && resolved.command)
            client->executeCommand(*resolved.command);
    });
}

void EditorLanguageFeature::menuToggleInlayHints()
{
    m_editor.setShowInlayHints(!m_editor.showInlayHints());
    Platform::UserDefaults::standard().setBool(QStringLiteral("ShowInlayHints"), m_editor.showInlayHints());
    m_noteInlayHints = m_editor.showInlayHints();
    if (!m_editor.showInlayHints()) {
        inlayHints.clear();
        if (EditorTextView* view = m_editor.editorTextView())
            view->updateHintLabels();
    }
    scheduleLSPHints();
    m_editor.updateStatusBar();
}

void EditorLanguageFeature::menuToggleCodeLens()
{
    m_editor.setShowCodeLens(!m_editor.showCodeLens());
    Platform::UserDefaults::standard().setBool(QStringLiteral("ShowCodeLens"), m_editor.showCodeLens());
    m_noteCodeLens = m_editor.showCodeLens();
    if (!m_editor.showCodeLens()) {
        codeLenses.clear();
        if (EditorTextView* view = m_editor.editorTextView())
            view->updateHintLabels();
    }
    scheduleLSPHints();
    m_editor.updateStatusBar();
}

// ---- hover and completion

void EditorLanguageFeature::hoverRequested(EditorTextView* view, qsizetype offset, QPointF point)
{
    // The pointer rested: ask once the delay passed without a new position.
    m_hoverOffset = offset;
    if (m_hoverWorkItem)
        m_hoverWorkItem->cancel();
    QPointer<EditorLanguageFeature> weak(this);
    QPointer<EditorTextView> weakView(view);
    m_hoverWorkItem = Platform::Dispatch::makeWorkItem([weak, weakView, offset, point] {
        if (!weak || weak->m_hoverOffset != offset || !weak->isClientReady()
            || !weak->m_client->supports(QStringLiteral("hoverProvider")))
            return;
        LanguageHoverCommands::requestHover(*weak, offset, point, true, weakView.data());
    });
    Platform::Dispatch::mainAsyncAfter(0.45, m_hoverWorkItem);
}

void EditorLanguageFeature::requestAutoCompletion()
{
    if (!isClientReady() || !m_client->supports(QStringLiteral("completionProvider")))
        return;
    LanguageHoverCommands::requestCompletions(*this, true);
}

HoverPanelController& EditorLanguageFeature::ensureHoverPanel()
{
    if (!m_hoverPanel) {
        EditorTextView* view = m_editor.editorTextView();
        m_hoverPanel = std::make_unique<HoverPanelController>(view ? view->window() : nullptr);
    }
    return *m_hoverPanel;
}

CompletionPanelController& EditorLanguageFeature::ensureCompletionPanel()
{
    if (!m_completionPanel) {
        EditorTextView* view = m_editor.editorTextView();
        m_completionPanel = std::make_unique<CompletionPanelController>(view ? view->window() : nullptr);
    }
    return *m_completionPanel;
}

void EditorLanguageFeature::hidePopups()
{
    if (m_hoverPanel)
        m_hoverPanel->hide();
}

// ---- panels and commands

void EditorLanguageFeature::showLanguageList(const QString& title, QList<LanguageListEntry> entries, const QRectF& rect)
{
    EditorTextView* view = m_editor.editorTextView();
    if (!view || entries.isEmpty()) {
        QApplication::beep();
        return;
    }
    ++m_listTicket;
    m_listPanel = std::make_unique<LanguageListPanelController>(Localization::string(title), view->window());
    m_listPanel->show(std::move(entries), rect, view);
}

void EditorLanguageFeature::menuShowGrammarDownloads()
{
    if (!m_grammarPanel)
        m_grammarPanel = std::make_unique<GrammarStatusPanelController>(m_editor.isViewLoaded() ? m_editor.view()->window() : nullptr);
    m_grammarPanel->show(m_editor.isViewLoaded() ? m_editor.view()->window() : nullptr);
}

void EditorLanguageFeature::menuSearchFolderNames()
{
    const std::shared_ptr<Document>& document = m_editor.document();
    QUrl root;
    if (document && document->fileURL)
        root = ProjectSymbolIndex::root(*document->fileURL);
    else
        root = QUrl::fromLocalFile(QDir::currentPath());
    EditorTextView* view = m_editor.editorTextView();
    if (!view)
        return;
    const QRectF rect = m_editor.caretViewRect(view->selectedRange().location);
    QPointer<EditorLanguageFeature> weak(this);
    Platform::Dispatch::globalAsync(Platform::Dispatch::makeWorkItem([weak, root, rect] {
        std::vector<FolderSearchResult> results = FolderSearch::find(root, QString(), false, 2000);
        Platform::Dispatch::mainAsync(Platform::Dispatch::makeWorkItem([weak, root, rect, results = std::move(results)] {
            if (!weak)
                return;
            if (results.empty()) {
                // A beep alone looks like nothing happened: say what was searched.
                Platform::Alert alert;
                alert.alertStyle = Platform::Alert::Style::informational;
                alert.messageText = Localization::string(QStringLiteral("沒有可列出的資料夾"));
                alert.informativeText = Localization::format(
                    QStringLiteral("「%@」之下沒有子資料夾（隱藏資料夾與 build、node_modules 等資料夾不列出）。"),
                    {QDir::toNativeSeparators(root.toLocalFile())});
                alert.addButton(Localization::string(QStringLiteral("好")));
                EditorTextView* view = weak->m_editor.editorTextView();
                alert.beginSheet(view ? view->window() : nullptr, [](int) {});
                return;
            }
            QList<LanguageListEntry> entries;
            for (const FolderSearchResult& result : results) {
                const QUrl url = result.url;
                entries.append({result.name, result.relativePath, [url] {
                                    if (revealFolder)
                                        revealFolder(url);
                                }});
            }
            weak->showLanguageList(QStringLiteral("資料夾名稱"), entries, rect);
        }));
    }));
}

void EditorLanguageFeature::statusInputs(StatusLine::Inputs& inputs) const
{
    inputs.languageClientAttached = m_client != nullptr;
    inputs.languageTokensEmpty = lspTokens.isEmpty();
    inputs.languageServerStopped = m_serverStopped;
    inputs.diagnostics = diagnosticCount();
    // A switch the user has just turned on that can show nothing with this
    // server says so instead of staying silent; a server that simply offers
    // neither is no news on every file, and the note goes with the next edit.
    const bool ready = isClientReady();
    inputs.inlayHintsUnavailable =
        ready && m_noteInlayHints && m_editor.showInlayHints() && !m_client->offersInlayHints();
    inputs.codeLensUnavailable =
        ready && m_noteCodeLens && m_editor.showCodeLens() && !m_client->supports(QStringLiteral("codeLensProvider"));
}

namespace {

using namespace KeyEquivalents;

// The switches' marks: the state of the editor the command reaches, which its
// item toggles.
std::optional<bool> inlayHintsMark(const CommandContext& context)
{
    return context.editor ? std::optional(context.editor->showInlayHints()) : std::nullopt;
}
std::optional<bool> codeLensMark(const CommandContext& context)
{
    return context.editor ? std::optional(context.editor->showCodeLens()) : std::nullopt;
}

// What the interface shows of the commands registered here.
const CommandDescription commandDescriptions[] = {
    {.id = LanguageCommandIds::toggleInlayHints, .title = "顯示 Inlay Hints", .checked = inlayHintsMark},
    {.id = LanguageCommandIds::toggleCodeLens, .title = "顯示 Code Lens", .checked = codeLensMark},
    {.id = LanguageCommandIds::showGrammarDownloads, .title = "語法套件狀態…", .image = "shippingbox", .toolbar = {.symbol = "puzzlepiece.extension"}},
    {.id = LanguageCommandIds::searchFolderNames, .title = "搜尋資料夾名稱…", .toolbar = {.symbol = "folder.badge.questionmark"}},
};

} // namespace

void EditorLanguageFeature::registerCommands(CommandRegistry& registry)
{
    registry.describe(commandDescriptions);
    auto add = [&registry](const char* selector, void (EditorLanguageFeature::*run)()) {
        registry.add(QString::fromLatin1(selector), CommandReceiver::editor,
                     [run](const CommandContext& context) { (EditorFeatures::of<EditorLanguageFeature>(*context.editor).*run)(); });
    };
    add(LanguageCommandIds::showGrammarDownloads, &EditorLanguageFeature::menuShowGrammarDownloads);
    add(LanguageCommandIds::searchFolderNames, &EditorLanguageFeature::menuSearchFolderNames);
    add(LanguageCommandIds::toggleInlayHints, &EditorLanguageFeature::menuToggleInlayHints);
    add(LanguageCommandIds::toggleCodeLens, &EditorLanguageFeature::menuToggleCodeLens);
}
