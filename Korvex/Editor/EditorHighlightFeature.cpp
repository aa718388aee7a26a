// A result carries the request's generation and the storage's revision, and
// anything older is dropped. Each layer owns an overlay layer of the layout
// manager, so removing "what this layer painted" is clearing that layer, and its
// colours follow edits until the next pass.
#include "EditorHighlightFeature.h"

#include "EditorEvents.h"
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

EditorHighlightFeature::EditorHighlightFeature(EditorViewController& editor)
    : QObject(&editor)
    , m_editor(editor)
{
    EditorEvents* events = editor.events();
    connect(events, &EditorEvents::textChanged, this, &EditorHighlightFeature::schedule);
    connect(events, &EditorEvents::themeChanged, this, &EditorHighlightFeature::schedule);
    connect(events, &EditorEvents::documentClosed, this,
            [](const std::shared_ptr<Document>& document) { dropHighlightSession(*document); });
    connect(events, &EditorEvents::cachesReleased, this, &EditorHighlightFeature::cancel);
    connect(events, &EditorEvents::closing, this, &EditorHighlightFeature::stop);
}

EditorTextView* EditorHighlightFeature::textView() const
{
    return m_editor.editorTextView();
}

const std::shared_ptr<Document>& EditorHighlightFeature::document() const
{
    return m_editor.document();
}

void EditorHighlightFeature::cancel()
{
    if (m_highlightWorkItem)
        m_highlightWorkItem->cancel();
    m_highlightWorkItem.reset();
    clearTreeSitterTokens();
}

void EditorHighlightFeature::stop()
{
    for (Platform::Dispatch::WorkItemPtr* item : {&m_highlightWorkItem, &m_treeSitterWorkItem}) {
        if (*item)
            (*item)->cancel();
        item->reset();
    }
}

bool EditorHighlightFeature::highlightingEnabled()
{
    // Only a stored false switches colouring off; a value of another type counts as on.
    const QJsonValue value = Platform::UserDefaults::standard().object(QStringLiteral("HighlightingEnabled"));
    return !(value.isBool() && !value.toBool());
}

QString EditorHighlightFeature::treeSitterLanguageKey() const
{
    if (!document())
        return {};
    if (document()->fileURL)
        return QFileInfo(document()->fileURL->path()).suffix().toLower();
    if (document()->untitledName)
        return QFileInfo(*document()->untitledName).suffix().toLower();
    return {};
}

EditorHighlightFeature::TextIdentity EditorHighlightFeature::shownTextIdentity() const
{
    if (!textView() || !textView()->textStorage())
        return {};
    return {textView()->textStorage().get(), textView()->textStorage()->revision()};
}

void EditorHighlightFeature::schedule()
{
    if (!m_grammarStatusObserved) {
        m_grammarStatusObserved = true;
        // Creating the manager also makes it the source of pack grammars.
        GrammarManager::shared();
        Platform::NotificationCenter::defaultCenter().addObserver(
            GrammarManager::statusChangedNotification, this, [this](const Platform::Notification& note) {
                m_editor.updateStatusBar();
                if (note.userInfo.value(QStringLiteral("changed")).toBool())
                    requestTreeSitterHighlight();
            });
    }
    if (m_highlightWorkItem)
        m_highlightWorkItem->cancel();
    if (!textView() || !textView()->textStorage() || textView()->textStorage()->isEmpty())
        return;
    // The delay gathers keystrokes; a text not coloured yet has none to wait for.
    const bool uncoloured = m_colouredStorage != textView()->textStorage().get();
    m_highlightWorkItem = Platform::Dispatch::makeWorkItem([self = QPointer<EditorHighlightFeature>(this)] {
        if (self)
            self->applySyntaxHighlight();
    });
    Platform::Dispatch::mainAsyncAfter(uncoloured ? 0 : regexDelay, m_highlightWorkItem);
    requestTreeSitterHighlight();
}

void EditorHighlightFeature::applySyntaxHighlight()
{
    if (!textView() || !document())
        return;
    if (!highlightingEnabled()) {
        for (EditorTextView* view : viewsOfTheText(textView(), m_editor.splitTextView)) {
            view->layoutManager().clearOverlays(EditorOverlayLayer::syntax);
            view->update();
        }
        return;
    }
    const QString language = m_editor.documentExtension();
    if (language.isEmpty())
        return;
    const std::shared_ptr<Platform::TextStorage>& storage = textView()->textStorage();
    std::optional<Platform::TextRange> range;
    if (storage->length() > wholeTextLimit)
        range = m_editor.editorVisibleCharacterRange(visibleMargin);
    const qint64 generation = ++m_syntaxGeneration;
    const TextIdentity identity = shownTextIdentity();
    const ThemeColors colors = EditorViewController::resolvedEditorTheme().colors;
    Platform::Dispatch::globalAsync([self = QPointer<EditorHighlightFeature>(this), snapshot = storage->snapshot(),
                                     language, range, colors, generation, identity] {
        // Only the piece to colour is copied, off the interface thread: a whole
        // copy of a long text on every pass was most of what colouring it cost.
        const qsizetype length = snapshot.length();
        const Platform::TextRange piece = range ? range->clampedTo(length) : Platform::TextRange{0, length};
        auto pass = SyntaxHighlighter::highlightPiece(snapshot.substring(piece), piece.location, length, language, colors);
        Platform::Dispatch::mainAsync([self, pass = std::move(pass), generation, identity] {
            if (!self || generation != self->m_syntaxGeneration || self->shownTextIdentity() != identity)
                return;
            self->paintSyntaxPass(pass);
        });
    });
}

void EditorHighlightFeature::paintSyntaxPass(const std::optional<SyntaxHighlighter::Pass>& pass)
{
    for (EditorTextView* view : viewsOfTheText(textView(), m_editor.splitTextView)) {
        if (pass)
            HighlightOverlayWriter::write(view->layoutManager(), EditorOverlayLayer::syntax, pass->runs, pass->range);
        view->applyInvisibleColors();
    }
    m_colouredStorage = textView()->textStorage().get();
    ++m_syntaxPassesPainted;
    applyTreeSitterTokens();
    textView()->update();
}

void EditorHighlightFeature::requestTreeSitterHighlight()
{
    if (!highlightingEnabled()) {
        clearTreeSitterTokens();
        return;
    }
    if (!textView() || !textView()->textStorage() || textView()->textStorage()->isEmpty()
        || textView()->textStorage()->length() > treeSitterTextLimit) {
        clearTreeSitterTokens();
        return;
    }
    const QString key = treeSitterLanguageKey();
    if (!TreeSitterHighlighter::supportedExtensions().contains(key.toLower())) {
        clearTreeSitterTokens();
        return;
    }
    // The running parse is checked against the text when it comes back, and asks again then.
    if (m_treeSitterParsing)
        return;
    m_treeSitterParsing = true;
    const Platform::TextSnapshot snapshot = textView()->textStorage()->snapshot();
    const QString sessionID = document() ? highlightSessionID(*document()) : QString();
    const qint64 generation = ++m_treeSitterGeneration;
    m_treeSitterText = shownTextIdentity();
    if (m_treeSitterWorkItem)
        m_treeSitterWorkItem->cancel();
    const bool parsedBefore = m_parsedStorage == textView()->textStorage().get();
    // The first parse of a long text takes seconds (a minified line most of all);
    // the visible piece, parsed on its own first, colours the screen meanwhile.
    // Like the regular-expression layer's piece, it may start inside a construct.
    std::optional<Platform::TextRange> firstPiece;
    if (!parsedBefore && snapshot.length() > wholeTextLimit)
        firstPiece = m_editor.editorVisibleCharacterRange(visibleMargin).clampedTo(snapshot.length());
    const auto parse = Platform::Dispatch::makeWorkItem(
        [self = QPointer<EditorHighlightFeature>(this), snapshot, key = key.toLower(), sessionID, generation, firstPiece] {
            if (firstPiece && !firstPiece->isEmpty()) {
                std::vector<TreeSitterToken> piece = TreeSitterHighlighter::shared().highlight(
                    snapshot.substring(*firstPiece), key, std::nullopt, treeSitterTokenLimit);
                for (TreeSitterToken& token : piece)
                    token.range.location += firstPiece->location;
                Platform::Dispatch::mainAsync([self, piece = std::move(piece), generation]() mutable {
                    if (self)
                        self->firstPieceArrived(std::move(piece), generation);
                });
            }
            std::vector<TreeSitterToken> tokens =
                TreeSitterHighlighter::shared().highlight(snapshot.text(), key, sessionID, treeSitterTokenLimit);
            Platform::Dispatch::mainAsync([self, tokens = std::move(tokens), generation]() mutable {
                if (self)
                    self->treeSitterResultArrived(std::move(tokens), generation);
            });
        });
    m_treeSitterWorkItem = parse;
    Platform::Dispatch::mainAsyncAfter(parsedBefore ? treeSitterDelay : 0, [parse] {
        if (!parse->isCancelled())
            Platform::Dispatch::globalAsync(parse);
    });
}

void EditorHighlightFeature::treeSitterResultArrived(std::vector<TreeSitterToken> tokens, qint64 generation)
{
    m_treeSitterParsing = false;
    if (!textView() || generation != m_treeSitterGeneration || shownTextIdentity() != m_treeSitterText) {
        requestTreeSitterHighlight();
        return;
    }
    m_treeSitterTokens = std::move(tokens);
    m_parsedStorage = textView()->textStorage().get();
    applyTreeSitterTokens();
}

void EditorHighlightFeature::firstPieceArrived(std::vector<TreeSitterToken> tokens, qint64 generation)
{
    // Only until the whole parse is back, and only on the text it read.
    if (!textView() || !m_treeSitterParsing || generation != m_treeSitterGeneration || shownTextIdentity() != m_treeSitterText)
        return;
    m_treeSitterTokens = std::move(tokens);
    applyTreeSitterTokens();
}

void EditorHighlightFeature::applyTreeSitterTokens()
{
    if (!textView())
        return;
    if (!TreeSitterHighlighter::supportedExtensions().contains(treeSitterLanguageKey().toLower())) {
        clearTreeSitterTokens();
        return;
    }
    const qsizetype length = textView()->textStorage()->length();
    if (length == 0)
        return;
    ColorRuns runs;
    if (!m_treeSitterTokens.empty()) {
        const Platform::TextRange window =
            length <= wholeTextLimit ? Platform::TextRange{0, length} : m_editor.editorVisibleCharacterRange(visibleMargin);
        runs = TreeSitterHighlighter::colorRuns(m_treeSitterTokens, length, window, EditorViewController::resolvedEditorTheme().colors);
    }
    for (EditorTextView* view : viewsOfTheText(textView(), m_editor.splitTextView)) {
        HighlightOverlayWriter::write(view->layoutManager(), EditorOverlayLayer::treeSitter, runs);
        view->update();
    }
}

void EditorHighlightFeature::clearTreeSitterTokens()
{
    ++m_treeSitterGeneration;
    if (m_treeSitterWorkItem)
        m_treeSitterWorkItem->cancel();
    m_treeSitterWorkItem.reset();
    // A cancelled parse never reports back.
    m_treeSitterParsing = false;
    for (EditorTextView* view : viewsOfTheText(textView(), m_editor.splitTextView))
        view->layoutManager().clearOverlays(EditorOverlayLayer::treeSitter);
    m_treeSitterTokens.clear();
}

QString EditorHighlightFeature::highlightSessionID(const Document& document)
{
    return document.tabID.toString(QUuid::WithoutBraces).toUpper();
}

void EditorHighlightFeature::dropHighlightSession(const Document& document)
{
    Platform::Dispatch::globalAsync(
        [sessionID = highlightSessionID(document)] { TreeSitterHighlighter::shared().clearSession(sessionID); });
}
