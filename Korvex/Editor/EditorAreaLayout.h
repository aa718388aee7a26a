#pragma once

#include <QLayout>

class EditorViewController;

// The layout of an editor's root view. Its cells, from the top:
//
//   the window's bars (toolbar, tab strip)           whole width
//   the features' top bars                           whole width, or beside the sidebar
//   sidebar | text view + scrollers | split column | side column
//   the bottom bar                                   whole width
//
// or, with several panes, a grid of pane cells in place of the middle row's
// editor columns. The text area is anchored to the bottom bar: a window too low
// for its smallest height lets the area run out at the top, never the bottom.
//
// It is the root view's QLayout, so it follows Qt's own invalidation: a place's
// widget shown or hidden, or the root view resized, lays the area out again
// with no call from the feature that did it. What Qt cannot see (a sidebar's
// width, a split ratio, the font, the pane layout) its owner reports through
// EditorViewController::relayout(), which runs a pass at once.
//
// A pass asks the editor, its chrome and its pane tree where the places stand,
// sets the frames, and has the editor bring its scroll range up to the new text
// area (EditorViewController::updateScrollRange). It holds no widget items and
// claims no size: the window decides the root view's size. A pass asked for
// while one runs (by a widget the pass shows, or a text that re-wraps in its new
// width) is not started: the running pass reads the text's new size itself and
// places everything once more when the scroller along the text's bottom edge
// came or went. Main thread only.
class EditorAreaLayout : public QLayout {
public:
    // Installs itself on `editor`'s root view, which must exist.
    explicit EditorAreaLayout(EditorViewController& editor);

    void setGeometry(const QRect& rect) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;

private:
    // One pass over the places; true when it showed or hid the scroller along
    // the text's bottom edge (the lines' widest width is known only after it).
    bool place(const QRect& rect);

    EditorViewController& m_editor;
    bool m_placing = false;
};
