#pragma once

#include "CompareLineNumberView.h"
#include "CompareSyntaxHighlighting.h"
#include "CompareTheme.h"

#include <CompareCore/CompareDocument.h>
#include <Platform/Foundation/Dispatch.h>
#include <Platform/Text/OverlayStyle.h>
#include <Platform/Text/Storage/TextChange.h>

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class CompareCodeTextView;
class CompareTextPaneDelegate;
namespace Platform {
class TextView;
}
class QScrollBar;

// One side of the compare window: the aligned display text of the pane's own
// CompareDocument in an editable code view, with a line-number column at its
// left. The pane owns its document for its whole life and never diffs; it
// shows what the document holds, keeps the caret and the visible area in place
// when that text is rebuilt, and reports what the user does to its delegate.
//
// Geometry shared with the line-number column and the gutter: every display
// row is exactly rowHeight() (20) pixels, the text inset is 8 × 6, so row r
// spans y = 6 + 20·r … 6 + 20·(r + 1) in content coordinates (the scroll
// offset is the content y at the top of the visible area).
//
// Colouring: row backgrounds and hunk marks are painted under the text;
// intraline, search and syntax colours are overlay layers of the code view's
// layout, never part of the text. The two layers hold only what this pane laid
// (the view is the pane's own); they follow edits, so the pane removes its
// colours by emptying its layers rather than by ranges remembered earlier.
//
// Editing: the code view's own undo is off. Typed changes are mapped into the
// document; a burst of typing ends burstEndDelay seconds after its last change
// and becomes one undo step of the document's snapshot history.
//
// Main thread only.
class CompareTextPane final : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal rowHeight() { return CompareTheme::rowHeight(); }
    static constexpr qreal horizontalInset = 8;
    static constexpr qreal verticalInset = 6;
    static constexpr double burstEndDelay = 0.7;
    // Longer texts keep whatever syntax colours they have.
    static constexpr qsizetype maxSyntaxLength = 2'000'000;

    // Where the caret is in source terms, to put it back after the display
    // text was rebuilt.
    struct SourceCursor {
        std::optional<qsizetype> sourceLine;  // none on a filler row
        qsizetype displayRow = 0;
        qsizetype column = 0;                 // UTF-16 units from the row's start
        qreal scrollY = 0;
    };

    // A hunk as this pane draws it.
    struct HunkBlock {
        IndexRange rows;  // clamped to the rows there are
        DiffKind kind = DiffKind::replace;
        bool current = false;
        bool hasContent = false;  // the hunk has lines on this pane's side

        friend bool operator==(const HunkBlock&, const HunkBlock&) = default;
    };

    CompareTextPane(DiffSide side, const CompareTheme& theme, QWidget* parent = nullptr);
    ~CompareTextPane() override;

    DiffSide side() const { return m_side; }
    CompareDocument& document() { return m_document; }
    const CompareDocument& document() const { return m_document; }
    Platform::TextView* textView() const;
    CompareCodeTextView* codeView() const { return m_codeView; }
    CompareLineNumberView* lineNumberView() const { return m_lineNumberView; }

    CompareTextPaneDelegate* delegate() const { return m_delegate; }
    void setDelegate(CompareTextPaneDelegate* delegate) { m_delegate = delegate; }

    const CompareTheme& theme() const { return m_theme; }
    // Stores the theme and applies it at once.
    void setTheme(const CompareTheme& theme);
    void applyTheme();

    // ---- content
    // Shows a newly loaded file: drops a pending burst end and the search,
    // installs the document's display text and scrolls to the top left.
    void load(const CompareFile& file);
    // Takes a newly loaded file that a diff is about to align: the view stays
    // empty and refuses edits until the next synchronise shows the aligned
    // text, so a large file is laid out once instead of once in source order
    // and again aligned.
    void loadAwaitingAlignment(CompareFile file);
    bool isAwaitingAlignment() const { return m_awaitingAlignment; }
    // Back to one empty row without numbers or colours.
    void clear();
    // Brings the pane up to date after its document changed. With
    // `replaceText`, installs the document's display text when the view shows
    // something else, keeping the caret on its source line and the visible area
    // where it was. Always true.
    bool syncFromDocument(bool replaceText);
    // Read against the rows the view shows, which may be older than the
    // document's until the next synchronise.
    SourceCursor cursorSourcePosition() const;
    // The shown row holding a text position (the last row at or past the end).
    qsizetype rowIndex(qsizetype forPosition) const;

    // ---- colouring
    bool syntaxEnabled() const { return m_syntaxEnabled; }
    void setSyntaxEnabled(bool enabled) { m_syntaxEnabled = enabled; }
    std::optional<qsizetype> currentHunk() const { return m_currentHunk; }
    void setCurrentHunk(std::optional<qsizetype> hunk);
    // Replaces the syntax colours by those of `tokens` (ranges in the display text).
    void applySyntaxTokens(const std::vector<CompareSyntaxToken>& tokens);
    void clearSyntaxColors();
    // Paints row backgrounds and hunk marks for `rect` (content coordinates);
    // the code view calls it under its text.
    void drawRowBackgrounds(QPainter& painter, const QRectF& rect) const;

    // ---- editing
    void commandUndo();
    void commandRedo();
    void performUndo() { commandUndo(); }
    void performRedo() { commandRedo(); }
    struct LineColumn {
        qsizetype line = 1;
        qsizetype column = 1;
        friend bool operator==(const LineColumn&, const LineColumn&) = default;
    };
    // The caret's 1-based line (the source line, or the display row on a filler
    // row) and 1-based column in UTF-16 units.
    LineColumn currentLineColumn() const;
    Platform::TextRange currentSelection() const;
    QString selectedText() const;
    bool hasUnsavedChanges() const { return m_document.isModified(); }

    // ---- scrolling and navigation
    qreal scrollOffset() const;
    // Scrolls to y (clamped to the content) without reporting it; a change of
    // 0.5 pixels or less is none.
    void setScrollOffset(qreal y);
    // Makes a display row visible and reports the scroll.
    void scrollToRow(qsizetype row);
    // Caret to a display row at a column (clamped to the row), optionally
    // scrolling there.
    void moveCursor(qsizetype toRow, qsizetype column, bool scroll);
    // The display rows in view; empty without rows.
    IndexRange visibleRowRange() const;
    void focus();

    // ---- search in the display text
    struct SearchResult {
        qsizetype count = 0;
        qsizetype index = 0;  // 1-based; 0 without matches
        friend bool operator==(const SearchResult&, const SearchResult&) = default;
    };
    SearchResult updateSearch(const QString& query, bool caseSensitive, bool wholeWord);
    void findNext();
    void findPrevious();
    // "3 / 12", or "0 / 0" without matches.
    QString searchResultText() const;
    // Forgets the matches; the query and options stay.
    void clearSearch();
    // Forgets query, options and matches.
    void resetSearch();
    const QString& searchQuery() const { return m_searchQuery; }
    bool searchCaseSensitive() const { return m_searchCaseSensitive; }
    bool searchWholeWord() const { return m_searchWholeWord; }
    const std::vector<Platform::TextRange>& searchMatches() const { return m_searchMatches; }
    qsizetype searchIndex() const { return m_searchIndex; }

    // ---- calls from the code view
    void codeViewWillChangeText();
    void codeViewDidChangeText();
    void codeViewDidChangeSelection();
    void codeViewDidFocus();
    // `rect` in text-container coordinates, as the text view asks.
    void codeViewScrollRectToVisible(const QRectF& rect);
    void codeViewWheel(QWheelEvent* event);

    // ---- for tests
    const std::vector<QColor>& rowColorsForTesting() const { return m_rowColors; }
    const std::vector<QColor>& lineNumberColorsForTesting() const { return m_lineNumberColors; }
    const std::vector<HunkBlock>& hunkBlocksForTesting() const { return m_hunkBlocks; }
    QColor borderColorForTesting(const HunkBlock& block) const { return borderColor(block); }
    // What the pane has laid in its overlay layers now.
    std::vector<Platform::Overlay> syntaxOverlaysForTesting() const;
    std::vector<Platform::Overlay> highlightOverlaysForTesting() const;
    Platform::Dispatch::WorkItemPtr pendingBurstEndForTesting() const { return m_burstTimer; }
    // The size the scrolled content has now (at least the visible area).
    QSizeF contentSizeForTesting() const { return m_contentSize; }
    qreal measureContentWidthForTesting() const { return measureContentWidth(); }

    // The overlay layers of the code view this pane lays its colours in.
    static constexpr int syntaxLayer = 1;
    static constexpr int highlightLayer = 2;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void applyTextAttributes();
    void installText(const QString& text, const std::optional<SourceCursor>& restoreCursor);
    void applyCursor(const SourceCursor& cursor);
    void noteShownDisplay();
    UnitRange shownRow(qsizetype row) const;
    void updateDocumentSize();
    qreal measureContentWidth() const;
    QSizeF viewportSize() const;
    // Moves the visible area's top-left to `origin` (clamped to the content);
    // when it moved, runs the scroll-change step. True when it moved.
    bool scrollClipTo(QPointF origin);
    void scrollDidChange();
    void updateScrollers();

    void recomputeRowStyles();
    void refreshTemporaryHighlights();
    void clearTemporaryAttributes();
    QColor borderColor(const HunkBlock& block) const;

    void scheduleBurstEnd();
    void cancelBurstEnd();
    void undoOrRedo(bool redo);
    void selectSearchMatch(qsizetype index, bool scroll);

    const DiffSide m_side;
    CompareDocument m_document;
    CompareTextPaneDelegate* m_delegate = nullptr;
    CompareTheme m_theme;
    bool m_syntaxEnabled = true;
    std::optional<qsizetype> m_currentHunk;
    QString m_searchQuery;
    bool m_searchCaseSensitive = false;
    bool m_searchWholeWord = false;
    std::vector<Platform::TextRange> m_searchMatches;
    qsizetype m_searchIndex = 0;

    CompareCodeTextView* m_codeView = nullptr;
    CompareLineNumberView* m_lineNumberView = nullptr;
    QScrollBar* m_verticalScroller = nullptr;
    QScrollBar* m_horizontalScroller = nullptr;
    QWidget* m_corner = nullptr;
    std::vector<QColor> m_rowColors;         // invalid: none
    std::vector<QColor> m_lineNumberColors;  // invalid: none
    std::vector<HunkBlock> m_hunkBlocks;
    bool m_isProgrammatic = false;
    bool m_isSyncingScroll = false;
    bool m_awaitingAlignment = false;
    qreal m_cachedContentWidth = 0;
    QSizeF m_contentSize;
    // The row map and row ranges of the text the view shows. A new diff changes
    // the document before the pane installs its text; the caret is read
    // against these so that it keeps its source line across the change.
    CompareDocument::RowMap m_shownRowMap{std::nullopt};
    std::vector<UnitRange> m_shownLineRanges{UnitRange{0, 0}};
    std::optional<Platform::TextChange> m_lastChange;
    Platform::Dispatch::WorkItemPtr m_burstTimer;
};
