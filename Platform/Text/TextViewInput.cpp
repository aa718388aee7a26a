/*
 * Turns Qt input events into edits, selections and scrolling of the view. A press is counted and
 * passed to mouseDown, which sets the origin and step that later moves and the autoscroll timer
 * extend, until mouseUp ends it. A press inside the selection waits instead to become a text drag,
 * described by one process-wide record that dropEvent checks against its own storage and revision.
 * Input methods write committed text to the storage, while text still being composed is held by
 * the layout.
 */
#include "TextView.h"

#include <Platform/Foundation/UndoManager.h>

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTextCharFormat>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

// Input from outside the keyboard's actions: input methods, the mouse and the
// wheel, drag and drop, the X11 primary selection.

namespace Platform {

namespace {

constexpr int autoscrollInterval = 40; // ms

// The drag this process started from a text view, so that a drop into a view on
// the same storage can move the text in one edit.
struct TextDrag {
    // Becomes null if the view is destroyed, so the checks on it fail instead of following a dead
    // pointer.
    QPointer<TextView> source;
    TextRange range;
    // The offsets in range hold only while the storage still has this revision.
    quint64 revision = 0;
};
// A null source means that no text drag from this process is recorded.
TextDrag& currentTextDrag()
{
    static TextDrag drag;
    return drag;
}

// Plain text only: a list of URLs is not text to insert here.
bool carriesText(const QMimeData* mime)
{
    return mime->hasFormat(QStringLiteral("text/plain"));
}

// The X11 primary selection while this view owns it: the text is read when
// another program asks, so selecting never copies the text.
class SelectionMimeData : public QMimeData {
public:
    explicit SelectionMimeData(TextView* view)
        : m_view(view)
    {
    }
    // Another view of this process may own the selection too, so the type alone doesn't tell whose
    // it is.
    bool isFrom(const TextView* view) const { return m_view == view; }
    QStringList formats() const override { return {QStringLiteral("text/plain")}; }
    bool hasFormat(const QString& mimeType) const override { return mimeType == QLatin1String("text/plain"); }

protected:
    // Reads whatever is selected at the moment of the request. Once the view is gone, the base
    // class answers, and no data was ever stored there.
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

// Must run before m_selection takes the new value: when the new selection is empty, the text to
// keep is read through the old one.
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
    // An object already in place follows later selections by itself, so a new one is needed only
    // when the selection belongs to someone else. The clipboard takes ownership of it.
    if (!ours)
        clipboard->setMimeData(new SelectionMimeData(this), QClipboard::Selection);
}

// ---------------------------------------------------------------- input methods

void TextView::inputMethodEvent(QInputMethodEvent* event)
{
    if (!isEditGateOpen()) {
        event->ignore();
        return;
    }
    const QString& preedit = event->preeditString();
    // A replacement may come with an empty commit string, which is a plain deletion, so it is
    // tested apart from the commit string.
    const bool replaces = event->replacementLength() > 0 || event->replacementStart() != 0;
    // The old composing text goes before the storage changes, since an edit could shift the offset
    // it is attached to. Each event carries the full composing text, so it is set again below.
    m_layout.clearPreedit();
    if (!event->commitString().isEmpty() || replaces) {
        TextRange range = m_selection;
        if (replaces) {
            // The start counts from the caret and may be negative: with the caret at 10, a start
            // of -3 and a length of 3 replace 7 to 10.
            const qsizetype start = insertionPoint() + event->replacementStart();
            range = TextRange{start, event->replacementLength()}.clampedTo(m_storage->length());
        }
        insertText(event->commitString(), range);
    } else if (!preedit.isEmpty() && !m_selection.isEmpty()) {
        // Composition replaces the selection, as typing would.
        replaceCharacters(m_selection, QString(), UndoCoalescing::Typing);
    }

    // The caret stands after the composing text unless a Cursor attribute below places it
    // elsewhere.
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
        // Without formats from the input method, an underline sets the composing text apart from
        // committed text.
        if (formats.isEmpty()) {
            QTextCharFormat underline;
            underline.setUnderlineStyle(QTextCharFormat::SingleUnderline);
            formats.append({0, int(preedit.size()), underline});
        }
        m_layout.setPreedit(insertionPoint(), preedit, formats);
        scrollRangeToVisible(TextRange{insertionPoint(), 0});
    }
    for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
        // These offsets count from the start of the caret's line, not of the document: on a line
        // starting at 200, start 4 and length 3 select 204 to 207. They are applied only when
        // nothing is being composed.
        if (attribute.type == QInputMethodEvent::Selection && preedit.isEmpty()) {
            const qsizetype lineStart = m_storage->lineStart(m_storage->lineForOffset(insertionPoint()));
            const TextRange range = TextRange::fromBounds(lineStart + attribute.start,
                                                          lineStart + attribute.start + attribute.length);
            setSelectedRange(range);
        }
    }
    update();
    // Makes the input method query the caret rectangle again, so its candidate window can follow
    // the caret.
    updateMicroFocus();
    event->accept();
}

// Composing text has no offsets in the storage, so during composition the caret comes from the
// layout and is moved from container to view coordinates.
QRectF TextView::inputCaretRect()
{
    if (m_layout.hasPreedit())
        return m_layout.preeditCaretRect(m_preeditCursor).translated(textContainerOrigin());
    return caretRectForOffset(insertionPoint());
}

// Presents the caret's line as the surrounding text. The cursor and anchor positions count from
// the start of that same line, so these answers must change together; only ImAbsolutePosition
// counts from the start of the document.
QVariant TextView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The rectangle helpers are not const, though this query is.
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
        // The anchor may lie on another line. With a line at 100 of length 20, an anchor at 40
        // gives -60 and is reported as 0, and one at 150 is reported as 20.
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

// ---------------------------------------------------------------- mouse

void TextView::mousePressEvent(QMouseEvent* event)
{
    const QPointF position = event->position();
    // Quick left presses close together count 1, 2, 3 and then 1 again, since 3 % 3 + 1 is 1: a
    // fourth press places the caret as a first one does.
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    const qreal distance = QGuiApplication::styleHints()->startDragDistance();
    // A click the program sends (macro playback) says by its type which click it
    // is: its events follow each other faster than any double click.
    if (event->source() == Qt::MouseEventSynthesizedByApplication)
        m_clickCount = event->type() == QEvent::MouseButtonDblClick ? 2 : 1;
    else if (event->button() == Qt::LeftButton && m_lastClickTime.isValid() && m_lastClickTime.elapsed() < interval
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
    // With the left button down, a move either waits to become a text drag or extends the
    // selection. mouseDown sets just one of the two flags.
    if (event->buttons() & Qt::LeftButton) {
        if (m_mayStartTextDrag) {
            if ((event->position() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
                // Cleared first because the drag runs its own event loop, and a move handled there
                // must not start a second drag.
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
        if (clipboard->supportsSelection() && passEditGate()) {
            // Moves the caret to the click first, so that m_selection is an empty range there and
            // the paste doesn't replace what was selected before.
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
            // The old anchor becomes the origin, so dragging on after a Shift-click still pivots
            // around it.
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
        // Two clicks take the word and three the whole line. The unit is kept because
        // extendDragSelection never selects less than it.
        m_dragUnit = clickCount == 2 ? wordRangeAt(offset) : m_storage->lineRangeForRange(TextRange{offset, 0});
        m_dragOrigin = m_dragUnit.location;
        setSelection(m_dragUnit, m_dragUnit.location, false);
    }
    event->accept();
}

void TextView::mouseDragged(QMouseEvent* event)
{
    m_lastMousePos = event->position();
    // The timer runs only while the pointer is outside the view. It isn't restarted when active,
    // or steady movement would keep putting off the next tick.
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
    // The pressed unit stays selected in both directions, with the anchor at its far end. If 10 to
    // 15 was pressed, dragging back to a word at 4 to 7 selects 4 to 15 with the anchor at 15;
    // dragging on to 20 to 24 selects 10 to 24 with the anchor at 10.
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
    // A pointer held still outside the view sends no moves. Each tick tests its last position
    // again, and as the text has scrolled meanwhile, another character may lie under it.
    extendDragSelection(m_lastMousePos);
    const qsizetype head = selectionHead();
    scrollRangeToVisible(TextRange{head, 0});
}

void TextView::mouseUp(QMouseEvent* event)
{
    m_autoscrollTimer.stop();
    // The press inside the selection never became a drag, so it was a click after all and places
    // the caret.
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
    // Pixel deltas are used as they are. A wheel that reports only angles scrolls three rows per
    // 120 units: with rows 16 high, -120 becomes -48 and the content offset grows by 48.
    QPointF delta = event->pixelDelta();
    if (delta.isNull())
        delta = QPointF(event->angleDelta()) / 120.0 * 3 * m_layout.rowHeight();
    const bool sideways = !m_wordWrap
        && ((event->modifiers() & Qt::ShiftModifier) || std::abs(delta.x()) > std::abs(delta.y()));
    if (sideways) {
        // With Shift, an ordinary wheel still reports vertical movement, so that amount is used
        // when there is no horizontal one.
        const qreal amount = delta.x() != 0 ? delta.x() : delta.y();
        setHorizontalOffset(std::clamp<qreal>(m_horizontalOffset - amount, 0, std::max<qreal>(0, contentWidth() - width())));
    } else {
        // The inner max keeps the upper bound from going negative when the document is shorter
        // than the view, as std::clamp needs ordered bounds.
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
    // Recorded before the drag runs: a drop into a view of this process arrives while exec() is
    // still blocking and reads it.
    currentTextDrag() = TextDrag{this, m_selection, m_storage->revision()};
    return mime;
}

// Records the drag without running it. The caller gets the data object, which no QDrag owns.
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
    // With the edit gate closed only a copy is offered, since a move would have to remove text
    // here.
    const Qt::DropAction action = drag->exec(isEditGateOpen() ? Qt::CopyAction | Qt::MoveAction : Qt::CopyAction,
                                             Qt::MoveAction);
    // After a move within the same storage, dropEvent has already cleared the record, so the
    // source is null and nothing is removed twice.
    const TextDrag finished = currentTextDrag();
    currentTextDrag() = TextDrag{};
    // A move into another document: the source removes its text here.
    if (action == Qt::MoveAction && finished.source == this && finished.revision == m_storage->revision())
        replaceCharacters(finished.range, QString());
}

// Refuses every list, so dropKind goes on to look for plain text.
bool TextView::acceptsFileDrop(const QList<QUrl>&) const
{
    return false;
}

void TextView::performFileDrop(const QList<QUrl>&)
{
}

// Files come before text when the data holds both. The edit gate is asked only for text.
TextView::DropKind TextView::dropKind(const QMimeData* mime) const
{
    if (mime->hasUrls() && acceptsFileDrop(mime->urls()))
        return DropKind::Files;
    if (carriesText(mime) && isEditGateOpen())
        return DropKind::Text;
    return DropKind::Refused;
}

void TextView::dragEnterEvent(QDragEnterEvent* event)
{
    dragMoveEvent(event);
}

void TextView::dragMoveEvent(QDragMoveEvent* event)
{
    switch (dropKind(event->mimeData())) {
    case DropKind::Files:
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    case DropKind::Refused:
        event->ignore();
        return;
    case DropKind::Text:
        break;
    }
    const qsizetype offset = characterIndexForPoint(event->position());
    // Moves arrive often, so the view is repainted only when the drop caret changes place.
    if (offset != m_dropCaret) {
        m_dropCaret = offset;
        update();
    }
    scrollRangeToVisible(TextRange{offset, 0});
    event->acceptProposedAction();
}

void TextView::dragLeaveEvent(QDragLeaveEvent* event)
{
    // -1 stands for no drop caret.
    m_dropCaret = -1;
    update();
    QWidget::dragLeaveEvent(event);
}

void TextView::dropEvent(QDropEvent* event)
{
    m_dropCaret = -1;
    update();
    const QMimeData* mime = event->mimeData();
    switch (dropKind(mime)) {
    case DropKind::Files:
        performFileDrop(mime->urls());
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    case DropKind::Refused:
        event->ignore();
        return;
    case DropKind::Text:
        break;
    }
    // Line ends are normalized before the insertion, so that text.size() below matches the
    // inserted length when it is selected.
    const QString text = TextStorage::normalizedLineEnds(mime->text());
    qsizetype offset = characterIndexForPoint(event->position());
    const TextDrag& drag = currentTextDrag();
    // The recorded range can be used only if the dragged text lives in this very storage and
    // nothing has edited it since the drag began.
    const bool sameStorage = drag.source && drag.source->m_storage == m_storage && drag.revision == m_storage->revision();
    const bool move = sameStorage && event->dropAction() == Qt::MoveAction
        && !(event->modifiers() & Qt::ControlModifier);
    if (sameStorage && drag.range.contains(offset) && move) {
        event->ignore(); // dropped onto itself
        return;
    }
    breakUndoCoalescing();
    UndoManager* manager = undoManager();
    // Groups the removal and the insertion, so that one undo takes back the whole move.
    if (move && manager)
        manager->beginUndoGrouping();
    if (move) {
        // One edit of the shared text: remove the source, then insert.
        const TextRange source = drag.range;
        // Removing the source shifts what follows it. With 10 to 15 removed, a drop at 20 becomes
        // 15, while a drop at 5 stays. If the removal is refused, the offset stays too.
        if (replaceCharacters(source, QString()) && offset >= source.end())
            offset -= source.length;
        currentTextDrag() = TextDrag{};
    }
    const bool inserted = replaceCharacters(TextRange{offset, 0}, text);
    if (move && manager)
        manager->endUndoGrouping();
    if (inserted)
        setSelection(TextRange{offset, text.size()}, offset, false);
    // A move done here is reported as a copy, so the drag's source doesn't also remove the text.
    event->setDropAction(move ? Qt::CopyAction : event->dropAction());
    event->accept();
    setFocus(Qt::MouseFocusReason);
}

} // namespace Platform
