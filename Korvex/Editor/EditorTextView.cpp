#include "EditorTextView.h"

#include "AutoIndent.h"
#include "BlockIndent.h"
#include "CaretPlacement.h"
#include "EditorScrollDelegate.h"
#include "MarkdownListContinuation.h"
#include "SystemColors.h"

#include <QFontDatabase>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include <algorithm>

using Platform::TextRange;

namespace {

QFont makeNumberFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(10);
    font.setWeight(QFont::Normal);
    return font;
}

// The keys that move the caret. Home, End and the page keys move it here too,
// so they drop the extra carets as the arrows do: typing must not go on at
// carets the user has moved away from.
bool isNavigationKey(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

} // namespace

EditorTextView::EditorTextView(QWidget* parent)
    : Platform::TextView(parent)
    , numberFont(makeNumberFont())
{
    initialise();
}

EditorTextView::EditorTextView(std::shared_ptr<Platform::TextStorage> storage, QWidget* parent)
    : Platform::TextView(std::move(storage), parent)
    , numberFont(makeNumberFont())
{
    initialise();
}

EditorTextView::~EditorTextView()
{
    QObject::disconnect(m_followConnection);
}

void EditorTextView::initialise()
{
    bracketColor = SystemColors::blue();
    invisibleColor = SystemColors::tertiaryLabel();
    m_lineNumberColor = SystemColors::secondaryLabel();
    // Option-hover needs moves without a button held.
    setMouseTracking(true);
    connectStorageForExtraCursors();
}

// ---- undo

void EditorTextView::setDocumentUndoManager(std::function<Platform::UndoManager*()> provider)
{
    m_documentUndoManager = std::move(provider);
}

Platform::UndoManager* EditorTextView::documentUndoManager() const
{
    return m_documentUndoManager ? m_documentUndoManager() : nullptr;
}

Platform::UndoManager* EditorTextView::undoManager() const
{
    if (Platform::UndoManager* manager = documentUndoManager())
        return manager;
    return &m_fallbackUndoManager;
}

// ---- delegates

void EditorTextView::setScrollDelegate(QObject* controller)
{
    m_scrollDelegate = controller;
}

EditorScrollDelegate* EditorTextView::scrollDelegate() const
{
    return dynamic_cast<EditorScrollDelegate*>(m_scrollDelegate.data());
}

void EditorTextView::didChangeText()
{
    if (onTextDidChange)
        onTextDidChange();
}

void EditorTextView::didChangeSelection()
{
    if (onSelectionDidChange)
        onSelectionDidChange();
}

void EditorTextView::scrollRectToVisible(const QRectF&)
{
}

// ---- keys

void EditorTextView::keyPressEvent(QKeyEvent* event)
{
    if (isModifierKey(event->key())) {
        Platform::TextView::keyPressEvent(event);
        return;
    }
    if (hasExtraCursors() && isNavigationKey(event->key()))
        clearExtraCursors();
    if (isFoldedDisplay) {
        event->accept();
        if (onUnfoldRequest)
            onUnfoldRequest();
        return;
    }
    // Every key press starts a typing step of its own.
    breakUndoCoalescing();
    Platform::TextView::keyPressEvent(event);
}

void EditorTextView::inputMethodEvent(QInputMethodEvent* event)
{
    // Composed text is typing too: the folded display takes none of it.
    if (isFoldedDisplay) {
        event->accept();
        if (!event->commitString().isEmpty() && onUnfoldRequest)
            onUnfoldRequest();
        return;
    }
    if (!event->commitString().isEmpty())
        breakUndoCoalescing();
    Platform::TextView::inputMethodEvent(event);
}

// ---- typing

void EditorTextView::insertText(const QString& text, TextRange replacementRange)
{
    if (!hasExtraCursors()) {
        Platform::TextView::insertText(text, replacementRange);
        return;
    }
    insertAtAllRanges(text);
}

void EditorTextView::insertNewline()
{
    if (markdownEditingEnabled && insertMarkdownListContinuation())
        return;
    const TextRange selection = selectedRange();
    if (autoIndentEnabled && selection.isEmpty()) {
        const AutoIndent::Insertion insertion =
            AutoIndent::newlineInsertion(string(), insertionPoint(), tabWidth(), useSoftTabs);
        insertText(insertion.text, selection);
        const qsizetype back = insertion.text.size() - insertion.caretOffset;
        if (back > 0)
            setSelectedRange(TextRange{insertionPoint() - back, 0});
        return;
    }
    Platform::TextView::insertNewline();
}

bool EditorTextView::insertMarkdownListContinuation()
{
    const TextRange selection = selectedRange();
    if (!selection.isEmpty())
        return false;
    const MarkdownListContinuation::Result result =
        MarkdownListContinuation::forCaret(string(), selection.location);
    switch (result.action) {
    case MarkdownListContinuation::Action::NotHandled:
        return false;
    case MarkdownListContinuation::Action::Continue:
        // At the primary caret only; extra carets after it move with the edit.
        replaceCharacters(selection, result.insertion);
        return true;
    case MarkdownListContinuation::Action::EndList:
        // Replaces the line itself, not the text at every caret.
        if (replaceCharacters(result.lineContent, result.indent))
            setSelectedRange(TextRange{result.lineContent.location + result.indent.size(), 0});
        return true;
    }
    return false;
}

void EditorTextView::insertTab()
{
    if (!selectedRange().isEmpty()) {
        indentSelectedLines(false);
        return;
    }
    insertText(AutoIndent::indentUnit(tabWidth(), useSoftTabs), selectedRange());
}

void EditorTextView::insertBacktab()
{
    indentSelectedLines(true);
}

void EditorTextView::indentSelectedLines(bool outdent)
{
    const std::shared_ptr<Platform::TextStorage>& storage = textStorage();
    if (!storage)
        return;

    // Every line under any caret or selection is shifted once: the lines are
    // gathered first and the extra carets cleared, so the block never goes
    // through the insertion at every caret.
    std::vector<std::pair<qsizetype, qsizetype>> blocks; // first and last line, ascending
    for (const TextRange& range : allEditRanges()) {
        const TextRange lines = storage->lineRangeForRange(range);
        const qsizetype first = storage->lineForOffset(lines.location);
        const qsizetype last = lines.isEmpty() ? first : storage->lineForOffset(lines.end() - 1);
        blocks.emplace_back(first, last);
    }
    std::sort(blocks.begin(), blocks.end());
    std::vector<std::pair<qsizetype, qsizetype>> merged;
    for (const auto& block : blocks) {
        if (!merged.empty() && block.first <= merged.back().second + 1)
            merged.back().second = std::max(merged.back().second, block.second);
        else
            merged.push_back(block);
    }
    clearExtraCursors();

    const auto blockRange = [&](const std::pair<qsizetype, qsizetype>& block) {
        return TextRange::fromBounds(storage->lineStart(block.first), storage->lineEnd(block.second));
    };
    const qsizetype selectionStart = blockRange(merged.front()).location;
    const qsizetype lengthBefore = storage->length();
    const qsizetype tailBefore = lengthBefore - blockRange(merged.back()).end();

    Platform::UndoManager* manager = undoManager();
    if (manager && merged.size() > 1)
        manager->beginUndoGrouping();
    for (auto it = merged.rbegin(); it != merged.rend(); ++it) {
        const TextRange range = blockRange(*it);
        const QString original = storage->substring(range);
        const QString shifted = BlockIndent::shifted(original, outdent, tabWidth(), useSoftTabs);
        if (shifted != original)
            replaceCharacters(range, shifted);
    }
    if (manager && merged.size() > 1)
        manager->endUndoGrouping();

    const qsizetype selectionEnd = storage->length() - tailBefore;
    setSelectedRange(TextRange::fromBounds(selectionStart, selectionEnd));
}

// ---- extra carets

void EditorTextView::addCursor(bool above)
{
    const std::shared_ptr<Platform::TextStorage>& storage = textStorage();
    if (!storage || !selectedRange().isEmpty())
        return;
    qsizetype reference = insertionPoint();
    if (!m_extraCursors.empty())
        reference = above ? m_extraCursors.front() : m_extraCursors.back();
    const std::optional<qsizetype> target = CaretPlacement::adjacentLine(*storage, reference, above);
    if (!target || *target == insertionPoint())
        return;
    if (std::find(m_extraCursors.begin(), m_extraCursors.end(), *target) != m_extraCursors.end())
        return;
    connectStorageForExtraCursors();
    m_extraCursors.insert(std::upper_bound(m_extraCursors.begin(), m_extraCursors.end(), *target), *target);
    if (onExtraCursorsChanged)
        onExtraCursorsChanged();
}

void EditorTextView::clearExtraCursors()
{
    if (!hasExtraCursors())
        return;
    m_extraCursors.clear();
    m_extraSelections.clear();
    removeExtraSelectionHighlights();
    if (onExtraCursorsChanged)
        onExtraCursorsChanged();
}

void EditorTextView::setExtraCursors(std::vector<qsizetype> cursors)
{
    std::sort(cursors.begin(), cursors.end());
    cursors.erase(std::unique(cursors.begin(), cursors.end()), cursors.end());
    m_extraCursors = std::move(cursors);
}

void EditorTextView::setExtraCursorsForTesting(std::vector<qsizetype> offsets)
{
    const qsizetype length = string().size();
    for (qsizetype& offset : offsets)
        offset = qBound<qsizetype>(0, offset, length);
    connectStorageForExtraCursors();
    setExtraCursors(std::move(offsets));
    if (onExtraCursorsChanged)
        onExtraCursorsChanged();
}

void EditorTextView::connectStorageForExtraCursors()
{
    Platform::TextStorage* storage = textStorage().get();
    if (storage == m_followedStorage.data() && m_followConnection)
        return;
    QObject::disconnect(m_followConnection);
    m_followedStorage = storage;
    if (storage)
        m_followConnection = connect(storage, &Platform::TextStorage::textChanged, this,
                                     &EditorTextView::extraCursorsFollow);
}

void EditorTextView::extraCursorsFollow(const Platform::TextChange& change)
{
    // Edits from elsewhere (the other view of a split, undo, the list
    // continuation) carry the extra carets along instead of leaving them stale.
    if (m_editingAllRanges || !hasExtraCursors())
        return;
    for (qsizetype& offset : m_extraCursors)
        offset = change.mapOffset(offset);
    setExtraCursors(std::move(m_extraCursors));
    std::vector<TextRange> selections;
    for (const TextRange& range : m_extraSelections) {
        const TextRange mapped = TextRange::fromBounds(change.mapOffset(range.location), change.mapOffset(range.end()));
        if (!mapped.isEmpty())
            selections.push_back(mapped);
    }
    m_extraSelections = std::move(selections);
}

std::vector<TextRange> EditorTextView::allEditRanges() const
{
    const TextRange primary = selectedRange();
    std::vector<TextRange> ranges{primary};
    ranges.insert(ranges.end(), m_extraSelections.begin(), m_extraSelections.end());
    for (qsizetype offset : m_extraCursors)
        ranges.push_back(TextRange{offset, 0});
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const TextRange& a, const TextRange& b) { return a.location > b.location; });

    // Two ranges over the same text would edit it twice: the primary selection
    // wins, then the higher range; a caret equal to another range is dropped.
    const auto clashes = [](const TextRange& a, const TextRange& b) {
        if (a == b)
            return true;
        const TextRange& low = a.location <= b.location ? a : b;
        const TextRange& high = a.location <= b.location ? b : a;
        return high.location < low.end();
    };
    std::vector<TextRange> kept;
    for (const TextRange& range : ranges) {
        const bool isPrimary = range == primary;
        if (!isPrimary && clashes(range, primary))
            continue;
        if (std::any_of(kept.begin(), kept.end(), [&](const TextRange& k) { return clashes(range, k); }))
            continue;
        kept.push_back(range);
    }
    return kept;
}

void EditorTextView::insertAtAllRanges(const QString& text)
{
    editAtAllRanges(MultiEdit::Insert, text);
}

void EditorTextView::deleteBackward()
{
    if (!hasExtraCursors()) {
        Platform::TextView::deleteBackward();
        return;
    }
    editAtAllRanges(MultiEdit::DeleteBackward, {});
}

void EditorTextView::deleteForward()
{
    if (!hasExtraCursors()) {
        Platform::TextView::deleteForward();
        return;
    }
    editAtAllRanges(MultiEdit::DeleteForward, {});
}

void EditorTextView::editAtAllRanges(MultiEdit kind, const QString& text)
{
    const std::shared_ptr<Platform::TextStorage>& storage = textStorage();
    if (!storage)
        return;
    const TextRange primary = selectedRange();
    const std::vector<TextRange> ranges = allEditRanges();
    if (ranges.size() < 2) {
        // Every extra caret coincided with the primary one: a single edit.
        clearExtraCursors();
        switch (kind) {
        case MultiEdit::Insert: Platform::TextView::insertText(text); break;
        case MultiEdit::DeleteBackward: Platform::TextView::deleteBackward(); break;
        case MultiEdit::DeleteForward: Platform::TextView::deleteForward(); break;
        }
        return;
    }
    removeExtraSelectionHighlights();

    struct Edit {
        TextRange range;
        qsizetype end = 0;
        qsizetype delta = 0;
    };
    std::vector<Edit> edits;
    edits.reserve(ranges.size());
    m_editingAllRanges = true;
    Platform::UndoManager* manager = undoManager();
    if (manager)
        manager->beginUndoGrouping();
    // Highest first, so no edit moves a range still to come.
    for (const TextRange& range : ranges) {
        const qsizetype lengthBefore = storage->length();
        setSelectedRange(range);
        switch (kind) {
        case MultiEdit::Insert:
            replaceCharacters(range, text);
            break;
        case MultiEdit::DeleteBackward:
            if (!(range.isEmpty() && range.location == 0))
                Platform::TextView::deleteBackward();
            break;
        case MultiEdit::DeleteForward:
            if (range.isEmpty())
                Platform::TextView::deleteForward();
            else
                Platform::TextView::deleteBackward();
            break;
        }
        edits.push_back(Edit{range, insertionPoint(), storage->length() - lengthBefore});
    }
    if (manager)
        manager->endUndoGrouping();
    m_editingAllRanges = false;

    // An end moves by what the later edits, all below it, inserted or removed.
    qsizetype shiftBelow = 0;
    qsizetype caret = 0;
    std::vector<qsizetype> cursors;
    for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
        const qsizetype position = it->end + shiftBelow;
        shiftBelow += it->delta;
        if (it->range == primary)
            caret = position;
        else
            cursors.push_back(position);
    }
    std::erase(cursors, caret);
    m_extraSelections.clear();
    setExtraCursors(std::move(cursors));
    setSelectedRange(TextRange{caret, 0});
    if (onExtraCursorsChanged)
        onExtraCursorsChanged();
}
