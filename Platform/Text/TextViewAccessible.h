/*
 * Declares the bridge between Qt accessibility and a TextView, joining the generic widget
 * interface with the text interface. Callers only need installFactory(); after that Qt creates the
 * objects on demand.
 */
#pragma once

#include <QAccessibleWidget>

namespace Platform {

class TextView;

// What assistive technology sees of a TextView: an editable, multi-line text
// with its characters, caret and selection.
class TextViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TextViewAccessible(TextView* view);
    static void installFactory();

    // Qt finds the text interface through this override, so without it the text methods below
    // would not be reached.
    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text type) const override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    // Overrides the text interface's method, while the overload taking a QAccessible::Text belongs
    // to the widget interface.
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    TextView* view() const;
};

} // namespace Platform
