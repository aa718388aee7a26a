#pragma once

#include <Platform/Text/TextView.h>

#include <QPointer>

class CompareTextPane;

// The text view inside a compare pane. Beyond a plain text view it lets the
// pane paint row backgrounds and hunk marks under the text, reports focus to
// the pane's delegate, sends undo and redo to the pane (its own undo stays
// off), enables them from the pane's document, routes edits and selection
// changes to the pane, and lets the pane do all scrolling. A view whose pane is
// gone behaves as a plain text view without undo.
class CompareCodeTextView final : public Platform::TextView {
    Q_OBJECT

public:
    explicit CompareCodeTextView(QWidget* parent = nullptr);

    QPointer<CompareTextPane> pane;

    void undo() override;
    void redo() override;
    // Whether the Undo and Redo commands are enabled: from the pane's document.
    bool isUndoEnabled() const;
    bool isRedoEnabled() const;

    bool shouldChangeText(Platform::TextRange range, const QString& replacement) override;
    void didChangeText() override;
    void didChangeSelection() override;
    void scrollRectToVisible(const QRectF& rect) override;

protected:
    void drawBackground(QPainter& painter, const QRectF& rect) override;
    void focusInEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};
