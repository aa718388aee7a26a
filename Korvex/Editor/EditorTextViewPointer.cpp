// The pointer side of the editor text view: clicks with their requests to the
// controller, column selection, hover requests, wheel scrolling through the
// controller, file drops and the right-click menu.

#include "EditorTextView.h"

#include "EditorHost.h"
#include "EditorRootView.h"
#include "EditorScrollDelegate.h"
#include "EditorViewController.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>

using Platform::TextRange;

namespace {

// Ctrl stands for the command key. Alt starts a column selection; window
// managers often take Alt-drag for themselves, so Ctrl+Alt starts one too.
bool isCommandClick(Qt::KeyboardModifiers modifiers)
{
    return modifiers.testFlag(Qt::ControlModifier) && !modifiers.testFlag(Qt::AltModifier);
}

bool isColumnModifier(Qt::KeyboardModifiers modifiers)
{
    return modifiers.testFlag(Qt::AltModifier);
}

} // namespace

std::optional<EditorTextView::CharacterPosition> EditorTextView::characterPosition(QPointF viewPoint)
{
    const Platform::TextStorage* storage = textStorage().get();
    if (!storage)
        return std::nullopt;
    CharacterPosition position;
    position.location = qBound<qsizetype>(0, characterIndexForPoint(viewPoint), storage->length());
    const qsizetype line = storage->lineForOffset(position.location);
    position.line = line + 1;
    position.column = position.location - storage->lineStart(line);
    return position;
}

void EditorTextView::mouseDown(QMouseEvent* event, int clickCount)
{
    if (event->button() != Qt::LeftButton) {
        Platform::TextView::mouseDown(event, clickCount);
        return;
    }
    const QPointF point = event->position();
    // Code-lens buttons lie over the text and take their clicks first.
    if (const std::optional<int> tag = codeLensTagAt(point)) {
        codeLensPressed(*tag);
        return;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const std::optional<CharacterPosition> position = characterPosition(point);
    if (isCommandClick(modifiers) && position) {
        if (onCommandClick)
            onCommandClick(position->location);
        return;
    }
    if (isFoldedDisplay && onUnfoldRequest) {
        // The caret goes where the click was: the unfold carries it into the
        // full text, which the click's point would no longer find.
        if (position && !isColumnModifier(modifiers)) {
            setSelectedRange(TextRange{position->location, 0});
            onUnfoldRequest();
            return;
        }
        onUnfoldRequest();
    }
    if (isColumnModifier(modifiers) && position) {
        clearExtraCursors();
        m_columnDragAnchor = ColumnSelection::LineColumn{position->line, position->column};
        setSelectedRange(TextRange{position->location, 0});
        return;
    }
    if (hasExtraCursors())
        clearExtraCursors();
    Platform::TextView::mouseDown(event, clickCount);
}

void EditorTextView::mouseDragged(QMouseEvent* event)
{
    if (m_columnDragAnchor) {
        if (const std::optional<CharacterPosition> position = characterPosition(event->position())) {
            applyColumnSelections(*m_columnDragAnchor, ColumnSelection::LineColumn{position->line, position->column});
            return;
        }
    }
    Platform::TextView::mouseDragged(event);
}

void EditorTextView::mouseMoveEvent(QMouseEvent* event)
{
    // A column drag is not a selection drag of the base view, which would
    // otherwise not pass the moves on.
    if (m_columnDragAnchor && event->buttons().testFlag(Qt::LeftButton)) {
        mouseDragged(event);
        return;
    }
    Platform::TextView::mouseMoveEvent(event);
}

void EditorTextView::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu comes from the host of the editor whose root view holds this one
    // (a pane's editor for a pane's view).
    EditorRootView* root = nullptr;
    for (QWidget* widget = parentWidget(); widget && !root; widget = widget->parentWidget())
        root = qobject_cast<EditorRootView*>(widget);
    if (!root || !root->editor)
        return;
    // The menu's commands go to the focused widget: the view right-clicked.
    setFocus(Qt::PopupFocusReason);
    const std::unique_ptr<QMenu> menu(root->editor->host().textContextMenu(this));
    if (menu)
        menu->exec(event->globalPos());
}

void EditorTextView::mouseUp(QMouseEvent* event)
{
    m_columnDragAnchor.reset();
    Platform::TextView::mouseUp(event);
}

void EditorTextView::applyColumnSelections(ColumnSelection::LineColumn from, ColumnSelection::LineColumn to)
{
    const Platform::TextStorage* storage = textStorage().get();
    if (!storage)
        return;
    const std::optional<ColumnSelection::Result> selection = ColumnSelection::between(*storage, from, to);
    if (!selection)
        return;
    m_extraCursorMarks.clear();
    if (selection->ranges.empty()) {
        m_extraSelectionMarks.clear();
        setSelectedRange(TextRange{selection->caret, 0});
    } else {
        setExtraSelections(std::vector<TextRange>(selection->ranges.begin() + 1, selection->ranges.end()));
        setSelectedRange(selection->ranges.front());
    }
    paintExtraSelectionHighlights();
    if (onExtraCursorsChanged)
        onExtraCursorsChanged();
}

void EditorTextView::mouseMoved(QMouseEvent* event)
{
    // Hover requests come only from the active window, and only with Alt held.
    if (!isColumnModifier(event->modifiers()) || !isActiveWindow())
        return;
    const QPointF point = event->position();
    if (const std::optional<CharacterPosition> position = characterPosition(point)) {
        if (onHoverRequest)
            onHoverRequest(position->location, point);
    }
}

void EditorTextView::wheelEvent(QWheelEvent* event)
{
    // The controller owns the offsets; the base view never scrolls on its own.
    event->accept();
    QPointF delta = event->pixelDelta();
    if (delta.isNull()) {
        // A notch of a wheel is 120 eighths of a degree and scrolls a few rows.
        const qreal rowsPerNotch = QApplication::wheelScrollLines();
        delta = QPointF(event->angleDelta()) / 120.0 * rowsPerNotch * layoutManager().rowHeight();
    }
    const bool horizontal =
        !wordWrapEnabled && (event->modifiers().testFlag(Qt::ShiftModifier) || std::abs(delta.x()) > std::abs(delta.y()));
    EditorScrollDelegate* controller = scrollDelegate();
    if (!controller)
        return;
    if (horizontal) {
        const qreal step = delta.x() != 0 ? delta.x() : delta.y();
        controller->setHorizontalOffset(controller->horizontalOffset() - step);
        if (auto* main = dynamic_cast<EditorTextView*>(controller->textView())) {
            main->setHorizontalOffset(controller->horizontalOffset());
            main->update();
        }
        controller->relayout();
        // A long line is coloured only around what is shown of it.
        controller->scheduleSyntaxHighlight();
        return;
    }
    const double offset = controller->textScrollOffset() - delta.y();
    controller->setTextScrollOffset(offset);
    controller->setDocumentScrollPosition(QPointF(0, offset));
    controller->relayout();
    controller->scheduleSyntaxHighlight();
}

bool EditorTextView::acceptsFileDrop(const QList<QUrl>& urls) const
{
    return !urls.isEmpty();
}

void EditorTextView::performFileDrop(const QList<QUrl>& urls)
{
    for (const QUrl& url : urls) {
        if (onOpenDocument)
            onOpenDocument(url);
    }
}
