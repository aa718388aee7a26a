#pragma once

#include "LayoutManager.h"
#include "PendingRepaints.h"
#include <Platform/Text/Storage/TextRange.h>
#include <Platform/Text/Storage/TextStorage.h>
#include <Platform/Text/Storage/UndoableEdit.h>

#include <QBasicTimer>
#include <QColor>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QKeySequence>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMimeData;

namespace Platform {

class UndoManager;

// The text view every editor surface builds on: a QWidget that shows a
// TextStorage through its own LayoutManager, with a caret and a selection,
// keyboard action methods in the manner of a desktop responder, input methods,
// the clipboard and the X11 primary selection, drag and drop, mouse selection,
// and painting of the visible lines only.
//
// The view does not scroll inside a scroll area. It draws its text container at
// textContainerOrigin(): (inset − horizontalOffset, inset − contentOffset). An
// outside scroller or controller sets the two offsets; the view reports its
// documentHeight()/contentWidth() through onDocumentSizeChanged. Where the view
// itself wants something visible (caret moves, autoscroll) it asks
// scrollRectToVisible(), which a subclass overrides to let its controller decide;
// an owner that keeps the caret in view itself turns the asking off
// (setOwnerFollowsCaret), so that the scroll is computed once, by the owner.
//
// Two views may share one TextStorage; each has its own layout, selection and
// overlays. The selection's ends are positions the storage moves with every
// edit. Edits made through a view pass the edit gate (isEditGateOpen) and go
// through the one edit path (replaceCharacters, or performGroupedEdits for
// edits at several places), which edits through UndoableEdit so that the
// inverse lands in undoManager(); the view adds only the selection.
class TextView : public QWidget {
    Q_OBJECT

public:
    // How an edit joins the undo history.
    // A run of typing is one step: it ends when the caret moves, the kind of edit
    // changes (inserting, deleting), a line break is typed, the user pauses for
    // typingPauseMilliseconds, or a caller breaks coalescing.
    enum class UndoCoalescing {
        None,   // a step of its own
        Typing, // joins the previous typing step of the same kind until the run ends
    };
    static constexpr int defaultTypingPauseMilliseconds = 1000;
    void setTypingPauseMilliseconds(int milliseconds) { m_typingPauseMilliseconds = milliseconds; }

    explicit TextView(QWidget* parent = nullptr);
    explicit TextView(std::shared_ptr<TextStorage> storage, QWidget* parent = nullptr);
    ~TextView() override;

    // ---- text
    void setTextStorage(std::shared_ptr<TextStorage> storage);
    const std::shared_ptr<TextStorage>& textStorage() const { return m_storage; }
    // The whole text as one string: a copy the storage builds on demand and keeps
    // until the next edit. Read lines, substrings or chunks of textStorage()
    // where that is enough.
    const QString& string() const { return m_storage->text(); }
    // Replaces the whole text without undo (the selection goes to the start).
    // Move the text in: a copy the caller keeps is copied again by the storage.
    void setString(QString text);
    LayoutManager& layoutManager() { return m_layout; }
    const LayoutManager& layoutManager() const { return m_layout; }

    // ---- the edit path
    // The undo manager edits register with; none: edits are not undoable. The
    // base view answers the one set with setUndoManager (not owned).
    virtual UndoManager* undoManager() const;
    void setUndoManager(UndoManager* manager);
    // The edit gate. Every path that changes text through this view (typing,
    // input-method commit, paste, middle-click paste, drag and drop, cut,
    // delete, undo, redo) passes it first; closed, nothing changes and
    // editRefusedByGate() is called. The base view closes it while not
    // editable; subclasses close it further.
    virtual bool isEditGateOpen() const;
    virtual void editRefusedByGate() {}
    // Asked after the gate, before each edit; false refuses that edit.
    virtual bool shouldChangeText(TextRange range, const QString& replacement);
    // Replaces `range` after shouldChangeText agreed, registers the inverse with
    // undoManager(), puts the caret after the inserted text and calls
    // didChangeText(). Returns whether the edit happened.
    bool replaceCharacters(TextRange range, const QString& text,
                           UndoCoalescing coalescing = UndoCoalescing::None);
    // Called after every edit made through this view (also by undo and redo).
    virtual void didChangeText() {}
    // Called after every change of the text this view shows, whoever made it
    // (this view, another view of the same storage, the storage's owner), once
    // every view is in step with it; and after setTextStorage().
    virtual void shownTextDidChange() {}
    // The edit its storage announced last (several carets: the one change that
    // covers them all), for whoever follows up on didChangeText().
    const TextChange& lastAnnouncedChange() const { return m_lastAnnouncedChange; }
    void breakUndoCoalescing();

    // ---- keys
    // Whether several typed characters arriving in one key event (as key
    // compression and macro playback deliver a run of plain keys) leave the same
    // text, selection and undo steps as the same keys pressed one at a time.
    // The base view types either as one run of coalesced typing, so it answers
    // whether the edit gate is open; a subclass whose typing does more per key
    // narrows it.
    virtual bool typesKeyRunsAsOne() const { return isEditGateOpen(); }
    // Keys the windows' menus own. The view's own bindings never take one (on X11,
    // Ctrl+D deletes forward and Ctrl+E goes to the end of the line), not even
    // while the menu item is disabled; typing and the plain editing keys stay
    // the view's. One set for every view, filled when the menus are installed.
    static void setKeysReservedByMenus(QList<QKeySequence> keys);
    static bool isReservedByMenus(const QKeyEvent* event);

    // ---- selection (the primary one; subclasses add more)
    TextRange selectedRange() const { return m_selection; }
    QList<TextRange> selectedRanges() const { return {m_selection}; }
    // Clamped to the text; the caret goes to the range's end.
    void setSelectedRange(TextRange range);
    qsizetype insertionPoint() const { return m_selection.end(); }
    // The moving end of the selection (the caret end), which a controller keeps in view.
    qsizetype selectionHead() const { return m_anchor == m_selection.location ? m_selection.end() : m_selection.location; }
    // Called after every change of the selection.
    virtual void didChangeSelection() {}

    // ---- appearance and behaviour
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable);
    void setFont(const QFont& font); // also QWidget::font
    void setTabWidth(int spaces);
    int tabWidth() const { return m_layout.tabWidth(); }
    void setLineHeightMultiple(qreal multiple);
    void setWordWrap(bool wrap);
    bool wordWrap() const { return m_wordWrap; }
    // Width lines wrap at; 0 (the default) follows the view width minus the insets.
    void setTextContainerWidth(qreal width);
    qreal textContainerWidth() const;
    void setTextContainerInset(QSizeF inset);
    QSizeF textContainerInset() const { return m_inset; }

    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor& color);
    QColor backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor& color);
    QColor selectionColor() const { return m_selectionColor; }
    void setSelectionColor(const QColor& color);
    QColor insertionPointColor() const { return m_insertionPointColor; }
    void setInsertionPointColor(const QColor& color);

    // ---- scrolling (offsets in pixels, set from outside)
    qreal contentOffset() const { return m_contentOffset; }
    void setContentOffset(qreal offset);
    qreal horizontalOffset() const { return m_horizontalOffset; }
    void setHorizontalOffset(qreal offset);
    // Where the text container's origin lies in view coordinates.
    virtual QPointF textContainerOrigin() const;
    // Height and width of all the text plus the insets.
    qreal documentHeight() const;
    qreal contentWidth() const;
    std::function<void()> onDocumentSizeChanged;
    std::function<void()> onScrollOffsetsChanged;
    // Asks scrollRectToVisible() for the caret rectangle of an empty range, else
    // the range's bounding rectangle; nothing while the owner follows the caret.
    void scrollRangeToVisible(TextRange range);
    // `rect` in container coordinates. The base view moves its own offsets
    // (within the document size) and calls onScrollOffsetsChanged.
    virtual void scrollRectToVisible(const QRectF& rect);
    // Whether the view's owner keeps the caret in view itself after every
    // selection change and edit: then the view asks for no scroll of its own
    // (caret moves, typing, undo, the drag's autoscroll, the drop caret). Off by
    // default.
    void setOwnerFollowsCaret(bool follows) { m_ownerFollowsCaret = follows; }
    bool ownerFollowsCaret() const { return m_ownerFollowsCaret; }

    // ---- geometry (view coordinates)
    qsizetype characterIndexForPoint(QPointF point);
    QRectF firstRectForRange(TextRange range);  // the first row's part of the range
    QRectF rectForCharacterRange(TextRange range); // bounding rectangle of all rows
    QRectF caretRectForOffset(qsizetype offset);
    QRectF lineRectForLine(qsizetype line);      // all rows of a line, full view width
    // The visible part of the text container, in container coordinates.
    QRectF visibleContainerRect() const;
    TextRange visibleCharacterRange();
    void ensureLayoutForRect(const QRectF& containerRect);

    // ---- action methods; subclasses override to change what a key does
    // `replacementRange` none: the selection.
    virtual void insertText(const QString& text, TextRange replacementRange = TextRange::none());
    virtual void insertNewline();
    virtual void insertTab();
    virtual void insertBacktab();
    virtual void deleteBackward();
    virtual void deleteForward();
    virtual void deleteWordBackward();
    virtual void deleteWordForward();

    virtual void moveLeft();
    virtual void moveRight();
    virtual void moveUp();
    virtual void moveDown();
    virtual void moveWordLeft();
    virtual void moveWordRight();
    virtual void moveToBeginningOfLine(); // visual row
    virtual void moveToEndOfLine();
    virtual void moveToBeginningOfParagraph(); // text line
    virtual void moveToEndOfParagraph();
    virtual void moveToBeginningOfDocument();
    virtual void moveToEndOfDocument();
    virtual void pageUp();
    virtual void pageDown();
    virtual void moveLeftAndModifySelection();
    virtual void moveRightAndModifySelection();
    virtual void moveUpAndModifySelection();
    virtual void moveDownAndModifySelection();
    virtual void moveWordLeftAndModifySelection();
    virtual void moveWordRightAndModifySelection();
    virtual void moveToBeginningOfLineAndModifySelection();
    virtual void moveToEndOfLineAndModifySelection();
    virtual void moveToBeginningOfParagraphAndModifySelection();
    virtual void moveToEndOfParagraphAndModifySelection();
    virtual void moveToBeginningOfDocumentAndModifySelection();
    virtual void moveToEndOfDocumentAndModifySelection();
    virtual void pageUpAndModifySelection();
    virtual void pageDownAndModifySelection();

    virtual void selectAll();
    virtual void selectWord();
    virtual void selectLine(); // the whole text line with its LF

    virtual void cut();
    virtual void copy();
    virtual void paste();
    virtual void undo();
    virtual void redo();

    // Word and line around an offset (double and triple click, selectWord).
    TextRange wordRangeAt(qsizetype offset) const;

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

    // Starts a drag of the selection as a mouse drag would, without running the
    // platform's drag loop; the caller owns the data and drops it itself.
    QMimeData* beginTextDragForTesting();

protected:
    // ---- edits at several places at once (extra carets, block edits)
    // Runs `edits` as one undo step and one storage announcement; the caller
    // sets the selection afterwards, which reports the only selection change.
    void performGroupedEdits(const std::function<void()>& edits);
    // Inside performGroupedEdits: the edit path without moving the selection or
    // calling the hooks. Asks shouldChangeText and registers the undo.
    std::optional<TextChange> replaceCharactersKeepingSelection(TextRange range, const QString& text);

    // ---- drawing hooks (view coordinates, painter already clipped to `rect`)
    // Before the text: after the background fill.
    virtual void drawBackground(QPainter& painter, const QRectF& rect);
    // After the text and the caret.
    virtual void drawOverlay(QPainter& painter, const QRectF& rect);
    // Where the text may be drawn: the whole view, or right of the left inset
    // while the view is scrolled sideways.
    QRectF textClipRect() const;
    // Same-length replacement of a line's characters for display (invisibles).
    virtual QString displayText(qsizetype line, const QString& text) const;
    // Draws a caret at an offset as the primary caret is drawn (for extra carets).
    void drawCaret(QPainter& painter, qsizetype offset);
    // Further carets, drawn and blinking exactly as the primary one whenever it
    // would be drawn (focused, editable); a subclass answers those near the
    // visible lines.
    virtual std::vector<qsizetype> extraCaretOffsets() { return {}; }
    bool isCaretBlinkOn() const { return m_caretOn; }

    // ---- pointer hooks; the base versions do the selection work
    virtual void mouseDown(QMouseEvent* event, int clickCount);
    virtual void mouseDragged(QMouseEvent* event);
    virtual void mouseUp(QMouseEvent* event);
    virtual void mouseMoved(QMouseEvent* event); // no button held
    // Files dropped or dragged over the view: refused unless a subclass accepts.
    virtual bool acceptsFileDrop(const QList<QUrl>& urls) const;
    virtual void performFileDrop(const QList<QUrl>& urls);

    // ---- QWidget
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void storageDidChange(const TextChange& change);
    void storageDidAnnounce();
    // Repaints the view's full width between two heights of the container.
    void updateContainerRows(qreal top, qreal bottom);
    void performReplacement(TextRange range, const QString& text, UndoManager* manager,
                            UndoCoalescing coalescing, bool selectResult);
    // After an undo or redo of this view's edit: select what came back.
    UndoableEdit::Restore undoRestore();
    void selectRestoredText(const TextChange& change);
    void setSelection(TextRange range, qsizetype anchor, bool fromEdit);
    void moveCaret(qsizetype offset, bool extend);
    void moveVertically(int rows, bool extend);
    qsizetype wordBoundary(qsizetype offset, bool forward) const;
    void deleteTo(qsizetype offset);
    bool handleStandardKey(QKeyEvent* event);
    void updateWrapWidth();
    void notifyDocumentSize();
    void restartCaretBlink();
    void updateSelectionClipboard(TextRange newSelection);
    void startTextDrag();
    enum class DropKind { Files, Text, Refused };
    // What a drag carries as far as this view is concerned: files it accepts,
    // text it can take (only while editable), or nothing it wants.
    DropKind dropKind(const QMimeData* mime) const;
    QMimeData* prepareTextDrag();
    void autoscrollTick();
    void extendDragSelection(QPointF viewPoint);
    int rowsPerPage() const;
    QRectF inputCaretRect();
    QPointF toContainer(QPointF viewPoint) const;
    QPointF toView(QPointF containerPoint) const;
    void pasteText(const QString& text, TextRange range);
    // The gate, telling editRefusedByGate() when closed.
    bool passEditGate();

    std::shared_ptr<TextStorage> m_storage;
    int m_storageObserver = 0;
    QMetaObject::Connection m_storageConnection;
    TextChange m_lastAnnouncedChange;
    bool m_performingEdit = false;
    QElapsedTimer m_lastTypingEdit;
    int m_typingPauseMilliseconds = defaultTypingPauseMilliseconds;
    bool m_selectionMovedByEdit = false;
    LayoutManager m_layout;
    PendingRepaints m_pendingRepaints;
    UndoManager* m_undoManager = nullptr;

    TextRange m_selection;
    qsizetype m_anchor = 0;
    MovingPosition m_anchorMark;
    MovingPosition m_headMark;
    qreal m_goalX = -1; // kept across vertical moves

    bool m_editable = true;
    bool m_wordWrap = true;
    qreal m_containerWidth = 0;
    QSizeF m_inset{5, 4};
    qreal m_contentOffset = 0;
    qreal m_horizontalOffset = 0;
    bool m_ownerFollowsCaret = false;
    qreal m_lastDocumentHeight = -1;
    qreal m_lastContentWidth = -1;

    QColor m_textColor;
    QColor m_backgroundColor;
    QColor m_selectionColor;
    QColor m_insertionPointColor;

    QBasicTimer m_caretTimer;
    bool m_caretOn = true;

    // Mouse state
    int m_clickCount = 0;
    QElapsedTimer m_lastClickTime;
    QPointF m_lastClickPos;
    qsizetype m_dragOrigin = 0;     // anchor of a drag selection
    TextRange m_dragUnit;           // word or line of a multi-click drag
    int m_dragGranularity = 1;      // 1 character, 2 word, 3 line
    bool m_selecting = false;
    bool m_mayStartTextDrag = false;
    QPointF m_pressPos;
    QBasicTimer m_autoscrollTimer;
    QPointF m_lastMousePos;
    qsizetype m_dropCaret = -1;
    qsizetype m_preeditCursor = 0; // caret inside the preedit text
};

} // namespace Platform
