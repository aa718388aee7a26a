#pragma once

#include <Korvex/Editing/ColumnSelection.h>
#include "DecorationLabel.h"
#include "EditorViewSettings.h"
#include "InlineNotes.h"
#include "InvisiblesPainter.h"
#include "LineNumberGutter.h"
#include <Korvex/Editing/MultiSelection.h>

#include <Platform/Foundation/UndoManager.h>
#include <Platform/Text/TextView.h>

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class EditorScrollDelegate;

// The editor's text view: key and mouse routing, extra carets and selections
// edited as one undo step and one storage transaction, column selection,
// auto-indent and list continuation, block indent, a read-only folded display
// that closes the edit gate, its settings as one value, and the decorations it
// draws (line numbers through LineNumberGutter, inline notes from an
// InlineNoteProvider, invisibles through InvisiblesPainter, the bracket pair,
// extra-selection backgrounds). It never scrolls by itself: its controller owns
// the offsets and keeps the caret in view (the view's owner follows the caret).
class EditorTextView : public Platform::TextView {
    Q_OBJECT

    // First, so that the field names below can refer into it.
    EditorViewSettings m_settings;

public:
    explicit EditorTextView(QWidget* parent = nullptr);
    explicit EditorTextView(std::shared_ptr<Platform::TextStorage> storage, QWidget* parent = nullptr);
    ~EditorTextView() override;

    // ---- undo: the shown document's history while the document lives, else the view's own
    // The provider answers the document's undo manager, or none once the
    // document is gone; it must hold the document weakly.
    void setDocumentUndoManager(std::function<Platform::UndoManager*()> provider);
    Platform::UndoManager* documentUndoManager() const;
    Platform::UndoManager& fallbackUndoManager() { return m_fallbackUndoManager; }
    Platform::UndoManager* undoManager() const override;

    // ---- settings: one value with one setter, which applies what changed
    // (wrapping, tab width, line numbers, invisibles) and repaints.
    EditorViewSettings settings() const;
    void setSettings(const EditorViewSettings& settings);
    // The fields by their earlier names, for callers not yet on setSettings:
    // writing one changes the setting without applying it.
    bool& wordWrapEnabled = m_settings.wordWrap;
    bool& autoIndentEnabled = m_settings.autoIndent;
    bool& useSoftTabs = m_settings.softTabs;
    bool& markdownEditingEnabled = m_settings.markdownEditing;
    // Keys are withheld while the view shows the folded rendering of a document.
    bool isFoldedDisplay = false;

    // ---- requests to the controller; a callback that is not installed is not called
    std::function<void()> onUnfoldRequest;
    std::function<void(qsizetype offset)> onCommandClick;
    std::function<void(qsizetype offset, QPointF point)> onHoverRequest;
    std::function<void()> onExtraCursorsChanged;
    // Each dropped file or folder, in order.
    std::function<void(const QUrl& url)> onOpenDocument;
    // After every change of the selection. Edits are heard from the document's
    // storage (EditorChangeAnnouncer), whoever made them.
    std::function<void()> onSelectionDidChange;

    // Wheel scrolling goes to the controller, held weakly; it must also derive
    // from EditorScrollDelegate.
    void setScrollDelegate(QObject* controller);
    EditorScrollDelegate* scrollDelegate() const;

    // ---- extra carets and selections
    // The storage moves them with every edit, whoever makes it.
    std::vector<qsizetype> extraCursors() const;          // sorted, each once
    std::vector<Platform::TextRange> extraSelections() const; // the non-empty ones
    bool hasExtraCursors() const;
    // Typing at several carets is one undo step per key, so a run of keys is
    // not one edit there.
    bool typesKeyRunsAsOne() const override;
    MultiSelection multiSelection() const;
    void addCursor(bool above);
    void clearExtraCursors();
    void setExtraCursorsForTesting(std::vector<qsizetype> offsets);

    // ---- action methods
    void insertText(const QString& text, Platform::TextRange replacementRange = Platform::TextRange::none()) override;
    void insertNewline() override;
    void insertTab() override;
    void insertBacktab() override;
    void deleteBackward() override;
    void deleteForward() override;
    // The menu's block indent and outdent: the lines under every caret and
    // selection, each once, by one unit of spaces whatever the tab setting.
    void shiftSelectedLines(bool outdent);

    // ---- whole-line and selection rewrites (EditorTextViewBlocks.cpp), each one undo step
    // Maps a block of whole lines (the last one's LF included when it has one; empty
    // on the empty last line) to its replacement; none leaves that block as it is.
    using BlockRewrite = std::function<std::optional<QString>(const QString& block)>;
    enum class BlockScope {
        eachCaret,   // the lines under every caret and selection, touching blocks merged
        primaryOnly, // the primary selection's lines; extra carets are dropped
        // As primaryOnly, but a caret without a selection stands for the whole
        // text: for the table commands, where one line is no table to work on.
        primaryOrWholeText,
    };
    // Rewrites the blocks, highest first, in one transaction. Extra carets are
    // cleared and the rewritten lines selected (from the first block's start to
    // the last one's end). False when no block changed: nothing else happens then.
    bool rewriteLineBlocks(const BlockRewrite& rewrite, BlockScope scope = BlockScope::eachCaret);
    // The blocks rewriteLineBlocks would rewrite, ascending, each as its line range.
    std::vector<Platform::TextRange> lineBlocks(BlockScope scope) const;
    // Replaces every non-empty selection (the primary one and the extra ones) with
    // `rewrite` of its text, as one undo step; each caret ends after its new text.
    void rewriteSelections(const std::function<QString(const QString&)>& rewrite);
    // Replaces `range` with `text` as one undo step after dropping the extra carets,
    // and selects `selection` (clamped). For the line moves and deletion.
    void replaceDroppingExtraCarets(Platform::TextRange range, const QString& text, Platform::TextRange selection);

    // ---- line numbers
    bool& showsLineNumbers = m_settings.showsLineNumbers;
    QSet<qsizetype> bookmarkedLines; // 1-based
    const QFont numberFont;
    QColor lineNumberColor() const { return m_gutter.numberColor(); }
    void setLineNumberColor(const QColor& color);
    // The start of every line, read from the text storage's line index, which
    // every edit keeps exact.
    std::vector<qsizetype> lineStarts() const;
    qsizetype lineIndex(qsizetype offset) const;
    void rebuildLineStarts();
    // Places the labels; first widens the left inset when the numbers of this
    // text (six digits and more too) would not fit in it.
    void updateLineNumberLabels();
    // The left inset the line numbers need: the widest number, bookmark mark
    // included, plus the label margins.
    qreal lineNumberGutterWidth() const;
    DecorationLabel& label(qsizetype index);
    const std::vector<DecorationLabel>& numberLabels() const { return m_gutter.labels(); }
    std::vector<qsizetype> visibleLineNumbersForTesting() const;
    // The number the gutter shows for each line of the view's text, when that
    // text stands for another (the folded display numbers the file's lines);
    // empty: each line its own number.
    void setFileLineNumbers(QList<qsizetype> numbers);
    const QList<qsizetype>& fileLineNumbers() const { return m_fileLineNumbers; }
    using Platform::TextView::visibleCharacterRange;
    Platform::TextRange visibleCharacterRange(qsizetype expandedBy);

    // ---- inline notes: hints and lens buttons
    // The provider is not owned and must outlive the view or be reset first.
    void setInlineNoteProvider(InlineNoteProvider* provider);
    InlineNoteProvider* inlineNoteProvider() const { return m_inlineNotes; }
    struct HintLabel {
        enum class Kind { InlayHint, CodeLens };
        Kind kind = Kind::InlayHint;
        DecorationLabel label;
        int tag = 0; // lenses: index of the first lens with the same range
    };
    const std::vector<HintLabel>& hintLabels() const { return m_hintLabels; }
    void updateHintLabels();
    // Repaints the rows of the lines that `range` touches.
    void updateLinesOf(Platform::TextRange range);
    void codeLensPressed(int tag);

    // ---- invisibles
    bool& showsInvisibles = m_settings.showsInvisibles;
    QColor invisibleColor;
    std::vector<Platform::TextRange> lastInvisibleRanges() const;
    std::vector<Platform::TextRange> lastInvisibleTabRanges() const;
    void invalidateInvisibleGlyphs();
    void applyInvisibleColors();
    // The same over `edited` alone, after edits there: elsewhere the colours
    // followed the edits already.
    void applyInvisibleColors(Platform::TextRange edited);

    // ---- bracket pair
    QColor bracketColor;
    std::vector<Platform::TextRange> lastBracketRanges() const;
    void applyBracketHighlight();
    void highlightBracketPair(qsizetype opening, qsizetype closing);

    // ---- extra-selection backgrounds
    std::vector<Platform::TextRange> extraSelectionHighlights() const;
    void paintExtraSelectionHighlights();
    void removeExtraSelectionHighlights();

protected:
    // The folded display closes the edit gate; a refused edit asks to unfold.
    bool isEditGateOpen() const override;
    void editRefusedByGate() override;
    void shownTextDidChange() override;
    void didChangeSelection() override;
    void drawOverlay(QPainter& painter, const QRectF& rect) override;
    // The extra carets near the visible lines, an empty extra selection among them.
    std::vector<qsizetype> extraCaretOffsets() override;
    void mouseDown(QMouseEvent* event, int clickCount) override;
    void mouseDragged(QMouseEvent* event) override;
    void mouseUp(QMouseEvent* event) override;
    void mouseMoved(QMouseEvent* event) override;
    bool acceptsFileDrop(const QList<QUrl>& urls) const override;
    void performFileDrop(const QList<QUrl>& urls) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class MultiEdit { Insert, DeleteBackward, DeleteForward };
    struct CharacterPosition {
        qsizetype line = 1;   // 1-based
        qsizetype column = 0; // 0-based
        qsizetype location = 0;
    };

    void initialise();
    bool insertMarkdownListContinuation();
    void indentSelectedLines(bool outdent, bool useSoftTabs);
    void insertAtAllRanges(const QString& text);
    void editAtAllRanges(MultiEdit kind, const QString& text);
    void setExtraCursors(std::vector<qsizetype> cursors);
    void setExtraSelections(const std::vector<Platform::TextRange>& selections);
    std::optional<CharacterPosition> characterPosition(QPointF viewPoint);
    void applyColumnSelections(ColumnSelection::LineColumn from, ColumnSelection::LineColumn to);
    std::optional<int> codeLensTagAt(QPointF viewPoint) const;
    Platform::TextRange visibleLineCharacters();
    // Place the labels without asking for a repaint (also used while painting).
    void placeLineNumberLabels();
    void fitGutterToLineNumbers();
    void placeHintLabels();
    void refreshLabelsIfStale();
    void drawInvisibleDots(QPainter& painter, const QRectF& rect);
    std::vector<Platform::TextRange> overlayRanges(int layer, bool withUnderlineOnly = false) const;

    std::function<Platform::UndoManager*()> m_documentUndoManager;
    mutable Platform::UndoManager m_fallbackUndoManager;
    QPointer<QObject> m_scrollDelegate;

    std::vector<Platform::MovingPosition> m_extraCursorMarks;
    std::vector<Platform::MovingRange> m_extraSelectionMarks;
    std::optional<ColumnSelection::LineColumn> m_columnDragAnchor;
    bool m_editingAllRanges = false;

    InvisiblesPainter m_invisibles;
    // Counts the bracket passes; a background search stops once it is not the latest.
    std::shared_ptr<std::atomic<quint64>> m_bracketSearch = std::make_shared<std::atomic<quint64>>(0);
    LineNumberGutter m_gutter;
    QList<qsizetype> m_fileLineNumbers;
    std::vector<HintLabel> m_hintLabels;
    InlineNoteProvider* m_inlineNotes = nullptr;
    std::vector<InlineLens> m_shownLenses; // as placed, for the presses
    // What the labels were last placed for, so painting can tell they are stale.
    struct LabelState {
        quint64 revision = 0;
        const Platform::TextStorage* storage = nullptr;
        double contentOffset = 0;
        double horizontalOffset = 0;
        QSize size;
        // What moves rows without an edit: font, insets, wrapping.
        QFont font;
        QSizeF inset;
        double rowHeight = 0;
        double wrapWidth = 0;
        friend bool operator==(const LabelState&, const LabelState&) = default;
    };
    LabelState labelState() const;
    // Repaints the frames of the labels that differ between the two lists.
    void repaintChangedLabels(const std::vector<DecorationLabel>& before, const std::vector<DecorationLabel>& after);
    LabelState m_numberLabelState;
    LabelState m_hintLabelState;
};
