// A result carries the request's generation and the storage's revision, and
// anything older is dropped. Each layer owns an overlay layer of the layout
// manager, so removing "what this layer painted" is clearing that layer, and its
// colours follow edits until the next pass.
#include "EditorHighlightFeature.h"

#include "EditorEvents.h"
#include "EditorViewController.h"

#include "EditorOverlayLayer.h"
#include "EditorTextView.h"
#include "ReleaseOnPool.h"

#include <Korvex/Appearance/EditorTheme.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/DocumentExtension.h>
#include <Korvex/Highlighting/GrammarManager.h>
#include <Korvex/Highlighting/HighlightOverlayWriter.h>
#include <Korvex/Highlighting/SyntaxEditReach.h>
#include <Korvex/Highlighting/SyntaxHighlighter.h>
#include <Korvex/Highlighting/TreeSitterHighlighter.h>

#include <Platform/Foundation/NotificationCenter.h>
#include <Platform/Foundation/UserDefaults.h>
#include <Platform/Text/Storage/TextStorage.h>


namespace {

constexpr double regexDelay = 0.12;
constexpr double treeSitterDelay = 0.18;
// Longer texts are coloured only around what is visible.
constexpr qsizetype wholeTextLimit = 400'000;
constexpr qsizetype visibleMargin = 4'000;
constexpr qsizetype treeSitterTokenLimit = 200'000;
// A long text's piece looks for its end as far as this after it. The piece's
// edges move in by up to half the margin when the nearest start point outside
// is further away.
constexpr qsizetype pieceEndLookahead = 16'384;
constexpr qsizetype pieceSlack = visibleMargin / 2;

// `range` in the text after `change`, grown over text inserted at its edges.
Platform::TextRange mappedThrough(Platform::TextRange range, const Platform::TextChange& change)
{
    using Insertion = Platform::TextChange::Insertion;
    return Platform::TextRange::fromBounds(change.mapOffset(range.location, Insertion::StaysBefore),
                                           change.mapOffset(range.end(), Insertion::MovesAfter));
}

Platform::TextRange united(std::optional<Platform::TextRange> a, Platform::TextRange b)
{
    if (!a)
        return b;
    return Platform::TextRange::fromBounds(std::min(a->location, b.location), std::max(a->end(), b.end()));
}

// The editor's views that show the very storage its own view shows: colours are
// overlays of each view's layout, so each gets the runs, and a second view still
// on another text would get runs that are not its own.
EditorViewController::TextViews viewsOfTheText(const EditorViewController& editor)
{
    EditorViewController::TextViews views = editor.textViews();
    if (!views.isEmpty())
        views.removeIf([main = views.first()](const EditorTextView* view) {
            return view->textStorage() != main->textStorage();
        });
    return views;
}

} // namespace

EditorHighlightFeature::EditorHighlightFeature(EditorViewController& editor)
    : QObject(&editor)
    , m_editor(editor)
{
    m_startPoints.onPointsFound = [this] { scheduleSyntaxPass(); };
    EditorEvents* events = editor.events();
    connect(events, &EditorEvents::textChanged, this, &EditorHighlightFeature::textDidChange);
    connect(events, &EditorEvents::themeChanged, this, &EditorHighlightFeature::schedule);
    connect(events, &EditorEvents::colouringRequested, this, &EditorHighlightFeature::schedule);
    // The old text's tree-sitter colours must not be painted over the new one.
    connect(events, &EditorEvents::documentWillShow, this, &EditorHighlightFeature::clearTreeSitterTokens);
    // A long text is coloured only around what is shown: wherever the view
    // goes (a wheel, the scroller, a caret or a search taking it along), the
    // pass follows.
    connect(events, &EditorEvents::scrolled, this, [this] {
        if (textView() && textView()->textStorage() && textView()->textStorage()->length() > wholeTextLimit)
            scheduleSyntaxPass();
    });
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
    m_startPoints.cancelScan();
    if (m_highlightWorkItem)
        m_highlightWorkItem->cancel();
    m_highlightWorkItem.reset();
    clearTreeSitterTokens();
}

void EditorHighlightFeature::stop()
{
    m_startPoints.cancelScan();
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
    return document() ? DocumentExtension::of(*document()) : QString();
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
    m_wholePassNeeded = true;
    m_treeSitterPaintedSessionText = false;
    scheduleSyntaxPass();
    requestTreeSitterHighlight();
}

void EditorHighlightFeature::textDidChange(const Platform::TextChange& change)
{
    if (EditorTextView* view = textView(); view && view->textStorage()) {
        const Platform::TextStorage& storage = *view->textStorage();
        Platform::TextSnapshot now = storage.snapshot();
        m_startPoints.textDidChange(storage, change);
        const bool followsKnownText = m_knownText && m_knownText->storage == &storage
            && m_knownText->snapshot.revision() + 1 == now.revision();
        if (!m_wholePassNeeded && followsKnownText && storage.length() <= wholeTextLimit
            && editStaysNearby(m_knownText->snapshot, now, change)) {
            Platform::TextRange edited = change.insertedRange();
            if (m_nearbyEdits) {
                const Platform::TextRange earlier = Platform::TextRange::fromBounds(
                    change.mapOffset(m_nearbyEdits->location), change.mapOffset(m_nearbyEdits->end()));
                edited = Platform::TextRange::fromBounds(std::min(earlier.location, edited.location),
                                                         std::max(earlier.end(), edited.end()));
            }
            m_nearbyEdits = edited;
        } else {
            m_wholePassNeeded = true;
        }
        // A long text is coloured around what is shown whatever the edit: nothing to read back.
        if (storage.length() <= wholeTextLimit)
            m_knownText = KnownText{&storage, std::move(now)};
        else
            m_knownText.reset();
    }
    if (m_treeSitterUnpainted)
        m_treeSitterUnpainted = mappedThrough(*m_treeSitterUnpainted, change);
    if (m_treeSitterParsing)
        m_editsSinceTreeSitterRead.push_back(change);
    scheduleSyntaxPass();
    requestTreeSitterHighlight();
}

bool EditorHighlightFeature::editStaysNearby(const Platform::TextSnapshot& before, const Platform::TextSnapshot& after,
                                             const Platform::TextChange& change) const
{
    if (change.removedLineBreaks != 0 || change.insertedLineBreaks != 0)
        return false;
    const Platform::TextRange oldLine = before.lineRange(before.lineForOffset(change.location));
    const Platform::TextRange newLine = after.lineRange(after.lineForOffset(change.location));
    if (oldLine.location != newLine.location || change.removedRange().end() > oldLine.end())
        return false;
    return SyntaxEditReach::staysNearby(before.substring(oldLine), after.substring(newLine),
                                        change.location - oldLine.location, change.removedLength,
                                        change.insertedLength, m_editor.documentExtension());
}

Platform::TextRange EditorHighlightFeature::nearbyPiece(Platform::TextRange edited) const
{
    const Platform::TextStorage& storage = *textView()->textStorage();
    const Platform::LayoutManager& layout = textView()->layoutManager();
    const qsizetype length = storage.length();
    // A line either side: a name's colour may hang on what follows it on the next line.
    const qsizetype firstLine = std::max<qsizetype>(0, storage.lineForOffset(edited.location) - 1);
    const qsizetype lastLine = std::min(storage.lineCount() - 1, storage.lineForOffset(edited.end()) + 1);
    qsizetype start = storage.lineStart(firstLine);
    qsizetype end = storage.lineEnd(lastLine);
    // A comment or string running across an edge is coloured again whole: a
    // pass that saw only its middle would take it for code. A run in the
    // text's own colour is code, which a piece may start or end in: in
    // indented code one crosses nearly every line break, and following those
    // made the piece of every key a whole function.
    const ThemeColors& colors = EditorViewController::resolvedEditorTheme().colors;
    const auto colourOf = [&colors](const QString& key) { return ThemeColor::fromHex(ThemeColor::hexFor(colors, key)); };
    const std::optional<QColor> plain = colourOf(QStringLiteral("foreground"));
    const bool plainIsCode = plain && plain != colourOf(QStringLiteral("comment")) && plain != colourOf(QStringLiteral("string"));
    const auto reachesOver = [&](const Platform::Overlay& run, qsizetype edge) {
        return run.range.location < edge && run.range.end() > edge && !(plainIsCode && run.style.foreground == *plain);
    };
    for (bool widened = true; widened;) {
        widened = false;
        if (start > 0) {
            for (const Platform::Overlay& run : layout.overlaysInRange(EditorOverlayLayer::syntax, {start - 1, 1})) {
                if (reachesOver(run, start)) {
                    start = storage.lineStart(storage.lineForOffset(run.range.location));
                    widened = true;
                }
            }
        }
        if (end < length) {
            for (const Platform::Overlay& run : layout.overlaysInRange(EditorOverlayLayer::syntax, {end, 1})) {
                if (reachesOver(run, end)) {
                    end = storage.lineEnd(storage.lineForOffset(std::min(length, run.range.end()) - 1));
                    widened = true;
                }
            }
        }
    }
    return Platform::TextRange::fromBounds(start, std::min(end, length));
}

void EditorHighlightFeature::scheduleSyntaxPass()
{
    if (m_highlightWorkItem)
        m_highlightWorkItem->cancel();
    if (!textView() || !textView()->textStorage() || textView()->textStorage()->isEmpty())
        return;
    // The delay gathers keystrokes; a text not coloured yet has none to wait for.
    const bool uncoloured = m_colouredStorage != textView()->textStorage().get();
    if (uncoloured)
        m_wholePassNeeded = true;
    m_highlightWorkItem = Platform::Dispatch::makeWorkItem([self = QPointer<EditorHighlightFeature>(this)] {
        if (self)
            self->startSyntaxPass();
    });
    Platform::Dispatch::mainAsyncAfter(uncoloured ? 0 : regexDelay, m_highlightWorkItem);
}

void EditorHighlightFeature::applySyntaxHighlight()
{
    m_wholePassNeeded = true;
    startSyntaxPass();
}

void EditorHighlightFeature::startSyntaxPass()
{
    if (!textView() || !document())
        return;
    if (!highlightingEnabled()) {
        for (EditorTextView* view : viewsOfTheText(m_editor)) {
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
    std::optional<SyntaxStartPoints::Point> pieceFrom;
    bool whole = false;
    if (storage->length() > wholeTextLimit) {
        range = m_editor.editorVisibleCharacterRange(visibleMargin);
        pieceFrom = m_startPoints.pieceStart(*storage, *range, language);
    } else if (m_wholePassNeeded || m_colouredStorage != storage.get()) {
        whole = true;
    } else if (m_nearbyEdits) {
        range = nearbyPiece(m_nearbyEdits->clampedTo(storage->length()));
    } else {
        return;
    }
    const qint64 generation = ++m_syntaxGeneration;
    const TextIdentity identity = shownTextIdentity();
    const ThemeColors colors = EditorViewController::resolvedEditorTheme().colors;
    Platform::Dispatch::globalAsync([self = QPointer<EditorHighlightFeature>(this), snapshot = storage->snapshot(),
                                     language, range, pieceFrom, colors, generation, identity, whole,
                                     names = m_declaredNames] {
        // Only the piece to colour is copied, off the interface thread: a whole
        // copy of a long text on every pass was most of what colouring it cost.
        const qsizetype length = snapshot.length();
        Platform::TextRange piece = range ? range->clampedTo(length) : Platform::TextRange{0, length};
        QString text;
        if (range && pieceFrom) {
            const QString window = snapshot.substring(
                Platform::TextRange::fromBounds(pieceFrom->offset, std::min(length, piece.end() + pieceEndLookahead)));
            const Platform::TextRange found =
                SyntaxStartPoints::piece(window, *pieceFrom, length, language, piece, pieceSlack);
            text = window.mid(found.location - pieceFrom->offset, found.length);
            piece = found;
        } else {
            text = snapshot.substring(piece);
        }
        auto pass = SyntaxHighlighter::highlightPiece(text, piece.location, length, language, colors, &names);
        Platform::Dispatch::mainAsync([self, pass = std::move(pass), generation, identity, whole] {
            if (!self || generation != self->m_syntaxGeneration || self->shownTextIdentity() != identity)
                return;
            self->paintSyntaxPass(pass, whole);
        });
    });
}

void EditorHighlightFeature::paintSyntaxPass(const std::optional<SyntaxHighlighter::Pass>& pass, bool whole)
{
    const qsizetype storageLength = textView()->textStorage()->length();
    // A pass over the edited lines: only the lines whose colours it changed
    // are painted again, and the invisibles change only on the edited lines
    // (the piece around them is often a whole function, most of the view).
    const bool piece = pass && !whole && storageLength <= wholeTextLimit;
    for (EditorTextView* view : viewsOfTheText(m_editor)) {
        if (piece) {
            if (const auto repaint = HighlightOverlayWriter::writeChanges(view->layoutManager(), EditorOverlayLayer::syntax,
                                                                          pass->runs, pass->range))
                view->updateLinesOf(*repaint);
            view->applyInvisibleColors(m_nearbyEdits ? nearbyLines(*m_nearbyEdits) : pass->range);
            continue;
        }
        if (pass)
            HighlightOverlayWriter::write(view->layoutManager(), EditorOverlayLayer::syntax, pass->runs, pass->range);
        view->applyInvisibleColors();
    }
    const Platform::TextStorage& storage = *textView()->textStorage();
    m_colouredStorage = &storage;
    if (storage.length() <= wholeTextLimit)
        m_knownText = KnownText{&storage, storage.snapshot()};
    m_nearbyEdits.reset();
    if (whole) {
        m_wholePassNeeded = false;
        ++m_wholeSyntaxPassesPainted;
        m_declaredNames = pass ? pass->declaredNames : QHash<QString, QString>();
    }
    ++m_syntaxPassesPainted;
    // A long text's tree-sitter colours cover what is shown, which moves with the
    // pass; a shorter text's cover all of it already.
    if (storage.length() > wholeTextLimit)
        applyTreeSitterTokens();
    // The start points are scanned for once the first colours are on screen.
    m_startPoints.scanRest(storage);
    if (!piece) {
        for (EditorTextView* view : viewsOfTheText(m_editor))
            view->update();
    }
}

Platform::TextRange EditorHighlightFeature::nearbyLines(Platform::TextRange edited) const
{
    const Platform::TextStorage& storage = *textView()->textStorage();
    edited = edited.clampedTo(storage.length());
    return Platform::TextRange::fromBounds(storage.lineStart(storage.lineForOffset(edited.location)),
                                           storage.lineEnd(storage.lineForOffset(edited.end())));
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
    const QString sessionID = document() ? highlightSessionID(*document()) : QString();
    const qint64 generation = ++m_treeSitterGeneration;
    if (m_treeSitterWorkItem)
        m_treeSitterWorkItem->cancel();
    // The text is read when the delay ends, so that the keys typed during it are
    // in the parse and its result is not thrown away on arrival.
    const auto start = Platform::Dispatch::makeWorkItem([self = QPointer<EditorHighlightFeature>(this), key = key.toLower(),
                                                         sessionID, generation] {
        if (!self || generation != self->m_treeSitterGeneration || !self->textView())
            return;
        self->m_treeSitterText = self->shownTextIdentity();
        self->m_editsSinceTreeSitterRead.clear();
        const std::shared_ptr<Platform::TextStorage>& storage = self->textView()->textStorage();
        // The first parse of a long text takes seconds (a minified line most of
        // all); the visible piece, parsed on its own first, colours the screen
        // meanwhile. It may start inside a construct: its colours last only
        // until the whole parse is back.
        std::optional<Platform::TextRange> firstPiece;
        if (self->m_parsedStorage != storage.get() && storage->length() > wholeTextLimit)
            firstPiece = self->m_editor.editorVisibleCharacterRange(visibleMargin).clampedTo(storage->length());
        const auto parse = Platform::Dispatch::makeWorkItem(
            [self, snapshot = storage->snapshot(), key, sessionID, generation, firstPiece] {
                if (firstPiece && !firstPiece->isEmpty()) {
                    TreeSitterTokenList piece;
                    piece.append({std::make_shared<const std::vector<TreeSitterToken>>(TreeSitterHighlighter::shared().highlight(
                                      snapshot.substring(*firstPiece), key, std::nullopt, treeSitterTokenLimit)),
                                  std::size_t(treeSitterTokenLimit), firstPiece->location, *firstPiece});
                    Platform::Dispatch::mainAsync([self, piece = std::move(piece), generation]() mutable {
                        if (self)
                            self->firstPieceArrived(std::move(piece), generation);
                    });
                }
                Platform::TextRange changed;
                TreeSitterTokenList tokens = TreeSitterHighlighter::shared().tokenList(
                    snapshot.text(), key, sessionID, treeSitterTokenLimit, &changed);
                Platform::Dispatch::mainAsync([self, tokens = std::move(tokens), generation, changed]() mutable {
                    if (self)
                        self->treeSitterResultArrived(std::move(tokens), generation, changed);
                });
            });
        self->m_treeSitterWorkItem = parse;
        Platform::Dispatch::globalAsync(parse);
        if (self->treeSitterTextReadForTesting)
            self->treeSitterTextReadForTesting();
    });
    m_treeSitterWorkItem = start;
    const bool parsedBefore = m_parsedStorage == textView()->textStorage().get();
    Platform::Dispatch::mainAsyncAfter(parsedBefore ? treeSitterDelay : 0, start);
}

void EditorHighlightFeature::treeSitterResultArrived(TreeSitterTokenList tokens, qint64 generation,
                                                     Platform::TextRange changed)
{
    m_treeSitterParsing = false;
    if (!textView() || generation != m_treeSitterGeneration || shownTextIdentity() != m_treeSitterText) {
        // The session moved on to a text whose tokens were never painted.
        if (!deferStaleResult(generation, changed))
            m_treeSitterPaintedSessionText = false;
        m_editsSinceTreeSitterRead.clear();
        requestTreeSitterHighlight();
        return;
    }
    m_editsSinceTreeSitterRead.clear();
    releaseOnPool(std::exchange(m_treeSitterTokens, std::move(tokens)));
    const bool sameStorage = m_parsedStorage == textView()->textStorage().get();
    m_parsedStorage = textView()->textStorage().get();
    // The layer holds the session's previous tokens, moved by the edits since:
    // only what changed is painted again.
    const qsizetype length = textView()->textStorage()->length();
    Platform::TextRange painted{0, length};
    if (sameStorage && m_treeSitterPaintedSessionText && length <= wholeTextLimit) {
        painted = united(m_treeSitterUnpainted, changed);
        paintTreeSitterTokens(painted);
    } else {
        paintTreeSitterTokens(std::nullopt);
    }
    m_treeSitterUnpainted.reset();
    m_treeSitterPaintedSessionText = true;
    if (!painted.isEmpty())
        Q_EMIT m_editor.events()->grammarRecoloured(painted.clampedTo(length));
}

bool EditorHighlightFeature::deferStaleResult(qint64 generation, Platform::TextRange changed)
{
    // Only a result of this very request, on the storage still shown, whose
    // session text followed painted tokens, and with every edit since its text
    // seen here (one revision each).
    const TextIdentity shown = shownTextIdentity();
    if (!textView() || generation != m_treeSitterGeneration || !m_treeSitterPaintedSessionText
        || shown.storage != m_treeSitterText.storage || m_parsedStorage != shown.storage
        || shown.revision != m_treeSitterText.revision + quint64(m_editsSinceTreeSitterRead.size())
        || textView()->textStorage()->length() > wholeTextLimit)
        return false;
    for (const Platform::TextChange& change : m_editsSinceTreeSitterRead)
        changed = mappedThrough(changed, change);
    m_treeSitterUnpainted = united(m_treeSitterUnpainted, changed);
    return true;
}

void EditorHighlightFeature::firstPieceArrived(TreeSitterTokenList tokens, qint64 generation)
{
    // Only until the whole parse is back, and only on the text it read.
    if (!textView() || !m_treeSitterParsing || generation != m_treeSitterGeneration || shownTextIdentity() != m_treeSitterText)
        return;
    releaseOnPool(std::exchange(m_treeSitterTokens, std::move(tokens)));
    paintTreeSitterTokens(std::nullopt);
}

std::vector<Platform::TextRange> EditorHighlightFeature::commentsAndStrings(Platform::TextRange window) const
{
    std::vector<Platform::TextRange> spans;
    m_treeSitterTokens.forEachNear(window, [&](const TreeSitterToken& token) {
        if (token.token != u"comment" && token.token != u"string")
            return;
        const Platform::TextRange span = token.range.intersected(window);
        if (span.isEmpty())
            return;
        // Tokens come in query order, not text order: a string may follow the
        // comment after it.
        spans.push_back(span);
    });
    std::ranges::sort(spans, {}, &Platform::TextRange::location);
    std::vector<Platform::TextRange> merged;
    for (const Platform::TextRange& span : spans) {
        if (!merged.empty() && span.location <= merged.back().end())
            merged.back() = Platform::TextRange::fromBounds(merged.back().location, std::max(merged.back().end(), span.end()));
        else
            merged.push_back(span);
    }
    return merged;
}

void EditorHighlightFeature::applyTreeSitterTokens()
{
    paintTreeSitterTokens(std::nullopt);
}

void EditorHighlightFeature::paintTreeSitterTokens(std::optional<Platform::TextRange> changed)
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
    if (changed && changed->isEmpty())
        return;
    ColorRuns runs;
    if (!m_treeSitterTokens.empty()) {
        const Platform::TextRange window = changed ? changed->clampedTo(length)
            : length <= wholeTextLimit             ? Platform::TextRange{0, length}
                                                   : m_editor.editorVisibleCharacterRange(visibleMargin);
        runs = TreeSitterHighlighter::colorRuns(m_treeSitterTokens, length, window, EditorViewController::resolvedEditorTheme().colors);
    }
    for (EditorTextView* view : viewsOfTheText(m_editor)) {
        if (changed) {
            // Only lines whose colours changed are painted again: after most
            // keystrokes the re-queried item comes back coloured as it was.
            if (const auto repaint = HighlightOverlayWriter::writeChanges(view->layoutManager(), EditorOverlayLayer::treeSitter,
                                                                          runs, changed->clampedTo(length)))
                view->updateLinesOf(*repaint);
        } else {
            HighlightOverlayWriter::write(view->layoutManager(), EditorOverlayLayer::treeSitter, runs);
            view->update();
        }
    }
    if (!changed) {
        m_treeSitterUnpainted.reset();
        ++m_wholeTreeSitterPaints;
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
    m_treeSitterPaintedSessionText = false;
    m_treeSitterUnpainted.reset();
    m_editsSinceTreeSitterRead.clear();
    for (EditorTextView* view : viewsOfTheText(m_editor))
        view->layoutManager().clearOverlays(EditorOverlayLayer::treeSitter);
    releaseOnPool(std::exchange(m_treeSitterTokens, {}));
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
