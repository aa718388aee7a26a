// Colouring of the shown text in two layers: the regular-expression layer
// (every language with a rule table) and the tree-sitter layer above it. Both
// run off the interface thread on a snapshot of the storage and come back
// only while the text is still the one they read: a result carries the
// request's generation and the storage's revision, and anything older is
// dropped. Each layer owns an overlay layer of the layout manager, so removing
// "what this layer painted" is clearing that layer, and its colours follow
// edits until the next pass.

#include "EditorViewController.h"

#include "EditorOverlayLayer.h"
#include "EditorTextView.h"

#include <Korvex/Appearance/EditorTheme.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Highlighting/GrammarManager.h>
#include <Korvex/Highlighting/HighlightOverlayWriter.h>
#include <Korvex/Highlighting/SyntaxHighlighter.h>
#include <Korvex/Highlighting/TreeSitterHighlighter.h>

#include <Platform/Foundation/NotificationCenter.h>
#include <Platform/Foundation/UserDefaults.h>
#include <Platform/Text/Storage/TextStorage.h>

#include <QFileInfo>

namespace {

constexpr double regexDelay = 0.12;
constexpr double treeSitterDelay = 0.18;
// Longer texts are coloured only around what is visible.
constexpr qsizetype wholeTextLimit = 400'000;
constexpr qsizetype visibleMargin = 4'000;
// Longer texts get no tree-sitter colours.
constexpr qsizetype treeSitterTextLimit = 1'500'000;
constexpr qsizetype treeSitterTokenLimit = 200'000;

// The views showing the controller's text: its own and the split editor's
// second view on the same storage. Colours are overlays of each view's layout,
// so each gets the runs.
std::vector<EditorTextView*> viewsOfTheText(EditorTextView* main, EditorTextView* split)
{
    std::vector<EditorTextView*> views;
    if (main)
        views.push_back(main);
    if (main && split && split->textStorage() == main->textStorage())
        views.push_back(split);
    return views;
}

} // namespace

bool EditorViewController::highlightingEnabled()
{
    // Only a stored false switches colouring off; a value of another type counts as on.
    const QJsonValue value = Platform::UserDefaults::standard().object(QStringLiteral("HighlightingEnabled"));
    return !(value.isBool() && !value.toBool());
}

QString EditorViewController::treeSitterLanguageKey() const
{
    if (!m_document)
        return {};
    if (m_document->fileURL)
        return QFileInfo(m_document->fileURL->path()).suffix().toLower();
    if (m_document->untitledName)
        return QFileInfo(*m_document->untitledName).suffix().toLower();
    return {};
}

EditorViewController::TextIdentity EditorViewController::shownTextIdentity() const
{
    if (!m_textView || !m_textView->textStorage())
        return {};
    return {m_textView->textStorage().get(), m_textView->textStorage()->revision()};
}

void EditorViewController::scheduleSyntaxHighlight()
{
    if (!m_grammarStatusObserved) {
        m_grammarStatusObserved = true;
        // Creating the manager also makes it the source of pack grammars.
        GrammarManager::shared();
        Platform::NotificationCenter::defaultCenter().addObserver(
            GrammarManager::statusChangedNotification, this, [this](const Platform::Notification& note) {
                updateStatusBar();
                if (note.userInfo.value(QStringLiteral("changed")).toBool())
                    requestTreeSitterHighlight();
            });
    }
    if (highlightWorkItem)
        highlightWorkItem->cancel();
    scheduleMinimapRefresh();
    if (!m_textView || !m_textView->textStorage() || m_textView->textStorage()->isEmpty())
        return;
    // The delay gathers keystrokes; a text not coloured yet has none to wait for.
    const bool uncoloured = m_colouredStorage != m_textView->textStorage().get();
    rearm(highlightWorkItem, uncoloured ? 0 : regexDelay, &EditorViewController::applySyntaxHighlight);
    requestTreeSitterHighlight();
}

void EditorViewController::applySyntaxHighlight()
{
    if (!m_textView || !m_document)
        return;
    if (!highlightingEnabled()) {
        for (EditorTextView* view : viewsOfTheText(m_textView, splitTextView)) {
            view->layoutManager().clearOverlays(EditorOverlayLayer::syntax);
            view->update();
        }
        return;
    }
    const QString language = documentExtension();
    if (language.isEmpty())
        return;
    const std::shared_ptr<Platform::TextStorage>& storage = m_textView->textStorage();
    std::optional<Platform::TextRange> range;
    if (storage->length() > wholeTextLimit)
        range = editorVisibleCharacterRange(visibleMargin);
    const qint64 generation = ++syntaxGeneration;
    const TextIdentity identity = shownTextIdentity();
    const ThemeColors colors = resolvedEditorTheme().colors;
    Platform::Dispatch::globalAsync([self = QPointer<EditorViewController>(this), snapshot = storage->snapshot(),
                                     language, range, colors, generation, identity] {
        // Only the piece to colour is copied, off the interface thread: a whole
        // copy of a long text on every pass was most of what colouring it cost.
        const qsizetype length = snapshot.length();
        const Platform::TextRange piece = range ? range->clampedTo(length) : Platform::TextRange{0, length};
        auto pass = SyntaxHighlighter::highlightPiece(snapshot.substring(piece), piece.location, length, language, colors);
        Platform::Dispatch::mainAsync([self, pass = std::move(pass), generation, identity] {
            if (!self || generation != self->syntaxGeneration || self->shownTextIdentity() != identity)
                return;
            self->paintSyntaxPass(pass);
        });
    });
}

void EditorViewController::paintSyntaxPass(const std::optional<SyntaxHighlighter::Pass>& pass)
{
    for (EditorTextView* view : viewsOfTheText(m_textView, splitTextView)) {
        if (pass)
            HighlightOverlayWriter::write(view->layoutManager(), EditorOverlayLayer::syntax, pass->runs, pass->range);
        view->applyInvisibleColors();
    }
    m_colouredStorage = m_textView->textStorage().get();
    ++syntaxPassesPaintedForTesting;
    applyTreeSitterTokens();
    m_textView->update();
}

void EditorViewController::requestTreeSitterHighlight()
{
    if (!highlightingEnabled()) {
        clearTreeSitterTokens();
        return;
    }
    if (!m_textView || !m_textView->textStorage() || m_textView->textStorage()->isEmpty()
        || m_textView->textStorage()->length() > treeSitterTextLimit) {
        clearTreeSitterTokens();
        return;
    }
    const QString key = treeSitterLanguageKey();
    if (!TreeSitterHighlighter::supportedExtensions().contains(key.toLower())) {
        clearTreeSitterTokens();
        return;
    }
    // The running parse is checked against the text when it comes back, and asks again then.
    if (treeSitterParsing)
        return;
    treeSitterParsing = true;
    const Platform::TextSnapshot snapshot = m_textView->textStorage()->snapshot();
    const QString sessionID = m_document ? highlightSessionID(*m_document) : QString();
    const qint64 generation = ++treeSitterGeneration;
    treeSitterText = shownTextIdentity();
    if (treeSitterWorkItem)
        treeSitterWorkItem->cancel();
    const auto parse = Platform::Dispatch::makeWorkItem(
        [self = QPointer<EditorViewController>(this), snapshot, key = key.toLower(), sessionID, generation] {
            std::vector<TreeSitterToken> tokens =
                TreeSitterHighlighter::shared().highlight(snapshot.text(), key, sessionID, treeSitterTokenLimit);
            Platform::Dispatch::mainAsync([self, tokens = std::move(tokens), generation]() mutable {
                if (self)
                    self->treeSitterResultArrived(std::move(tokens), generation);
            });
        });
    treeSitterWorkItem = parse;
    const bool parsedBefore = m_parsedStorage == m_textView->textStorage().get();
    Platform::Dispatch::mainAsyncAfter(parsedBefore ? treeSitterDelay : 0, [parse] {
        if (!parse->isCancelled())
            Platform::Dispatch::globalAsync(parse);
    });
}

void EditorViewController::treeSitterResultArrived(std::vector<TreeSitterToken> tokens, qint64 generation)
{
    treeSitterParsing = false;
    if (!m_textView || generation != treeSitterGeneration || shownTextIdentity() != treeSitterText) {
        requestTreeSitterHighlight();
        return;
    }
    treeSitterTokens = std::move(tokens);
    m_parsedStorage = m_textView->textStorage().get();
    applyTreeSitterTokens();
}

void EditorViewController::applyTreeSitterTokens()
{
    if (!m_textView)
        return;
    if (!TreeSitterHighlighter::supportedExtensions().contains(treeSitterLanguageKey().toLower())) {
        clearTreeSitterTokens();
        return;
    }
    const qsizetype length = m_textView->textStorage()->length();
    if (length == 0)
        return;
    ColorRuns runs;
    if (!treeSitterTokens.empty()) {
        const Platform::TextRange window =
            length <= wholeTextLimit ? Platform::TextRange{0, length} : editorVisibleCharacterRange(visibleMargin);
        runs = TreeSitterHighlighter::colorRuns(treeSitterTokens, length, window, resolvedEditorTheme().colors);
    }
    for (EditorTextView* view : viewsOfTheText(m_textView, splitTextView)) {
        HighlightOverlayWriter::write(view->layoutManager(), EditorOverlayLayer::treeSitter, runs);
        view->update();
    }
}

void EditorViewController::clearTreeSitterTokens()
{
    ++treeSitterGeneration;
    if (treeSitterWorkItem)
        treeSitterWorkItem->cancel();
    treeSitterWorkItem.reset();
    // A cancelled parse never reports back.
    treeSitterParsing = false;
    for (EditorTextView* view : viewsOfTheText(m_textView, splitTextView))
        view->layoutManager().clearOverlays(EditorOverlayLayer::treeSitter);
    treeSitterTokens.clear();
}

QString EditorViewController::highlightSessionID(const Document& document)
{
    return document.tabID.toString(QUuid::WithoutBraces).toUpper();
}

void EditorViewController::dropHighlightSession(const Document& document)
{
    Platform::Dispatch::globalAsync(
        [sessionID = highlightSessionID(document)] { TreeSitterHighlighter::shared().clearSession(sessionID); });
}
