#pragma once

class CompareTextPane;

// How a compare pane reports what the user does to its owner (the compare view
// controller). Every call receives the pane. The pane does not own its
// delegate; the owner outlives the pane or clears the pane's delegate first.
class CompareTextPaneDelegate {
public:
    virtual ~CompareTextPaneDelegate() = default;

    // The user is about to change the text; the document's edit burst is open.
    // Never sent for the pane's own replacements.
    virtual void comparePaneDidBeginEditing(CompareTextPane* pane) = 0;
    // A user change reached the document and the pane is up to date; also after
    // a successful undo or redo, before the matching request below. The owner
    // re-diffs with realignment and then synchronises both panes.
    virtual void comparePaneTextDidChange(CompareTextPane* pane) = 0;
    // The code view took the keyboard focus.
    virtual void comparePaneDidFocus(CompareTextPane* pane) = 0;
    // Every selection change of the code view, the pane's own included.
    virtual void comparePaneSelectionDidChange(CompareTextPane* pane) = 0;
    // The visible area moved; never while the pane applies setScrollOffset, so
    // that the owner can move the other pane along without an echo.
    virtual void comparePaneDidScroll(CompareTextPane* pane) = 0;
    // A successful undo or redo of the pane's document; the owner re-diffs at once.
    virtual void comparePaneDidRequestUndo(CompareTextPane* pane) = 0;
    virtual void comparePaneDidRequestRedo(CompareTextPane* pane) = 0;
};
