#include "EditorTextView.h"

#include <Korvex/Commands/MacroKeys.h>

#include <Korvex/Editing/AutoIndent.h>
#include <Korvex/Editing/BlockIndent.h>
#include <Korvex/Editing/CaretPlacement.h>
#include "EditorScrollDelegate.h"
#include <Korvex/Editing/MarkdownListContinuation.h>
#include "SystemColors.h"

#include <Platform/Text/FontSize.h>

#include <QFontDatabase>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include <algorithm>

using Platform::TextRange;

namespace {

QFont makeNumberFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    Platform::setFontSize(font, 10);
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

// Keys that leave the text as it is: caret moves, selecting and copying.
bool onlyMovesOrCopies(const QKeyEvent& event)
{
    return isNavigationKey(event.key()) || event.matches(QKeySequence::Copy) || event.matches(QKeySequence::SelectAll);
}


} // namespace

EditorTextView::EditorTextView(QWidget* parent)
    : Platform::TextView(parent)
    , numberFont(makeNumberFont())
    , m_gutter(numberFont)
{
    initialise();
}

EditorTextView::EditorTextView(std::shared_ptr<Platform::TextStorage> storage, QWidget* parent)
    : Platform::TextView(std::move(storage), parent)
    , numberFont(makeNumberFont())
    , m_gutter(numberFont)
{
    initialise();
}

EditorTextView::~EditorTextView() = default;

void EditorTextView::initialise()
{
    bracketColor = SystemColors::blue();
    invisibleColor = SystemColors::tertiaryLabel();
    // The controller brings the caret into view after each selection change and
    // edit, with its margins (EditorViewController::ensureCaretVisible); a split
    // view follows the window's offsets.
    setOwnerFollowsCaret(true);
    // Option-hover needs moves without a button held.
    setMouseTracking(true);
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

EditorViewSettings EditorTextView::settings() const
{
    EditorViewSettings current = m_settings;
    current.tabWidth = tabWidth();
    return current;
}

void EditorTextView::setSettings(const EditorViewSettings& settings)
{
    const EditorViewSettings before = m_settings;
    m_settings = settings;
    if (settings.wordWrap != before.wordWrap)
        setWordWrap(settings.wordWrap);
    if (settings.tabWidth != tabWidth())
        setTabWidth(settings.tabWidth);
    if (settings.showsInvisibles != before.showsInvisibles)
        invalidateInvisibleGlyphs();
    if (settings.showsLineNumbers || before.showsLineNumbers)
        updateLineNumberLabels();
    update();
}

bool EditorTextView::isEditGateOpen() const
{
    return !isFoldedDisplay && Platform::TextView::isEditGateOpen();
}

bool EditorTextView::typesKeyRunsAsOne() const
{
    return !hasExtraCursors() && Platform::TextView::typesKeyRunsAsOne();
}

void EditorTextView::editRefusedByGate()
{
    if (isFoldedDisplay && onUnfoldRequest)
        onUnfoldRequest();
}

void EditorTextView::shownTextDidChange()
{
    // Whoever changed the text: typing past a power of ten here, an edit in the
    // other view of a split, a reload or a replace in all.
    fitGutterToLineNumbers();
}

void EditorTextView::didChangeSelection()
{
    if (onSelectionDidChange)
        onSelectionDidChange();
}

// ---- keys

void EditorTextView::keyPressEvent(QKeyEvent* event)
{
    if (MacroKeys::isModifierKey(event->key())) {
        Platform::TextView::keyPressEvent(event);
        return;
    }
    if (hasExtraCursors() && isNavigationKey(event->key()))
        clearExtraCursors();
    // On the folded display the keys that only move or copy act there; any
    // other brings the full text back first, with the caret where it was
    // shown, and then acts on it, so that what is typed lands at the caret.
    if (isFoldedDisplay && !onlyMovesOrCopies(*event)) {
        if (onUnfoldRequest)
            onUnfoldRequest();
        if (isFoldedDisplay) {
            event->accept();
            return;
        }
    }
    // Runs of typing coalesce into one undo step; the base view ends a run.
    Platform::TextView::keyPressEvent(event);
}

void EditorTextView::inputMethodEvent(QInputMethodEvent* event)
{
    // Composed text is typing too: the folded display takes none of it.
    if (isFoldedDisplay) {
        event->accept();
        if (event->commitString().isEmpty() || !onUnfoldRequest)
            return;
        onUnfoldRequest();
        if (isFoldedDisplay)
            return;
    }
    // Each committed composition is a word the user picked: a step of its own.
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
    // A line break ends the run of typing before it.
    breakUndoCoalescing();
    if (markdownEditingEnabled && insertMarkdownListContinuation())
        return;
    const TextRange selection = selectedRange();
    if (autoIndentEnabled && selection.isEmpty()) {
        // The rules read only the caret's line: no copy of the whole text.
        const TextRange line = textStorage()->lineRange(textStorage()->lineForOffset(insertionPoint()));
        const AutoIndent::Insertion insertion = AutoIndent::newlineInsertion(
            textStorage()->substring(line), insertionPoint() - line.location, tabWidth(), useSoftTabs);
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
    const TextRange line = textStorage()->lineRange(textStorage()->lineForOffset(selection.location));
    MarkdownListContinuation::Result result =
        MarkdownListContinuation::forCaret(textStorage()->substring(line), selection.location - line.location);
    result.lineContent.location += line.location;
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
        indentSelectedLines(false, useSoftTabs);
        return;
    }
    insertText(AutoIndent::indentUnit(tabWidth(), useSoftTabs), selectedRange());
}

void EditorTextView::insertBacktab()
{
    indentSelectedLines(true, useSoftTabs);
}

void EditorTextView::indentSelectedLines(bool outdent, bool softTabs)
{
    rewriteLineBlocks([&](const QString& block) -> std::optional<QString> {
        return BlockIndent::shifted(block, outdent, tabWidth(), softTabs);
    });
}

void EditorTextView::shiftSelectedLines(bool outdent)
{
    indentSelectedLines(outdent, true);
}

// ---- extra carets

void EditorTextView::addCursor(bool above)
{
    const std::shared_ptr<Platform::TextStorage>& storage = textStorage();
    if (!storage || !selectedRange().isEmpty())
        return;
    std::vector<qsizetype> cursors = extraCursors();
    qsizetype reference = insertionPoint();
    if (!cursors.empty())
        reference = above ? cursors.front() : cursors.back();
    const std::optional<qsizetype> target = CaretPlacement::adjacentLine(*storage, reference, above);
    if (!target || *target == insertionPoint())
        return;
    if (std::find(cursors.begin(), cursors.end(), *target) != cursors.end())
        return;
    cursors.push_back(*target);
    setExtraCursors(std::move(cursors));
    if (onExtraCursorsChanged)
        onExtraCursorsChanged();
}

void EditorTextView::clearExtraCursors()
{
    if (!hasExtraCursors())
        return;
    m_extraCursorMarks.clear();
    m_extraSelectionMarks.clear();
    removeExtraSelectionHighlights();
    if (onExtraCursorsChanged)
        onExtraCursorsChanged();
}

std::vector<qsizetype> EditorTextView::extraCursors() const
{
    std::vector<qsizetype> cursors;
    cursors.reserve(m_extraCursorMarks.size());
    for (const Platform::MovingPosition& mark : m_extraCursorMarks) {
        if (mark.storage() == textStorage().get())
            cursors.push_back(mark.offset());
    }
    // Edits can bring two carets together; they are one caret from then on.
    return MultiSelection::mergedCursors(std::move(cursors));
}

std::vector<TextRange> EditorTextView::extraSelections() const
{
    std::vector<TextRange> selections;
    for (const Platform::MovingRange& mark : m_extraSelectionMarks) {
        const TextRange range = mark.range();
        if (mark.storage() == textStorage().get() && !range.isEmpty())
            selections.push_back(range);
    }
    return selections;
}

std::vector<qsizetype> EditorTextView::extraCaretOffsets()
{
    if (m_extraCursorMarks.empty() && m_extraSelectionMarks.empty())
        return {};
    const TextRange visible = visibleCharacterRange(0);
    std::vector<qsizetype> offsets;
    const auto addVisible = [&](qsizetype offset) {
        if (offset >= visible.location && offset <= visible.end())
            offsets.push_back(offset);
    };
    for (const qsizetype offset : extraCursors())
        addVisible(offset);
    for (const Platform::MovingRange& mark : m_extraSelectionMarks) {
        if (mark.storage() == textStorage().get() && mark.range().isEmpty())
            addVisible(mark.range().location);
    }
    return offsets;
}

bool EditorTextView::hasExtraCursors() const
{
    return !extraCursors().empty() || !extraSelections().empty();
}

MultiSelection EditorTextView::multiSelection() const
{
    return MultiSelection{selectedRange(), extraCursors(), extraSelections()};
}

void EditorTextView::setExtraCursors(std::vector<qsizetype> cursors)
{
    m_extraCursorMarks.clear();
    for (qsizetype offset : MultiSelection::mergedCursors(std::move(cursors)))
        m_extraCursorMarks.emplace_back(*textStorage(), offset);
}

void EditorTextView::setExtraSelections(const std::vector<TextRange>& selections)
{
    m_extraSelectionMarks.clear();
    for (const TextRange& range : selections)
        m_extraSelectionMarks.emplace_back(*textStorage(), range);
}

void EditorTextView::setExtraCursorsForTesting(std::vector<qsizetype> offsets)
{
    setExtraCursors(std::move(offsets));
    if (onExtraCursorsChanged)
        onExtraCursorsChanged();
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
    const std::vector<TextRange> ranges = multiSelection().editRanges();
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
    // As for one caret, the storage announces the edit once the carets have
    // followed it.
    const Platform::TextStorage::Transaction announcedWithCarets(*storage);

    struct Edit {
        qsizetype end = 0;   // the caret after this edit
        qsizetype delta = 0; // what it added to the text's length
    };
    std::vector<Edit> edits;
    edits.reserve(ranges.size());
    const std::size_t primaryIndex = std::size_t(std::find(ranges.begin(), ranges.end(), primary) - ranges.begin());
    // The carets are placed anew below; left registered they would each be
    // moved by every one of the edits.
    m_extraCursorMarks.clear();
    m_extraSelectionMarks.clear();
    // Highest first, so no edit moves a range still to come; one undo step and
    // one announcement for all of them.
    performGroupedEdits([&] {
        Platform::LayoutManager& layout = layoutManager();
        for (const TextRange& range : ranges) {
            TextRange target = range;
            if (range.isEmpty() && kind == MultiEdit::DeleteBackward)
                target = TextRange::fromBounds(layout.previousCursorPosition(range.location), range.location);
            else if (range.isEmpty() && kind == MultiEdit::DeleteForward)
                target = TextRange::fromBounds(range.location, layout.nextCursorPosition(range.location));
            const QString inserted = kind == MultiEdit::Insert ? text : QString();
            Edit edit{range.end(), 0};
            if (!target.isEmpty() || !inserted.isEmpty()) {
                if (const auto change = replaceCharactersKeepingSelection(target, inserted))
                    edit = Edit{change->insertedRange().end(), change->delta()};
            }
            edits.push_back(edit);
        }
    });

    // An end moves by what the later edits, all below it, inserted or removed.
    std::vector<qsizetype> ends(edits.size());
    qsizetype shiftBelow = 0;
    for (std::size_t i = edits.size(); i-- > 0;) {
        ends[i] = edits[i].end + shiftBelow;
        shiftBelow += edits[i].delta;
    }
    const qsizetype caret = ends[std::min(primaryIndex, ends.size() - 1)];
    std::vector<qsizetype> cursors = ends;
    std::erase(cursors, caret);
    m_extraSelectionMarks.clear();
    setExtraCursors(std::move(cursors));
    setSelectedRange(TextRange{caret, 0});
    if (onExtraCursorsChanged)
        onExtraCursorsChanged();
}
