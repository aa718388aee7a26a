#pragma once

#include <QPointF>

namespace Platform {
class TextView;
}

// What the editor text view needs of its controller to scroll. The main text view
// holds the offsets (the controller reads and sets them through it); wheel events
// of any of the controller's views go through here so that the controller bounds
// them in its layout and keeps the split view, scroller and minimap in step.
class EditorScrollDelegate {
public:
    virtual ~EditorScrollDelegate() = default;

    virtual double textScrollOffset() const = 0;
    virtual void setTextScrollOffset(double offset) = 0;
    virtual double horizontalOffset() const = 0;
    virtual void setHorizontalOffset(double offset) = 0;
    // The controller's main text view.
    virtual Platform::TextView* textView() const = 0;
    // Stores the position in the shown document, if any.
    virtual void setDocumentScrollPosition(QPointF position) = 0;
    // Lays the area out again and bounds the offsets.
    virtual void relayout() = 0;
    virtual void scheduleSyntaxHighlight() = 0;
};
