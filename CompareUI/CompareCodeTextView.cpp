#include "CompareCodeTextView.h"

#include "CompareTextPane.h"

#include <QFocusEvent>
#include <QPainter>

CompareCodeTextView::CompareCodeTextView(QWidget* parent)
    : Platform::TextView(parent)
{
}

void CompareCodeTextView::undo()
{
    if (pane)
        pane->commandUndo();
}

void CompareCodeTextView::redo()
{
    if (pane)
        pane->commandRedo();
}

bool CompareCodeTextView::isUndoEnabled() const
{
    return pane && pane->document().canUndo();
}

bool CompareCodeTextView::isRedoEnabled() const
{
    return pane && pane->document().canRedo();
}

bool CompareCodeTextView::shouldChangeText(Platform::TextRange range, const QString& replacement)
{
    if (pane && pane->isAwaitingAlignment())
        return false;
    if (!Platform::TextView::shouldChangeText(range, replacement))
        return false;
    if (pane)
        pane->codeViewWillChangeText();
    return true;
}

void CompareCodeTextView::didChangeText()
{
    if (pane)
        pane->codeViewDidChangeText();
}

void CompareCodeTextView::didChangeSelection()
{
    if (pane)
        pane->codeViewDidChangeSelection();
}

void CompareCodeTextView::scrollRectToVisible(const QRectF& rect)
{
    if (pane)
        pane->codeViewScrollRectToVisible(rect);
    else
        Platform::TextView::scrollRectToVisible(rect);
}

void CompareCodeTextView::drawBackground(QPainter& painter, const QRectF& rect)
{
    Platform::TextView::drawBackground(painter, rect);
    if (!pane)
        return;
    // The pane paints in content coordinates, where the scroll offsets are the
    // visible area's top-left.
    painter.translate(-horizontalOffset(), -contentOffset());
    pane->drawRowBackgrounds(painter, rect.translated(horizontalOffset(), contentOffset()));
}

void CompareCodeTextView::focusInEvent(QFocusEvent* event)
{
    Platform::TextView::focusInEvent(event);
    // Only a focus the view was given (click, tab, a request), not the window
    // coming back to the front.
    const Qt::FocusReason reason = event->reason();
    if (pane && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        pane->codeViewDidFocus();
}

void CompareCodeTextView::wheelEvent(QWheelEvent* event)
{
    if (pane)
        pane->codeViewWheel(event);
    else
        Platform::TextView::wheelEvent(event);
}
