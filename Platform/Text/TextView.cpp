#include "TextView.h"

#include "TextViewAccessible.h"

#include <Platform/Foundation/UndoManager.h>

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QTextCharFormat>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace Platform {

namespace {

constexpr int autoscrollInterval = 40; // ms

// The drag this process started from a text view, so that a drop into a view on
// the same storage can move the text in one edit.
struct TextDrag {
    QPointer<TextView> source;
    TextRange range;
    quint64 revision = 0;
};
TextDrag& currentTextDrag()
{
    static TextDrag drag;
    return drag;
}

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c.isMark();
}

enum class CharacterClass { Word, Space, LineFeed, Other };
CharacterClass classify(QChar c)
{
    if (c == u'\n')
        return CharacterClass::LineFeed;
    if (isWordCharacter(c) || c.isSurrogate())
        return CharacterClass::Word;
    if (c.isSpace())
        return CharacterClass::Space;
    return CharacterClass::Other;
}

// Plain text only: a list of URLs is not text to insert here.
bool carriesText(const QMimeData* mime)
{
    return mime->hasFormat(QStringLiteral("text/plain"));
}

bool isTypedText(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

// The X11 primary selection while this view owns it: the text is read when
// another program asks, so selecting never copies the text.
class SelectionMimeData : public QMimeData {
public:
    explicit SelectionMimeData(TextView* view)
        : m_view(view)
    {
    }
    bool isFrom(const TextView* view) const { return m_view == view; }
    QStringList formats() const override { return {QStringLiteral("text/plain")}; }
    bool hasFormat(const QString& mimeType) const override { return mimeType == QLatin1String("text/plain"); }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override
    {
        if (!m_view || mimeType != QLatin1String("text/plain"))
            return QMimeData::retrieveData(mimeType, type);
        return m_view->textStorage()->substring(m_view->selectedRange());
    }

private:
    QPointer<TextView> m_view;
};

} // namespace

TextView::TextView(QWidget* parent)
    : TextView(std::make_shared<TextStorage>(), parent)
{
}

TextView::TextView(std::shared_ptr<TextStorage> storage, QWidget* parent)
    : QWidget(parent)
{
    TextViewAccessible::installFactory();
    setAttribute(Qt::WA_InputMethodEnabled);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_KeyCompression, false);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    setAcceptDrops(true);
    setMouseTracking(true);

    const QPalette palette = this->palette();
    m_textColor = palette.color(QPalette::Text);
    m_backgroundColor = palette.color(QPalette::Base);
    m_selectionColor = palette.color(QPalette::Highlight).lighter(160);
    m_insertionPointColor = palette.color(QPalette::Text);

    QWidget::setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_layout.setFont(font());
    m_layout.setDisplayTextProvider([this](qsizetype line, QString& text) { text = displayText(line, text); });
    setTextStorage(storage ? std::move(storage) : std::make_shared<TextStorage>());
}

TextView::~TextView()
{
    m_storage->removeLayoutObserver(m_storageObserver);
}

// ---------------------------------------------------------------- text

void TextView::setTextStorage(std::shared_ptr<TextStorage> storage)
{
    if (m_storage)
        m_storage->removeLayoutObserver(m_storageObserver);
    m_storage = std::move(storage);
    m_storageObserver = m_storage->addLayoutObserver([this](const TextChange& change) { storageDidChange(change); });
    m_layout.setTextStorage(m_storage);
    updateWrapWidth();
    m_selection = TextRange{};
    m_anchor = 0;
    update();
    notifyDocumentSize();
    didChangeSelection();
}

void TextView::setString(QString text)
{
    m_layout.clearPreedit();
    m_storage->setText(std::move(text));
    setSelection(TextRange{}, 0, false);
}

void TextView::storageDidChange(const TextChange& change)
{
    const qreal oldLineHeight = change.lineDelta() == 0 && change.firstLine < m_layout.lineCount()
        ? m_layout.heightOfLine(change.firstLine) : -1;
    m_layout.textDidChange(change);

    const qsizetype head = m_selection.location == m_anchor ? m_selection.end() : m_selection.location;
    m_anchor = change.mapOffset(m_anchor);
    const qsizetype newHead = change.mapOffset(head);
    m_selection = TextRange::fromBounds(m_anchor, newHead);

    // Repaint the edited line when nothing below it moved, else everything below.
    const QPointF origin = textContainerOrigin();
    const qreal top = m_layout.yForLine(change.firstLine) + origin.y();
    if (oldLineHeight >= 0 && qFuzzyCompare(oldLineHeight, m_layout.heightOfLine(change.firstLine)))
        update(QRectF(0, top, width(), oldLineHeight).toAlignedRect());
    else
        update(QRectF(0, top, width(), height() - top).toAlignedRect());
    notifyDocumentSize();
}

// ---------------------------------------------------------------- edit path

UndoManager* TextView::undoManager() const
{
    return m_undoManager;
}

void TextView::setUndoManager(UndoManager* manager)
{
    m_undoManager = manager;
}

bool TextView::shouldChangeText(TextRange, const QString&)
{
    return m_editable;
}

bool TextView::replaceCharacters(TextRange range, const QString& text, UndoCoalescing coalescing)
{
    if (!range.isValid() || range.end() > m_storage->length())
        return false;
    if (!shouldChangeText(range, text))
        return false;
    performReplacement(range, text, undoManager(), coalescing, false);
    return true;
}

void TextView::performReplacement(TextRange range, const QString& text, UndoManager* manager,
                                  UndoCoalescing coalescing, bool selectResult)
{
    const QString removed = m_storage->substring(range);
    const auto change = m_storage->replace(range, text);
    if (!change)
        return;
    const TextRange inserted = change->insertedRange();
    if (manager)
        registerUndo(manager, m_storage, this, inserted, removed, coalescing);
    setSelection(selectResult ? inserted : TextRange{inserted.end(), 0},
                 selectResult ? inserted.location : inserted.end(), true);
    restartCaretBlink();
    didChangeText();
}

void TextView::registerUndo(UndoManager* manager, const std::shared_ptr<TextStorage>& storage, TextView* view,
                            TextRange range, const QString& replacement, UndoCoalescing coalescing)
{
    if (!manager->isUndoRegistrationEnabled())
        return;
    UndoManager::Action action = [manager, weakStorage = std::weak_ptr<TextStorage>(storage),
                                  weakView = QPointer<TextView>(view), range, replacement]() {
        const auto storage = weakStorage.lock();
        if (!storage || range.end() > storage->length())
            return;
        // Undo runs even where the view would refuse an edit: history must come back.
        if (weakView && weakView->m_storage == storage) {
            weakView->performReplacement(range, replacement, manager, UndoCoalescing::None, true);
            weakView->scrollRangeToVisible(weakView->selectedRange());
            return;
        }
        const QString removed = storage->substring(range);
        if (const auto change = storage->replace(range, replacement))
            registerUndo(manager, storage, nullptr, change->insertedRange(), removed, UndoCoalescing::None);
    };
    if (coalescing == UndoCoalescing::Typing && !manager->isUndoing() && !manager->isRedoing()) {
        // Per view, so that typing in a second view of the document is a step of its own.
        manager->registerCoalescingUndo(QStringLiteral("typing:%1").arg(quintptr(view), 0, 16), std::move(action));
    } else {
        manager->registerUndo(std::move(action));
    }
}

void TextView::breakUndoCoalescing()
{
    if (UndoManager* manager = undoManager())
        manager->breakCoalescing();
}

void TextView::undo()
{
    if (UndoManager* manager = undoManager(); manager && manager->canUndo())
        manager->undo();
}

void TextView::redo()
{
    if (UndoManager* manager = undoManager(); manager && manager->canRedo())
        manager->redo();
}

// ---------------------------------------------------------------- selection

void TextView::setSelectedRange(TextRange range)
{
    const TextRange r = range.clampedTo(m_storage->length());
    setSelection(r, r.location, false);
}

void TextView::setSelection(TextRange range, qsizetype anchor, bool fromEdit)
{
    range = range.clampedTo(m_storage->length());
    anchor = anchor == range.end() ? range.end() : range.location;
    if (!fromEdit) {
        breakUndoCoalescing();
        m_goalX = -1;
    }
    if (range == m_selection && anchor == m_anchor)
        return;
    // Repaint what the old and the new selection cover.
    const TextRange covered = TextRange::fromBounds(std::min(range.location, m_selection.location),
                                                    std::max(range.end(), m_selection.end()));
    const QPointF origin = textContainerOrigin();
    const qsizetype firstLine = m_storage->lineForOffset(covered.location);
    const qsizetype lastLine = m_storage->lineForOffset(covered.end());
    const qreal top = m_layout.yForLine(firstLine) + origin.y();
    const qreal bottom = m_layout.yForLine(lastLine) + m_layout.heightOfLine(lastLine) + origin.y();
    update(QRectF(0, top - 1, width(), bottom - top + 2).toAlignedRect().intersected(rect()));
    if (m_layout.hasPreedit() && !fromEdit)
        m_layout.clearPreedit();

    if (!fromEdit)
        updateSelectionClipboard(range);
    m_selection = range;
    m_anchor = anchor;
    restartCaretBlink();
    updateMicroFocus();
    didChangeSelection();
}

void TextView::moveCaret(qsizetype offset, bool extend)
{
    offset = std::clamp<qsizetype>(offset, 0, m_storage->length());
    if (extend)
        setSelection(TextRange::fromBounds(m_anchor, offset), m_anchor, false);
    else
        setSelection(TextRange{offset, 0}, offset, false);
    scrollRangeToVisible(TextRange{offset, 0});
}

qsizetype TextView::wordBoundary(qsizetype offset, bool forward) const
{
    const QString& text = m_storage->text();
    const qsizetype length = text.size();
    if (forward) {
        while (offset < length && !isWordCharacter(text[offset]) && !text[offset].isSurrogate())
            ++offset;
        while (offset < length && (isWordCharacter(text[offset]) || text[offset].isSurrogate()))
            ++offset;
    } else {
        while (offset > 0 && !isWordCharacter(text[offset - 1]) && !text[offset - 1].isSurrogate())
            --offset;
        while (offset > 0 && (isWordCharacter(text[offset - 1]) || text[offset - 1].isSurrogate()))
            --offset;
    }
    return offset;
}

TextRange TextView::wordRangeAt(qsizetype offset) const
{
    const QString& text = m_storage->text();
    const qsizetype length = text.size();
    if (length == 0)
        return TextRange{};
    offset = std::clamp<qsizetype>(offset, 0, length);
    // At the end of a line or the text the word before the caret counts.
    if (offset == length || (text[offset] == u'\n' && offset > 0 && text[offset - 1] != u'\n'))
        offset = std::max<qsizetype>(0, offset - 1);
    const CharacterClass kind = classify(text[offset]);
    if (kind == CharacterClass::LineFeed || kind == CharacterClass::Other)
        return TextRange{offset, text[offset].isHighSurrogate() && offset + 1 < length ? 2 : 1};
    qsizetype start = offset;
    qsizetype end = offset + 1;
    while (start > 0 && classify(text[start - 1]) == kind)
        --start;
    while (end < length && classify(text[end]) == kind)
        ++end;
    return TextRange::fromBounds(start, end);
}

// ---------------------------------------------------------------- properties

void TextView::setEditable(bool editable)
{
    m_editable = editable;
    setAttribute(Qt::WA_InputMethodEnabled, editable);
    update();
}

void TextView::setFont(const QFont& font)
{
    QWidget::setFont(font);
    m_layout.setFont(font);
    update();
    notifyDocumentSize();
}

void TextView::setTabWidth(int spaces)
{
    m_layout.setTabWidth(spaces);
    update();
}

void TextView::setLineHeightMultiple(qreal multiple)
{
    m_layout.setLineHeightMultiple(multiple);
    update();
    notifyDocumentSize();
}

void TextView::setWordWrap(bool wrap)
{
    m_wordWrap = wrap;
    if (wrap)
        m_horizontalOffset = 0;
    updateWrapWidth();
}

void TextView::setTextContainerWidth(qreal width)
{
    m_containerWidth = std::max<qreal>(0, width);
    updateWrapWidth();
}

qreal TextView::textContainerWidth() const
{
    return m_containerWidth > 0 ? m_containerWidth : std::max<qreal>(20, width() - 2 * m_inset.width());
}

void TextView::setTextContainerInset(QSizeF inset)
{
    m_inset = inset;
    updateWrapWidth();
}

void TextView::updateWrapWidth()
{
    m_layout.setWrapWidth(m_wordWrap ? textContainerWidth() : 0);
    update();
    notifyDocumentSize();
}

void TextView::setTextColor(const QColor& color)
{
    m_textColor = color;
    update();
}

void TextView::setBackgroundColor(const QColor& color)
{
    m_backgroundColor = color;
    update();
}

void TextView::setSelectionColor(const QColor& color)
{
    m_selectionColor = color;
    update();
}

void TextView::setInsertionPointColor(const QColor& color)
{
    m_insertionPointColor = color;
    update();
}

// ---------------------------------------------------------------- scrolling

void TextView::setContentOffset(qreal offset)
{
    if (qFuzzyCompare(offset + 1, m_contentOffset + 1))
        return;
    m_contentOffset = offset;
    update();
    updateMicroFocus();
}

void TextView::setHorizontalOffset(qreal offset)
{
    if (qFuzzyCompare(offset + 1, m_horizontalOffset + 1))
        return;
    m_horizontalOffset = offset;
    update();
    updateMicroFocus();
}

QPointF TextView::textContainerOrigin() const
{
    return QPointF(m_inset.width() - m_horizontalOffset, m_inset.height() - m_contentOffset);
}

qreal TextView::documentHeight() const
{
    return m_layout.documentHeight() + 2 * m_inset.height();
}

qreal TextView::contentWidth() const
{
    return m_layout.contentWidth() + 2 * m_inset.width();
}

void TextView::notifyDocumentSize()
{
    const qreal height = documentHeight();
    const qreal width = contentWidth();
    if (qFuzzyCompare(height, m_lastDocumentHeight) && qFuzzyCompare(width, m_lastContentWidth))
        return;
    m_lastDocumentHeight = height;
    m_lastContentWidth = width;
    if (onDocumentSizeChanged)
        onDocumentSizeChanged();
}

void TextView::scrollRangeToVisible(TextRange range)
{
    range = range.clampedTo(m_storage->length());
    QRectF rect = range.isEmpty() ? m_layout.caretRect(range.location) : m_layout.boundingRect(range);
    rect.adjust(-1, 0, 1, 0);
    scrollRectToVisible(rect);
}

void TextView::scrollRectToVisible(const QRectF& rect)
{
    const QRectF visible = visibleContainerRect();
    const qreal maxY = std::max<qreal>(0, documentHeight() - height());
    qreal y = m_contentOffset;
    if (rect.top() < visible.top())
        y = rect.top();
    else if (rect.bottom() > visible.bottom())
        y = rect.bottom() - visible.height() + 2 * m_inset.height();
    y = std::clamp<qreal>(y, 0, maxY);
    qreal x = m_horizontalOffset;
    if (!m_wordWrap) {
        const qreal maxX = std::max<qreal>(0, contentWidth() - width());
        if (rect.left() < visible.left())
            x = rect.left();
        else if (rect.right() > visible.right())
            x = rect.right() - visible.width() + 2 * m_inset.width();
        x = std::clamp<qreal>(x, 0, maxX);
    }
    if (qFuzzyCompare(y + 1, m_contentOffset + 1) && qFuzzyCompare(x + 1, m_horizontalOffset + 1))
        return;
    setContentOffset(y);
    setHorizontalOffset(x);
    if (onScrollOffsetsChanged)
        onScrollOffsetsChanged();
}

// ---------------------------------------------------------------- geometry

QPointF TextView::toContainer(QPointF viewPoint) const
{
    return viewPoint - textContainerOrigin();
}

QPointF TextView::toView(QPointF containerPoint) const
{
    return containerPoint + textContainerOrigin();
}

qsizetype TextView::characterIndexForPoint(QPointF point)
{
    return m_layout.characterIndexForPoint(toContainer(point));
}

QRectF TextView::firstRectForRange(TextRange range)
{
    const QList<QRectF> rects = m_layout.rectsForRange(range.clampedTo(m_storage->length()));
    const QRectF first = rects.isEmpty() ? m_layout.caretRect(range.location) : rects.front();
    return first.translated(textContainerOrigin());
}

QRectF TextView::rectForCharacterRange(TextRange range)
{
    return m_layout.boundingRect(range.clampedTo(m_storage->length())).translated(textContainerOrigin());
}

QRectF TextView::caretRectForOffset(qsizetype offset)
{
    return m_layout.caretRect(offset).translated(textContainerOrigin());
}

QRectF TextView::lineRectForLine(qsizetype line)
{
    const QRectF rect = m_layout.lineRect(line).translated(textContainerOrigin());
    return QRectF(0, rect.top(), width(), rect.height());
}

QRectF TextView::visibleContainerRect() const
{
    return QRectF(toContainer(QPointF(0, 0)), QSizeF(std::max(width(), 1), std::max(height(), 1)));
}

TextRange TextView::visibleCharacterRange()
{
    return m_layout.characterRangeForRect(visibleContainerRect());
}

void TextView::ensureLayoutForRect(const QRectF& containerRect)
{
    m_layout.ensureLayoutForRect(containerRect);
}

// ---------------------------------------------------------------- editing actions

void TextView::insertText(const QString& text, TextRange replacementRange)
{
    const TextRange range = replacementRange.location == TextRange::notFound
        ? m_selection : replacementRange.clampedTo(m_storage->length());
    if (replaceCharacters(range, text, UndoCoalescing::Typing))
        scrollRangeToVisible(TextRange{insertionPoint(), 0});
}

void TextView::insertNewline()
{
    insertText(QStringLiteral("\n"));
}

void TextView::insertTab()
{
    insertText(QStringLiteral("\t"));
}

void TextView::insertBacktab()
{
}

void TextView::deleteTo(qsizetype offset)
{
    TextRange range = m_selection;
    if (range.isEmpty())
        range = TextRange::fromBounds(range.location, std::clamp<qsizetype>(offset, 0, m_storage->length()));
    if (range.isEmpty())
        return;
    if (replaceCharacters(range, QString(), UndoCoalescing::Typing))
        scrollRangeToVisible(TextRange{insertionPoint(), 0});
}

void TextView::deleteBackward()
{
    deleteTo(m_layout.previousCursorPosition(insertionPoint()));
}

void TextView::deleteForward()
{
    deleteTo(m_layout.nextCursorPosition(insertionPoint()));
}

void TextView::deleteWordBackward()
{
    deleteTo(wordBoundary(insertionPoint(), false));
}

void TextView::deleteWordForward()
{
    deleteTo(wordBoundary(insertionPoint(), true));
}

// ---------------------------------------------------------------- moves

namespace {
qsizetype headOf(TextRange selection, qsizetype anchor)
{
    return anchor == selection.location ? selection.end() : selection.location;
}
} // namespace

void TextView::moveLeft()
{
    moveCaret(m_selection.isEmpty() ? m_layout.previousCursorPosition(m_selection.location) : m_selection.location, false);
}

void TextView::moveRight()
{
    moveCaret(m_selection.isEmpty() ? m_layout.nextCursorPosition(m_selection.end()) : m_selection.end(), false);
}

void TextView::moveLeftAndModifySelection()
{
    moveCaret(m_layout.previousCursorPosition(headOf(m_selection, m_anchor)), true);
}

void TextView::moveRightAndModifySelection()
{
    moveCaret(m_layout.nextCursorPosition(headOf(m_selection, m_anchor)), true);
}

void TextView::moveVertically(int rows, bool extend)
{
    qsizetype from = headOf(m_selection, m_anchor);
    if (!extend && !m_selection.isEmpty())
        from = rows < 0 ? m_selection.location : m_selection.end();
    // The column to come back to survives a run of vertical moves.
    const qreal goal = m_goalX >= 0 ? m_goalX : m_layout.xForOffset(from);
    moveCaret(m_layout.offsetInRow(from, rows, goal), extend);
    m_goalX = goal;
}

void TextView::moveUp() { moveVertically(-1, false); }
void TextView::moveDown() { moveVertically(1, false); }
void TextView::moveUpAndModifySelection() { moveVertically(-1, true); }
void TextView::moveDownAndModifySelection() { moveVertically(1, true); }

void TextView::moveWordLeft()
{
    moveCaret(wordBoundary(m_selection.isEmpty() ? m_selection.location : m_selection.location, false), false);
}

void TextView::moveWordRight()
{
    moveCaret(wordBoundary(m_selection.end(), true), false);
}

void TextView::moveWordLeftAndModifySelection()
{
    moveCaret(wordBoundary(headOf(m_selection, m_anchor), false), true);
}

void TextView::moveWordRightAndModifySelection()
{
    moveCaret(wordBoundary(headOf(m_selection, m_anchor), true), true);
}

void TextView::moveToBeginningOfLine()
{
    moveCaret(m_layout.rowRange(m_selection.location).location, false);
}

void TextView::moveToEndOfLine()
{
    moveCaret(m_layout.rowRange(m_selection.end()).end(), false);
}

void TextView::moveToBeginningOfLineAndModifySelection()
{
    moveCaret(m_layout.rowRange(headOf(m_selection, m_anchor)).location, true);
}

void TextView::moveToEndOfLineAndModifySelection()
{
    moveCaret(m_layout.rowRange(headOf(m_selection, m_anchor)).end(), true);
}

void TextView::moveToBeginningOfParagraph()
{
    moveCaret(m_storage->lineStart(m_storage->lineForOffset(m_selection.location)), false);
}

void TextView::moveToEndOfParagraph()
{
    moveCaret(m_storage->lineContentEnd(m_storage->lineForOffset(m_selection.end())), false);
}

void TextView::moveToBeginningOfParagraphAndModifySelection()
{
    moveCaret(m_storage->lineStart(m_storage->lineForOffset(headOf(m_selection, m_anchor))), true);
}

void TextView::moveToEndOfParagraphAndModifySelection()
{
    moveCaret(m_storage->lineContentEnd(m_storage->lineForOffset(headOf(m_selection, m_anchor))), true);
}

void TextView::moveToBeginningOfDocument() { moveCaret(0, false); }
void TextView::moveToEndOfDocument() { moveCaret(m_storage->length(), false); }
void TextView::moveToBeginningOfDocumentAndModifySelection() { moveCaret(0, true); }
void TextView::moveToEndOfDocumentAndModifySelection() { moveCaret(m_storage->length(), true); }

int TextView::rowsPerPage() const
{
    return std::max(1, int((height() - 2 * m_inset.height()) / m_layout.rowHeight()) - 1);
}

void TextView::pageUp() { moveVertically(-rowsPerPage(), false); }
void TextView::pageDown() { moveVertically(rowsPerPage(), false); }
void TextView::pageUpAndModifySelection() { moveVertically(-rowsPerPage(), true); }
void TextView::pageDownAndModifySelection() { moveVertically(rowsPerPage(), true); }

void TextView::selectAll()
{
    setSelection(TextRange{0, m_storage->length()}, 0, false);
}

void TextView::selectWord()
{
    const TextRange word = wordRangeAt(m_selection.location);
    setSelection(word, word.location, false);
}

void TextView::selectLine()
{
    const TextRange lines = m_storage->lineRangeForRange(m_selection);
    setSelection(lines, lines.location, false);
}

// ---------------------------------------------------------------- clipboard

void TextView::copy()
{
    if (m_selection.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(m_storage->substring(m_selection), QClipboard::Clipboard);
}

void TextView::cut()
{
    if (m_selection.isEmpty() || !m_editable)
        return;
    copy();
    if (replaceCharacters(m_selection, QString()))
        scrollRangeToVisible(TextRange{insertionPoint(), 0});
}

void TextView::paste()
{
    pasteText(QGuiApplication::clipboard()->text(QClipboard::Clipboard), m_selection);
}

void TextView::pasteText(const QString& text, TextRange range)
{
    if (text.isEmpty())
        return;
    breakUndoCoalescing();
    if (replaceCharacters(range, TextStorage::normalizedLineEnds(text)))
        scrollRangeToVisible(TextRange{insertionPoint(), 0});
}

void TextView::updateSelectionClipboard(TextRange newSelection)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        return;
    const auto* owned = dynamic_cast<const SelectionMimeData*>(clipboard->mimeData(QClipboard::Selection));
    const bool ours = owned && owned->isFrom(this);
    if (newSelection.isEmpty()) {
        // Deselecting keeps what was selected last, as X11 programs do.
        if (ours && !m_selection.isEmpty())
            clipboard->setText(m_storage->substring(m_selection), QClipboard::Selection);
        return;
    }
    if (!ours)
        clipboard->setMimeData(new SelectionMimeData(this), QClipboard::Selection);
}

// ---------------------------------------------------------------- keys

bool TextView::handleStandardKey(QKeyEvent* event)
{
    using Action = void (TextView::*)();
    static const std::pair<QKeySequence::StandardKey, Action> bindings[] = {
        {QKeySequence::MoveToNextChar, &TextView::moveRight},
        {QKeySequence::MoveToPreviousChar, &TextView::moveLeft},
        {QKeySequence::SelectNextChar, &TextView::moveRightAndModifySelection},
        {QKeySequence::SelectPreviousChar, &TextView::moveLeftAndModifySelection},
        {QKeySequence::MoveToNextWord, &TextView::moveWordRight},
        {QKeySequence::MoveToPreviousWord, &TextView::moveWordLeft},
        {QKeySequence::SelectNextWord, &TextView::moveWordRightAndModifySelection},
        {QKeySequence::SelectPreviousWord, &TextView::moveWordLeftAndModifySelection},
        {QKeySequence::MoveToNextLine, &TextView::moveDown},
        {QKeySequence::MoveToPreviousLine, &TextView::moveUp},
        {QKeySequence::SelectNextLine, &TextView::moveDownAndModifySelection},
        {QKeySequence::SelectPreviousLine, &TextView::moveUpAndModifySelection},
        {QKeySequence::MoveToNextPage, &TextView::pageDown},
        {QKeySequence::MoveToPreviousPage, &TextView::pageUp},
        {QKeySequence::SelectNextPage, &TextView::pageDownAndModifySelection},
        {QKeySequence::SelectPreviousPage, &TextView::pageUpAndModifySelection},
        {QKeySequence::MoveToStartOfLine, &TextView::moveToBeginningOfLine},
        {QKeySequence::MoveToEndOfLine, &TextView::moveToEndOfLine},
        {QKeySequence::SelectStartOfLine, &TextView::moveToBeginningOfLineAndModifySelection},
        {QKeySequence::SelectEndOfLine, &TextView::moveToEndOfLineAndModifySelection},
        {QKeySequence::MoveToStartOfBlock, &TextView::moveToBeginningOfParagraph},
        {QKeySequence::MoveToEndOfBlock, &TextView::moveToEndOfParagraph},
        {QKeySequence::SelectStartOfBlock, &TextView::moveToBeginningOfParagraphAndModifySelection},
        {QKeySequence::SelectEndOfBlock, &TextView::moveToEndOfParagraphAndModifySelection},
        {QKeySequence::MoveToStartOfDocument, &TextView::moveToBeginningOfDocument},
        {QKeySequence::MoveToEndOfDocument, &TextView::moveToEndOfDocument},
        {QKeySequence::SelectStartOfDocument, &TextView::moveToBeginningOfDocumentAndModifySelection},
        {QKeySequence::SelectEndOfDocument, &TextView::moveToEndOfDocumentAndModifySelection},
        {QKeySequence::SelectAll, &TextView::selectAll},
        {QKeySequence::Undo, &TextView::undo},
        {QKeySequence::Redo, &TextView::redo},
        {QKeySequence::Cut, &TextView::cut},
        {QKeySequence::Copy, &TextView::copy},
        {QKeySequence::Paste, &TextView::paste},
        {QKeySequence::Delete, &TextView::deleteForward},
        {QKeySequence::Backspace, &TextView::deleteBackward},
        {QKeySequence::DeleteStartOfWord, &TextView::deleteWordBackward},
        {QKeySequence::DeleteEndOfWord, &TextView::deleteWordForward},
        {QKeySequence::InsertParagraphSeparator, &TextView::insertNewline},
        {QKeySequence::InsertLineSeparator, &TextView::insertNewline},
    };
    for (const auto& [key, action] : bindings) {
        if (event->matches(key)) {
            (this->*action)();
            return true;
        }
    }
    return false;
}

void TextView::keyPressEvent(QKeyEvent* event)
{
    if (handleStandardKey(event)) {
        event->accept();
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    switch (event->key()) {
    case Qt::Key_Tab:
        if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            modifiers & Qt::ShiftModifier ? insertBacktab() : insertTab();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Backtab:
        insertBacktab();
        event->accept();
        return;
    case Qt::Key_Backspace: // Shift+Backspace, which no standard key takes
        if (!(modifiers & ~Qt::ShiftModifier)) {
            deleteBackward();
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    const QString text = event->text();
    if (isTypedText(text) && !(modifiers & (Qt::ControlModifier | Qt::MetaModifier))) {
        insertText(text);
        event->accept();
        return;
    }
    event->ignore();
}

bool TextView::event(QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        // Tab types into the view rather than moving the focus.
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            keyPressEvent(key);
            return true;
        }
    } else if (event->type() == QEvent::ShortcutOverride) {
        // Typing and moving keys belong to the view even when a shortcut uses them.
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
        if ((isTypedText(key->text()) && !(modifiers & (Qt::ControlModifier | Qt::MetaModifier | Qt::AltModifier)))
            || key->matches(QKeySequence::Backspace) || key->matches(QKeySequence::Delete)) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

// ---------------------------------------------------------------- input methods

void TextView::inputMethodEvent(QInputMethodEvent* event)
{
    if (!m_editable) {
        event->ignore();
        return;
    }
    const QString& preedit = event->preeditString();
    const bool replaces = event->replacementLength() > 0 || event->replacementStart() != 0;
    m_layout.clearPreedit();
    if (!event->commitString().isEmpty() || replaces) {
        TextRange range = m_selection;
        if (replaces) {
            const qsizetype start = insertionPoint() + event->replacementStart();
            range = TextRange{start, event->replacementLength()}.clampedTo(m_storage->length());
        }
        insertText(event->commitString(), range);
    } else if (!preedit.isEmpty() && !m_selection.isEmpty()) {
        // Composition replaces the selection, as typing would.
        replaceCharacters(m_selection, QString(), UndoCoalescing::Typing);
    }

    m_preeditCursor = preedit.size();
    if (!preedit.isEmpty()) {
        QList<QTextLayout::FormatRange> formats;
        for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
            if (attribute.type == QInputMethodEvent::TextFormat) {
                const QTextCharFormat format = attribute.value.value<QTextFormat>().toCharFormat();
                if (format.isValid())
                    formats.append({attribute.start, attribute.length, format});
            } else if (attribute.type == QInputMethodEvent::Cursor) {
                m_preeditCursor = std::clamp<qsizetype>(attribute.start, 0, preedit.size());
            }
        }
        if (formats.isEmpty()) {
            QTextCharFormat underline;
            underline.setUnderlineStyle(QTextCharFormat::SingleUnderline);
            formats.append({0, int(preedit.size()), underline});
        }
        m_layout.setPreedit(insertionPoint(), preedit, formats);
        scrollRangeToVisible(TextRange{insertionPoint(), 0});
    }
    for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Selection && preedit.isEmpty()) {
            const qsizetype lineStart = m_storage->lineStart(m_storage->lineForOffset(insertionPoint()));
            const TextRange range = TextRange::fromBounds(lineStart + attribute.start,
                                                          lineStart + attribute.start + attribute.length);
            setSelectedRange(range);
        }
    }
    update();
    updateMicroFocus();
    event->accept();
}

QRectF TextView::inputCaretRect()
{
    if (m_layout.hasPreedit())
        return m_layout.preeditCaretRect(m_preeditCursor).translated(textContainerOrigin());
    return caretRectForOffset(insertionPoint());
}

QVariant TextView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    auto* self = const_cast<TextView*>(this);
    const qsizetype caret = insertionPoint();
    const qsizetype line = m_storage->lineForOffset(caret);
    const TextRange content = m_storage->lineContentRange(line);
    switch (query) {
    case Qt::ImEnabled:
        return m_editable;
    case Qt::ImHints:
        return int(Qt::ImhMultiLine | Qt::ImhNoPredictiveText);
    case Qt::ImCursorRectangle:
        return self->inputCaretRect().toAlignedRect();
    case Qt::ImAnchorRectangle:
        return self->caretRectForOffset(m_anchor).toAlignedRect();
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return int(caret - content.location);
    case Qt::ImAnchorPosition:
        return int(std::clamp<qsizetype>(m_anchor - content.location, 0, content.length));
    case Qt::ImAbsolutePosition:
        return qlonglong(caret);
    case Qt::ImSurroundingText:
        return m_storage->substring(content);
    case Qt::ImTextBeforeCursor:
        return m_storage->substring(TextRange::fromBounds(content.location, caret));
    case Qt::ImTextAfterCursor:
        return m_storage->substring(TextRange::fromBounds(caret, content.end()));
    case Qt::ImCurrentSelection:
        return m_storage->substring(m_selection.intersected(content));
    case Qt::ImMaximumTextLength:
        return QVariant();
    default:
        return QWidget::inputMethodQuery(query);
    }
}

// ---------------------------------------------------------------- painting

void TextView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRectF rect = event->rect();
    painter.fillRect(rect, m_backgroundColor);
    painter.save();
    drawBackground(painter, rect);
    painter.restore();

    const QPointF origin = textContainerOrigin();
    LayoutManager::DrawContext context{m_textColor, m_selectionColor, {m_selection}};
    m_layout.draw(painter, origin, rect.translated(-origin), context);

    if (hasFocus() && m_caretOn && m_selection.isEmpty() && m_editable) {
        if (m_layout.hasPreedit())
            painter.fillRect(inputCaretRect().adjusted(0, 0, 1, 0), m_insertionPointColor);
        else
            drawCaret(painter, insertionPoint());
    }
    if (m_dropCaret >= 0)
        drawCaret(painter, m_dropCaret);

    painter.save();
    drawOverlay(painter, rect);
    painter.restore();
}

void TextView::drawBackground(QPainter&, const QRectF&)
{
}

void TextView::drawOverlay(QPainter&, const QRectF&)
{
}

QString TextView::displayText(qsizetype, const QString& text) const
{
    return text;
}

void TextView::drawCaret(QPainter& painter, qsizetype offset)
{
    const QRectF caret = caretRectForOffset(offset);
    painter.fillRect(QRectF(std::floor(caret.x()), caret.y(), 1, caret.height()), m_insertionPointColor);
}

void TextView::restartCaretBlink()
{
    const bool wasOn = m_caretOn;
    m_caretOn = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash > 0)
        m_caretTimer.start(flash / 2, this);
    else
        m_caretTimer.stop();
    if (!wasOn)
        update(caretRectForOffset(insertionPoint()).adjusted(-2, 0, 2, 0).toAlignedRect());
}

void TextView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_caretTimer.timerId()) {
        m_caretOn = !m_caretOn;
        update(caretRectForOffset(insertionPoint()).adjusted(-2, 0, 2, 0).toAlignedRect());
        return;
    }
    if (event->timerId() == m_autoscrollTimer.timerId()) {
        autoscrollTick();
        return;
    }
    QWidget::timerEvent(event);
}

void TextView::focusInEvent(QFocusEvent* event)
{
    restartCaretBlink();
    update();
    QWidget::focusInEvent(event);
}

void TextView::focusOutEvent(QFocusEvent* event)
{
    m_caretTimer.stop();
    m_caretOn = false;
    update();
    QWidget::focusOutEvent(event);
}

void TextView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateWrapWidth();
}

void TextView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange && font() != m_layout.font()) {
        m_layout.setFont(font());
        notifyDocumentSize();
        update();
    }
    QWidget::changeEvent(event);
}

// ---------------------------------------------------------------- mouse

void TextView::mousePressEvent(QMouseEvent* event)
{
    const QPointF position = event->position();
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    const qreal distance = QGuiApplication::styleHints()->startDragDistance();
    if (event->button() == Qt::LeftButton && m_lastClickTime.isValid() && m_lastClickTime.elapsed() < interval
        && (position - m_lastClickPos).manhattanLength() <= distance)
        m_clickCount = m_clickCount % 3 + 1;
    else
        m_clickCount = 1;
    if (event->button() == Qt::LeftButton) {
        m_lastClickTime.start();
        m_lastClickPos = position;
    }
    mouseDown(event, m_clickCount);
}

void TextView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Counted with the presses: Qt sends this instead of the second press.
    mousePressEvent(event);
}

void TextView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton) {
        if (m_mayStartTextDrag) {
            if ((event->position() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
                m_mayStartTextDrag = false;
                startTextDrag();
            }
            return;
        }
        if (m_selecting)
            mouseDragged(event);
        return;
    }
    if (event->buttons() == Qt::NoButton)
        mouseMoved(event);
}

void TextView::mouseReleaseEvent(QMouseEvent* event)
{
    mouseUp(event);
}

void TextView::mouseDown(QMouseEvent* event, int clickCount)
{
    const qsizetype offset = characterIndexForPoint(event->position());
    if (event->button() == Qt::MiddleButton) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (m_editable && clipboard->supportsSelection()) {
            setSelectedRange(TextRange{offset, 0});
            pasteText(clipboard->text(QClipboard::Selection), m_selection);
        }
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    setFocus(Qt::MouseFocusReason);
    m_pressPos = event->position();
    m_lastMousePos = event->position();
    m_mayStartTextDrag = false;
    m_selecting = true;
    if (clickCount == 1) {
        m_dragGranularity = 1;
        if (event->modifiers() & Qt::ShiftModifier) {
            m_dragOrigin = m_anchor;
            moveCaret(offset, true);
        } else if (!m_selection.isEmpty() && m_selection.contains(offset)) {
            // Maybe the start of a text drag; a release without moving places the caret.
            m_mayStartTextDrag = true;
            m_selecting = false;
        } else {
            m_dragOrigin = offset;
            setSelection(TextRange{offset, 0}, offset, false);
        }
    } else {
        m_dragGranularity = clickCount;
        m_dragUnit = clickCount == 2 ? wordRangeAt(offset) : m_storage->lineRangeForRange(TextRange{offset, 0});
        m_dragOrigin = m_dragUnit.location;
        setSelection(m_dragUnit, m_dragUnit.location, false);
    }
    event->accept();
}

void TextView::mouseDragged(QMouseEvent* event)
{
    m_lastMousePos = event->position();
    if (rect().contains(event->position().toPoint()))
        m_autoscrollTimer.stop();
    else if (!m_autoscrollTimer.isActive())
        m_autoscrollTimer.start(autoscrollInterval, this);
    extendDragSelection(m_lastMousePos);
}

void TextView::extendDragSelection(QPointF viewPoint)
{
    const qsizetype offset = characterIndexForPoint(viewPoint);
    if (m_dragGranularity == 1) {
        setSelection(TextRange::fromBounds(m_dragOrigin, offset), m_dragOrigin, false);
        return;
    }
    const TextRange unit = m_dragGranularity == 2 ? wordRangeAt(offset)
                                                  : m_storage->lineRangeForRange(TextRange{offset, 0});
    if (unit.location < m_dragUnit.location) {
        const TextRange range = TextRange::fromBounds(unit.location, m_dragUnit.end());
        setSelection(range, range.end(), false);
    } else {
        const TextRange range = TextRange::fromBounds(m_dragUnit.location, std::max(unit.end(), m_dragUnit.end()));
        setSelection(range, range.location, false);
    }
}

void TextView::autoscrollTick()
{
    if (!m_selecting) {
        m_autoscrollTimer.stop();
        return;
    }
    extendDragSelection(m_lastMousePos);
    const qsizetype head = headOf(m_selection, m_anchor);
    scrollRangeToVisible(TextRange{head, 0});
}

void TextView::mouseUp(QMouseEvent* event)
{
    m_autoscrollTimer.stop();
    if (m_mayStartTextDrag && event->button() == Qt::LeftButton) {
        const qsizetype offset = characterIndexForPoint(event->position());
        setSelection(TextRange{offset, 0}, offset, false);
    }
    m_mayStartTextDrag = false;
    m_selecting = false;
    event->accept();
}

void TextView::mouseMoved(QMouseEvent* event)
{
    event->ignore();
}

void TextView::wheelEvent(QWheelEvent* event)
{
    QPointF delta = event->pixelDelta();
    if (delta.isNull())
        delta = QPointF(event->angleDelta()) / 120.0 * 3 * m_layout.rowHeight();
    const bool sideways = !m_wordWrap
        && ((event->modifiers() & Qt::ShiftModifier) || std::abs(delta.x()) > std::abs(delta.y()));
    if (sideways) {
        const qreal amount = delta.x() != 0 ? delta.x() : delta.y();
        setHorizontalOffset(std::clamp<qreal>(m_horizontalOffset - amount, 0, std::max<qreal>(0, contentWidth() - width())));
    } else {
        setContentOffset(std::clamp<qreal>(m_contentOffset - delta.y(), 0, std::max<qreal>(0, documentHeight() - height())));
    }
    if (onScrollOffsetsChanged)
        onScrollOffsetsChanged();
    event->accept();
}

// ---------------------------------------------------------------- drag and drop

QMimeData* TextView::prepareTextDrag()
{
    auto* mime = new QMimeData;
    mime->setText(m_storage->substring(m_selection));
    currentTextDrag() = TextDrag{this, m_selection, m_storage->revision()};
    return mime;
}

QMimeData* TextView::beginTextDragForTesting()
{
    return prepareTextDrag();
}

void TextView::startTextDrag()
{
    if (m_selection.isEmpty())
        return;
    QMimeData* mime = prepareTextDrag();
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    const Qt::DropAction action = drag->exec(m_editable ? Qt::CopyAction | Qt::MoveAction : Qt::CopyAction,
                                             Qt::MoveAction);
    const TextDrag finished = currentTextDrag();
    currentTextDrag() = TextDrag{};
    // A move into another document: the source removes its text here.
    if (action == Qt::MoveAction && finished.source == this && finished.revision == m_storage->revision())
        replaceCharacters(finished.range, QString());
}

bool TextView::acceptsFileDrop(const QList<QUrl>&) const
{
    return false;
}

void TextView::performFileDrop(const QList<QUrl>&)
{
}

void TextView::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* mime = event->mimeData();
    if (mime->hasUrls() && acceptsFileDrop(mime->urls())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    if (carriesText(mime) && m_editable) {
        event->acceptProposedAction();
        return;
    }
    event->ignore();
}

void TextView::dragMoveEvent(QDragMoveEvent* event)
{
    const QMimeData* mime = event->mimeData();
    if (mime->hasUrls() && acceptsFileDrop(mime->urls())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    if (!carriesText(mime) || !m_editable) {
        event->ignore();
        return;
    }
    const qsizetype offset = characterIndexForPoint(event->position());
    if (offset != m_dropCaret) {
        m_dropCaret = offset;
        update();
    }
    scrollRangeToVisible(TextRange{offset, 0});
    event->acceptProposedAction();
}

void TextView::dragLeaveEvent(QDragLeaveEvent* event)
{
    m_dropCaret = -1;
    update();
    QWidget::dragLeaveEvent(event);
}

void TextView::dropEvent(QDropEvent* event)
{
    m_dropCaret = -1;
    update();
    const QMimeData* mime = event->mimeData();
    if (mime->hasUrls() && acceptsFileDrop(mime->urls())) {
        performFileDrop(mime->urls());
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    if (!carriesText(mime) || !m_editable) {
        event->ignore();
        return;
    }
    const QString text = TextStorage::normalizedLineEnds(mime->text());
    qsizetype offset = characterIndexForPoint(event->position());
    const TextDrag& drag = currentTextDrag();
    const bool sameStorage = drag.source && drag.source->m_storage == m_storage && drag.revision == m_storage->revision();
    const bool move = sameStorage && event->dropAction() == Qt::MoveAction
        && !(event->modifiers() & Qt::ControlModifier);
    if (sameStorage && drag.range.contains(offset) && move) {
        event->ignore(); // dropped onto itself
        return;
    }
    breakUndoCoalescing();
    UndoManager* manager = undoManager();
    if (move && manager)
        manager->beginUndoGrouping();
    if (move) {
        // One edit of the shared text: remove the source, then insert.
        const TextRange source = drag.range;
        if (replaceCharacters(source, QString()) && offset >= source.end())
            offset -= source.length;
        currentTextDrag() = TextDrag{};
    }
    const bool inserted = replaceCharacters(TextRange{offset, 0}, text);
    if (move && manager)
        manager->endUndoGrouping();
    if (inserted)
        setSelection(TextRange{offset, text.size()}, offset, false);
    event->setDropAction(move ? Qt::CopyAction : event->dropAction());
    event->accept();
    setFocus(Qt::MouseFocusReason);
}

} // namespace Platform
