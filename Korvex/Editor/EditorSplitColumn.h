#pragma once

// What a feature that fills the window's split column (the Markdown preview)
// may ask of the window's panes, and no more: whether the editor area shows one
// pane or a grid, whether the split column is in use, and giving it up. The
// window's pane tree answers; a feature holding this knows nothing of the grid's
// hosts, the split divider or the split text view itself. Valid as long as the
// window's editor (a pane's editor has none); main thread only.
class EditorSplitColumn {
public:
    virtual ~EditorSplitColumn() = default;

    // True while the editor area is one pane (no two- or four-pane grid).
    virtual bool isSinglePane() const = 0;
    // Leaves a grid for the one pane, as the single-layout command does; does
    // nothing while the area is already one pane.
    virtual void showSinglePane() = 0;

    // The split column is shown (by the preview or a second text view).
    virtual bool isSplitVisible() const = 0;
    // Marks the column as taken by the feature's widget; the widget itself goes
    // through the chrome's split-column place.
    virtual void setSplitVisible(bool visible) = 0;
    // The column holds a second text view of the window's document.
    virtual bool hasSplitTextView() const = 0;
    // Empties the column: a second text view is deleted, the column closed, the
    // window's text view shown and editable again.
    virtual void removeSplitEditor() = 0;
};
