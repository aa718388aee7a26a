/*
 * Gives assistive technology a live window on a TextView. Qt asks the factory for an interface,
 * and each query or command it then receives is passed straight to the view or its text storage,
 * so no text, caret or selection is cached here. Offsets are character positions in the whole
 * text, and ranges are exchanged as start and end while the view works with location and length.
 * installFactory() has to run before Qt first asks for a view's interface.
 */
#include "TextViewAccessible.h"

#include "TextView.h"

namespace Platform {

namespace {

// The class name Qt passes is ignored, since qobject_cast settles the match for subclasses as
// well. Null tells Qt to go on to its other factories.
QAccessibleInterface* createInterface(const QString&, QObject* object)
{
    // Asked once per class up the hierarchy; subclasses of the view answer here too.
    if (auto* view = qobject_cast<TextView*>(object))
        return new TextViewAccessible(view);
    return nullptr;
}

} // namespace

TextViewAccessible::TextViewAccessible(TextView* view)
    : QAccessibleWidget(view, QAccessible::EditableText)
{
}

void TextViewAccessible::installFactory()
{
    // A function-local static is initialised once, even with concurrent callers, so repeated calls
    // register the factory a single time.
    static const bool installed = [] {
        QAccessible::installFactory(createInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

TextView* TextViewAccessible::view() const
{
    // The cast relies on the constructor, which accepts nothing but a TextView.
    return static_cast<TextView*>(widget());
}

void* TextViewAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast must come before the conversion to void*: the text interface is the second base
    // class, so its address differs from that of the object's first base.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State TextViewAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = view()->isEditable();
    state.readOnly = !view()->isEditable();
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

QString TextViewAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Value)
        return view()->string();
    return QAccessibleWidget::text(type);
}

void TextViewAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    const TextRange range = view()->selectedRange();
    // There is at most one selection, index 0. Any other index, or a bare caret, yields 0 and 0. A
    // range at location 4 with length 3 yields 4 and 7, the end being exclusive.
    if (selectionIndex != 0 || range.isEmpty()) {
        *startOffset = *endOffset = 0;
        return;
    }
    *startOffset = int(range.location);
    *endOffset = int(range.end());
}

int TextViewAccessible::selectionCount() const
{
    return view()->selectedRange().isEmpty() ? 0 : 1;
}

// With a single selection available, adding one replaces the current one.
void TextViewAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void TextViewAccessible::removeSelection(int selectionIndex)
{
    // Deselecting leaves the caret at the insertion point, which need not be the start of the old
    // selection.
    if (selectionIndex == 0)
        view()->setSelectedRange(TextRange{view()->insertionPoint(), 0});
}

void TextViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        view()->setSelectedRange(TextRange::fromBounds(startOffset, endOffset));
}

int TextViewAccessible::cursorPosition() const
{
    return int(view()->insertionPoint());
}

void TextViewAccessible::setCursorPosition(int position)
{
    view()->setSelectedRange(TextRange{position, 0});
}

QString TextViewAccessible::text(int startOffset, int endOffset) const
{
    return view()->textStorage()->substring(TextRange::fromBounds(startOffset, endOffset));
}

int TextViewAccessible::characterCount() const
{
    return int(view()->textStorage()->length());
}

QRect TextViewAccessible::characterRect(int offset) const
{
    // The rectangle comes in view coordinates, whereas accessibility wants screen coordinates.
    // Only the corner is mapped; the size carries over.
    const QRectF rect = view()->firstRectForRange(TextRange{offset, 1});
    return QRect(view()->mapToGlobal(rect.topLeft().toPoint()), rect.size().toSize());
}

int TextViewAccessible::offsetAtPoint(const QPoint& point) const
{
    return int(view()->characterIndexForPoint(view()->mapFromGlobal(point)));
}

void TextViewAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    view()->scrollRangeToVisible(TextRange::fromBounds(startIndex, endIndex));
}

QString TextViewAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = offset;
    return QString();
}

} // namespace Platform
