/*
 * Keeps a widget's layout, selection and dirty rows in step with a TextStorage, sends edits
 * through a gate into undoable replacements, then scrolls and paints the result. An edit comes
 * back in two stages: storageDidChange updates layout and selection while other views may still
 * lag, and storageDidAnnounce later runs the hooks. setSelection learns from fromEdit whether a
 * move follows an edit or stands alone. m_performingEdit and m_selectionMovedByEdit let
 * storageDidAnnounce report just those selection moves that this view's own edits do not report.
 * Layout works in container coordinates, which textContainerOrigin maps to the view.
 */
#include "TextView.h"

#include <Platform/Text/Storage/UndoableEdit.h>
#include "TextPainter.h"
#include "TextViewAccessible.h"

#include <Platform/Foundation/UndoManager.h>

#include <QFocusEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QScopedValueRollback>
#include <QStyleHints>

#include <algorithm>
#include <cmath>

namespace Platform {

TextView::TextView(QWidget* parent)
    : TextView(std::make_shared<TextStorage>(), parent)
{
}

TextView::TextView(std::shared_ptr<TextStorage> storage, QWidget* parent)
    : QWidget(parent)
{
    TextViewAccessible::installFactory();
    setAttribute(Qt::WA_InputMethodEnabled);
    // Qt then erases nothing before a paint, so paintEvent has to fill the whole exposed rectangle
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without compression each key press arrives as an event of its own instead of being merged
    // into one longer text.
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
    // The layout is a member, so the captured pointer lives as long as the provider. displayText
    // is virtual: a call made before a subclass's constructor has run gets the base version.
    m_layout.setDisplayTextProvider([this](qsizetype line, QString& text) { text = displayText(line, text); });
    // A null storage becomes an empty one here, because setTextStorage dereferences its argument
    // without a check.
    setTextStorage(storage ? std::move(storage) : std::make_shared<TextStorage>());
}

TextView::~TextView()
{
    // The storage is shared and may outlive the view. Both callbacks capture this, and the layout
    // observer is no Qt connection that QObject would drop, so it has to be removed by hand.
    QObject::disconnect(m_storageConnection);
    m_storage->removeLayoutObserver(m_storageObserver);
}

// ---------------------------------------------------------------- text

void TextView::setTextStorage(std::shared_ptr<TextStorage> storage)
{
    // Null just on the first call, from the constructor. The new storage must not be null.
    if (m_storage)
        m_storage->removeLayoutObserver(m_storageObserver);
    m_storage = std::move(storage);
    // First stage of an edit: this observer brings layout and selection up to date, while the
    // signal connected below drives the second stage, in which hooks may run.
    m_storageObserver = m_storage->addLayoutObserver([this](const TextChange& change) { storageDidChange(change); });
    // Hooks and callbacks wait until every view is in step with the change.
    QObject::disconnect(m_storageConnection);
    m_storageConnection = connect(m_storage.get(), &TextStorage::textChanged, this, [this](const TextChange& change) {
        // Stored before the hooks run, so that didChangeText and shownTextDidChange already find
        // this change in lastAnnouncedChange().
        m_lastAnnouncedChange = change;
        storageDidAnnounce();
    });
    m_layout.setTextStorage(m_storage);
    // Held repaints refer to lines of the previous text; the full update below replaces them.
    m_pendingRepaints.clear();
    updateWrapWidth();
    // Set directly rather than through setSelection, which would compare with and repaint a
    // selection belonging to the old text. The marks below are tied to one storage and must be
    // made anew for this one.
    m_selection = TextRange{};
    m_anchor = 0;
    // The storage carries the selection's ends through every edit, whoever makes it.
    m_anchorMark = MovingPosition(*m_storage, 0);
    m_headMark = MovingPosition(*m_storage, 0);
    update();
    notifyDocumentSize();
    didChangeSelection();
    shownTextDidChange();
}

// Goes past the edit gate and the undo manager. The preedit is dropped first, while the text it
// sits in still exists. With fromEdit false, setSelection also ends a typing run and forgets the
// goal position of vertical moves.
void TextView::setString(QString text)
{
    m_layout.clearPreedit();
    m_storage->setText(std::move(text));
    setSelection(TextRange{}, 0, false);
}

// Runs in the middle of a change, before other views are sure to have followed, so it calls no
// hook: it updates the layout, reads the moved selection back and marks what to repaint.
void TextView::storageDidChange(const TextChange& change)
{
    // Has to be measured before the layout takes in the change. The value -1 says that lines were
    // added or removed, or that the layout has no such line, and leads to a repaint down to the
    // bottom edge.
    const qreal oldLineHeight = change.lineDelta() == 0 && change.firstLine < m_layout.lineCount()
        ? m_layout.heightOfLine(change.firstLine) : -1;
    m_layout.textDidChange(change);

    const TextRange before = m_selection;
    // The storage has already moved the marks. With anchor 10 and head 14, inserting 3 characters
    // at offset 0 gives 13 and 17. The anchor is read separately because the range alone does not
    // tell which end moves.
    m_anchor = m_anchorMark.offset();
    m_selection = TextRange::fromBounds(m_anchor, m_headMark.offset());
    // Accumulates over several changes in one round and stays set until setSelection or
    // storageDidAnnounce has dealt with it.
    m_selectionMovedByEdit = m_selectionMovedByEdit || m_selection != before;

    // In a wrapped long line only the rows the edit changed, once the round of
    // edits ends; else the edited line when nothing below it moved, else
    // everything below.
    if (m_pendingRepaints.holdEdit(m_layout, change))
        return;
    // The layout already holds the new text here, so this is the line's position after the edit.
    // If the line grew from 20 to 40 pixels by wrapping, all that follows has moved and is
    // repainted too.
    const QPointF origin = textContainerOrigin();
    const qreal top = m_layout.yForLine(change.firstLine) + origin.y();
    if (oldLineHeight >= 0 && qFuzzyCompare(oldLineHeight, m_layout.heightOfLine(change.firstLine)))
        update(QRectF(0, top, width(), oldLineHeight).toAlignedRect());
    else
        update(QRectF(0, top, width(), height() - top).toAlignedRect());
}

// Second stage of an edit. Held repaints are taken even when hidden, with an empty rectangle, so
// they do not pile up. The text hook comes before the size report, and a selection moved from
// outside is reported last.
void TextView::storageDidAnnounce()
{
    // A hidden view lays nothing out for it: it paints everything when shown.
    for (const auto& [top, bottom] : m_pendingRepaints.take(m_layout, isVisible() ? visibleContainerRect() : QRectF()))
        updateContainerRows(top, bottom);
    shownTextDidChange();
    notifyDocumentSize();
    // Undo and redo change the text through the storage alone, whoever made the
    // step (this view, another one, an edit made without a view): they are
    // reported like any edit of this view, so its owner hears every change.
    if (const UndoManager* manager = undoManager(); manager && (manager->isUndoing() || manager->isRedoing()))
        didChangeText();
    // A selection moved by someone else's edit; this view's own edits report theirs.
    if (!m_performingEdit && m_selectionMovedByEdit) {
        // Cleared before the hook, so that a setSelection made from inside it with the same range
        // returns early instead of reporting again.
        m_selectionMovedByEdit = false;
        updateMicroFocus();
        didChangeSelection();
    }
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

bool TextView::isEditGateOpen() const
{
    return m_editable;
}

bool TextView::passEditGate()
{
    if (isEditGateOpen())
        return true;
    editRefusedByGate();
    return false;
}

bool TextView::shouldChangeText(TextRange, const QString&)
{
    return true;
}

bool TextView::replaceCharacters(TextRange range, const QString& text, UndoCoalescing coalescing)
{
    // Checked ahead of the gate: a range outside the text is turned down without calling
    // editRefusedByGate().
    if (!range.isValid() || range.end() > m_storage->length())
        return false;
    // The gate comes first, so shouldChangeText is not asked about an edit that a closed gate
    // refuses anyway.
    if (!passEditGate() || !shouldChangeText(range, text))
        return false;
    performReplacement(range, text, undoManager(), coalescing, false);
    return true;
}

// Expects range and permission to be checked by the caller. It replaces the text and sets the
// selection inside one storage transaction, then calls didChangeText() after that has closed. A
// replacement that yields no change leaves selection and hooks alone.
void TextView::performReplacement(TextRange range, const QString& text, UndoManager* manager,
                                  UndoCoalescing coalescing, bool selectResult)
{
    // Per view, so that typing in a second view of the document is a step of its
    // own, and per kind, so that deleting after typing starts a new step.
    QString coalescingKind;
    if (coalescing == UndoCoalescing::Typing) {
        // Empty text counts as deleting. A view at address 0x7f10 yields "typing:7f10:i" for an
        // inserted letter and "typing:7f10:d" for a deletion, two kinds that do not join.
        coalescingKind = QStringLiteral("typing:%1:%2").arg(quintptr(this), 0, 16).arg(text.isEmpty() ? 'd' : 'i');
        // With the default of 1000 ms, a key 999 ms after the last one joins the step and one
        // after 1000 ms starts a new one. The timer is invalid before the first typing edit, when
        // there is no pause to measure.
        if (manager && m_lastTypingEdit.isValid() && m_lastTypingEdit.elapsed() >= m_typingPauseMilliseconds)
            manager->breakCoalescing();
        // Restarted by each typing edit, so it measures the gap between keys, not the length of
        // the run.
        m_lastTypingEdit.start();
    }
    bool changed = false;
    {
        // The storage announces the edit once the caret has followed it, so that
        // whoever hears of it finds the selection where the edit leaves it.
        const std::shared_ptr<TextStorage> storage = m_storage;
        // Declared after the local shared pointer and so destroyed before it: the storage stays
        // alive until the transaction has closed, even if a listener gives this view another
        // storage meanwhile.
        const TextStorage::Transaction transaction(*storage);
        // Covers just the replacement. After a change, setSelection below reports the selection
        // and clears m_selectionMovedByEdit before the transaction closes, so storageDidAnnounce
        // does not report it a second time.
        m_performingEdit = true;
        const auto change = UndoableEdit::replace(m_storage, manager, range, text, coalescingKind, undoRestore());
        m_performingEdit = false;
        if (change) {
            changed = true;
            const TextRange inserted = change->insertedRange();
            // Replacing at 10 with "abc" inserts 10 to 13: the caret goes to 13, or with
            // selectResult the three characters are selected with the anchor at 10 and the head at
            // 13.
            setSelection(selectResult ? inserted : TextRange{inserted.end(), 0},
                         selectResult ? inserted.location : inserted.end(), true);
        }
    }
    if (!changed)
        return;
    restartCaretBlink();
    didChangeText();
}

// The undo history may keep this callback longer than the view lives, hence the QPointer. The raw
// storage pointer is compared for identity and not dereferenced.
UndoableEdit::Restore TextView::undoRestore()
{
    // Undo and redo put the text back through the storage alone; this view
    // then selects what came back, as long as it still shows that storage.
    return [view = QPointer<TextView>(this), storage = m_storage.get()](const TextChange& change) {
        if (view && view->m_storage.get() == storage)
            view->selectRestoredText(change);
    };
}

void TextView::performGroupedEdits(const std::function<void()>& edits)
{
    // Fetched once, so that opening and closing the group reach the same manager even if the
    // answer of undoManager() changes during the edits.
    UndoManager* manager = undoManager();
    if (manager)
        manager->beginUndoGrouping();
    {
        const QScopedValueRollback performing(m_performingEdit, true);
        // Declared after the rollback and so closed before it: the announcement still sees
        // m_performingEdit set and leaves the selection unreported. m_selectionMovedByEdit then
        // stays set, and the caller's setSelection reports even a range equal to the current one.
        const TextStorage::Transaction transaction(*m_storage);
        edits();
    }
    if (manager)
        manager->endUndoGrouping();
}

std::optional<TextChange> TextView::replaceCharactersKeepingSelection(TextRange range, const QString& text)
{
    if (!range.isValid() || range.end() > m_storage->length() || !passEditGate() || !shouldChangeText(range, text))
        return std::nullopt;
    // A rollback rather than a plain reset, because inside performGroupedEdits the flag is already
    // true and must stay so for the edits that follow.
    const QScopedValueRollback performing(m_performingEdit, true);
    // The empty coalescing kind keeps these edits out of typing runs; performGroupedEdits joins
    // them into one step.
    const auto change = UndoableEdit::replace(m_storage, undoManager(), range, text, {}, undoRestore());
    if (!change)
        return std::nullopt;
    return *change;
}

// Undoing the deletion of 5 characters at 20 selects 20 to 25. Undoing typed text inserts nothing,
// so the range is empty and the caret lands where the text stood.
void TextView::selectRestoredText(const TextChange& change)
{
    const TextRange inserted = change.insertedRange();
    // Undo selects what it puts back; redo leaves the caret after it, as the edit did.
    const UndoManager* manager = undoManager();
    if (manager && manager->isRedoing())
        setSelection(TextRange{inserted.end(), 0}, inserted.end(), true);
    else
        setSelection(inserted, inserted.location, true);
    restartCaretBlink();
    scrollRangeToVisible(m_selection);
}

void TextView::breakUndoCoalescing()
{
    if (UndoManager* manager = undoManager())
        manager->breakCoalescing();
}

void TextView::undo()
{
    // The gate is asked last, so editRefusedByGate() is not called when there is nothing to undo.
    if (UndoManager* manager = undoManager(); manager && manager->canUndo() && passEditGate()) {
        // This view reports the selection it restores itself.
        const QScopedValueRollback performing(m_performingEdit, true);
        manager->undo();
    }
}

void TextView::redo()
{
    if (UndoManager* manager = undoManager(); manager && manager->canRedo() && passEditGate()) {
        // As in undo(): the restore callback sets and reports the selection, so storageDidAnnounce
        // must not.
        const QScopedValueRollback performing(m_performingEdit, true);
        manager->redo();
    }
}

// ---------------------------------------------------------------- selection

void TextView::setSelectedRange(TextRange range)
{
    const TextRange r = range.clampedTo(m_storage->length());
    // The anchor at the start puts the head, and with it the caret, at the end.
    setSelection(r, r.location, false);
}

// Moves the selection, its marks, the repainted rows and the hook together. fromEdit true means
// the move follows a text change: it then keeps the typing run, the goal position, the preedit and
// the selection clipboard as they are.
void TextView::setSelection(TextRange range, qsizetype anchor, bool fromEdit)
{
    range = range.clampedTo(m_storage->length());
    // The anchor can be just one of the two ends. For the range 5 to 9, anchor 9 puts the head at
    // 5; anchor 7 is taken as 5, which puts the head at 9.
    anchor = anchor == range.end() ? range.end() : range.location;
    if (!fromEdit) {
        breakUndoCoalescing();
        m_goalX = -1;
    }
    // After an edit, storageDidChange has already written the new range into m_selection without
    // reporting it. The flag lets such a call through although nothing seems to differ.
    if (range == m_selection && anchor == m_anchor && !m_selectionMovedByEdit)
        return;
    m_selectionMovedByEdit = false;
    // Repaint what the old and the new selection cover.
    const TextRange covered = TextRange::fromBounds(std::min(range.location, m_selection.location),
                                                    std::max(range.end(), m_selection.end()));
    // If the rows are held back, storageDidAnnounce repaints them at the end of the round;
    // otherwise they are marked now.
    if (!m_pendingRepaints.holdSelection(covered)) {
        const auto [top, bottom] = PendingRepaints::selectionRows(m_layout, covered);
        updateContainerRows(top, bottom);
    }
    if (m_layout.hasPreedit() && !fromEdit)
        m_layout.clearPreedit();

    if (!fromEdit)
        updateSelectionClipboard(range);
    // Assigned this late because the covered range above needs the old selection as well as the
    // new one.
    m_selection = range;
    m_anchor = anchor;
    m_anchorMark.setOffset(anchor);
    // selectionHead() derives the head from m_selection and m_anchor, so both must be set before
    // this mark.
    m_headMark.setOffset(selectionHead());
    restartCaretBlink();
    updateMicroFocus();
    didChangeSelection();
}

void TextView::updateContainerRows(qreal top, qreal bottom)
{
    const qreal y = textContainerOrigin().y();
    // A pixel more on each side, as the glyphs' antialiasing may reach it.
    top = std::max<qreal>(top + y, -1);
    // Clamping to just past the view's edges keeps far-off rows from producing huge rectangles.
    // Rows wholly above or below end up with bottom not greater than top and are skipped. In a
    // view 400 high, rows at 100 to 120 give a rectangle from 99 to 121.
    bottom = std::min<qreal>(bottom + y, height() + 1);
    if (bottom > top)
        update(QRectF(0, top - 1, width(), bottom - top + 2).toAlignedRect().intersected(rect()));
}

// ---------------------------------------------------------------- properties

void TextView::setEditable(bool editable)
{
    setAttribute(Qt::WA_InputMethodEnabled, editable);
    if (editable == m_editable)
        return;
    m_editable = editable;
    // The caret is painted just while the view is editable, so it has to appear or vanish.
    update();
}

void TextView::setFont(const QFont& font)
{
    // This method hides QWidget's non-virtual one. A font set through a QWidget pointer, or
    // inherited, does not pass here; changeEvent hands that one to the layout.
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
    // While wrapping, scrollRectToVisible leaves the horizontal offset alone, so one left over
    // from unwrapped text would keep the lines shifted.
    if (wrap)
        m_horizontalOffset = 0;
    updateWrapWidth();
}

void TextView::setTextContainerWidth(qreal width)
{
    // Zero or less means following the view's width.
    m_containerWidth = std::max<qreal>(0, width);
    updateWrapWidth();
}

qreal TextView::textContainerWidth() const
{
    // A view 300 wide with insets of 5 wraps at 290. One 24 wide would give 14 and is held at 20,
    // which also keeps the result above 0, the value updateWrapWidth uses for no wrapping.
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
    // qFuzzyCompare compares relative to the values' size and is of no use against 0; adding 1 to
    // both sides makes offsets around 0 comparable.
    if (qFuzzyCompare(offset + 1, m_contentOffset + 1))
        return;
    m_contentOffset = offset;
    update();
    // The caret moves on screen although its text offset does not, so the input method must ask
    // for its rectangle again.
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
    // With insets of 5 and 4 and a content offset of 100, the origin is (5, -96): the view's top
    // edge shows container height 96.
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
    // Stored before the callback, so that a callback which changes the view and leads back here
    // compares with the new size and does not repeat the report.
    m_lastDocumentHeight = height;
    m_lastContentWidth = width;
    if (onDocumentSizeChanged)
        onDocumentSizeChanged();
}

void TextView::scrollRangeToVisible(TextRange range)
{
    if (m_ownerFollowsCaret)
        return;
    range = range.clampedTo(m_storage->length());
    QRectF rect = range.isEmpty() ? m_layout.caretRect(range.location) : m_layout.boundingRect(range);
    // The extra pixel on each side leaves room for the caret's own width, as the caret is drawn 1
    // pixel wide from its position.
    rect.adjust(-1, 0, 1, 0);
    scrollRectToVisible(rect);
}

// Moves by the least amount: a rectangle above the view is put at its top, one below at its
// bottom. With height 400, inset 4 and a bottom at 1000, the offset becomes 1000 - 400 + 8 = 608,
// which shows that bottom at 396 and leaves the inset free below it.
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
        // The limit is 0 when the content is narrower than the view, which brings the offset back
        // to the left edge.
        x = std::clamp<qreal>(x, 0, maxX);
    }
    if (qFuzzyCompare(y + 1, m_contentOffset + 1) && qFuzzyCompare(x + 1, m_horizontalOffset + 1))
        return;
    // The two setters repaint but do not call onScrollOffsetsChanged, so the callback runs once,
    // with both offsets already in place.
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
    // A range without rectangles, such as an empty one may be, falls back to the caret's place.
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
    // At least 1 by 1, so that a view without a size yet still asks the layout for a non-empty
    // area.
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

// ---------------------------------------------------------------- painting

void TextView::paintEvent(QPaintEvent* event)
{
    // Paints from back to front: fill, drawBackground, text with selection, carets, drawOverlay.
    // Each hook runs between save and restore, so painter state it leaves behind does not reach
    // the next layer.
    QPainter painter(this);
    const QRectF rect = event->rect();
    painter.fillRect(rect, m_backgroundColor);
    painter.save();
    drawBackground(painter, rect);
    painter.restore();

    const QPointF origin = textContainerOrigin();
    // Scrolled sideways, the text passes under the left inset (the editor's
    // line numbers stand there) rather than over it.
    painter.save();
    painter.setClipRect(textClipRect(), Qt::IntersectClip);
    // The exposed rectangle is moved into container coordinates, as TextPainter expects, so that
    // just the lines crossing it are drawn.
    TextPainter::draw(m_layout, painter, origin, rect.translated(-origin), {m_textColor, m_selectionColor, {m_selection}});

    // A non-empty selection hides the primary caret. During a preedit the caret stands inside the
    // composed text, which has no offset in the storage, so its rectangle comes from
    // inputCaretRect().
    if (hasFocus() && m_caretOn && m_selection.isEmpty() && m_editable) {
        if (m_layout.hasPreedit())
            painter.fillRect(inputCaretRect().adjusted(0, 0, 1, 0), m_insertionPointColor);
        else
            drawCaret(painter, insertionPoint());
    }
    // Unlike the primary caret, the extra ones do not depend on the primary selection being empty.
    if (hasFocus() && m_caretOn && m_editable) {
        for (const qsizetype offset : extraCaretOffsets())
            drawCaret(painter, offset);
    }
    // Independent of focus and blinking, since a drag can hover over a view without focus.
    // Negative means there is no drop position.
    if (m_dropCaret >= 0)
        drawCaret(painter, m_dropCaret);
    painter.restore();

    painter.save();
    drawOverlay(painter, rect);
    painter.restore();
}

QRectF TextView::textClipRect() const
{
    const qreal left = m_horizontalOffset > 0 ? m_inset.width() : 0;
    return QRectF(left, 0, std::max<qreal>(width() - left, 0), height());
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
    // Rounded down so that the bar fills one whole pixel column instead of being smeared over two:
    // x 37.6 is drawn at 37.
    painter.fillRect(QRectF(std::floor(caret.x()), caret.y(), 1, caret.height()), m_insertionPointColor);
}

// Shows the caret at once and starts a full interval, so it stays solid while the user types or
// moves. The flash time is a whole on and off cycle, hence half of it per toggle: 1000 ms gives
// 500. At 0 or below the caret stays on without blinking.
void TextView::restartCaretBlink()
{
    const bool wasOn = m_caretOn;
    m_caretOn = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (hasFocus() && flash > 0)
        m_caretTimer.start(flash / 2, this);
    else
        m_caretTimer.stop();
    // Needed just when the caret was in its off phase. Callers that move it must have set the new
    // selection first, as insertionPoint() is read here.
    if (!wasOn)
        update(caretRectForOffset(insertionPoint()).adjusted(-2, 0, 2, 0).toAlignedRect());
}

void TextView::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_caretTimer.timerId()) {
        m_caretOn = !m_caretOn;
        // Two pixels more on each side cover the drawn bar, which drawCaret rounds to the left of
        // this rectangle.
        update(caretRectForOffset(insertionPoint()).adjusted(-2, 0, 2, 0).toAlignedRect());
        for (const qsizetype offset : extraCaretOffsets())
            update(caretRectForOffset(offset).adjusted(-2, 0, 2, 0).toAlignedRect());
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
    // The timer is stopped as well, so that no later tick turns the caret back on in a view
    // without focus.
    m_caretOn = false;
    update();
    QWidget::focusOutEvent(event);
}

void TextView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The wrap width follows the view's width unless a container width is set, so a resize can
    // rewrap the text and change its height.
    updateWrapWidth();
}

void TextView::changeEvent(QEvent* event)
{
    // Also reached from setFont through QWidget. The comparison skips the work when the layout
    // already has this font.
    if (event->type() == QEvent::FontChange && font() != m_layout.font()) {
        m_layout.setFont(font());
        notifyDocumentSize();
        update();
    }
    QWidget::changeEvent(event);
}

} // namespace Platform
