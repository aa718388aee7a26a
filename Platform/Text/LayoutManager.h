#pragma once

#include "OverlayStyle.h"
#include <Platform/Text/Storage/TextChange.h>

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QRectF>
#include <QTextLayout>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>


namespace Platform {

class TextStorage;
class LineHeightIndex;
class OverlayLayers;

// Lays out the text of a TextStorage for one view, one QTextLayout per line
// (paragraph), only for the lines that are shown or asked about. Every other
// line has an estimated height (one row when lines do not wrap, its length over
// the wrap width otherwise) that becomes exact once the line is laid out.
// Rows have one uniform height from the font and the line-height multiple, so
// y <-> line lookups are prefix sums of row counts.
//
// All geometry is in text-container coordinates: x from the left edge of the
// text, y from the top of the first line.
//
// The owner forwards every change of the storage to textDidChange() before it
// relies on any geometry (TextView does this).
class LayoutManager {
public:
    explicit LayoutManager(std::shared_ptr<TextStorage> storage = {});
    ~LayoutManager();
    LayoutManager(const LayoutManager&) = delete;
    LayoutManager& operator=(const LayoutManager&) = delete;

    void setTextStorage(std::shared_ptr<TextStorage> storage);
    TextStorage* textStorage() const { return m_storage.get(); }
    void textDidChange(const TextChange& change);

    // ---- settings; each change lays out again what is shown next
    void setFont(const QFont& font);
    const QFont& font() const { return m_font; }
    // Tab stops every `spaces` space advances.
    void setTabWidth(int spaces);
    int tabWidth() const { return m_tabWidth; }
    // Row height = font height x multiple (1 = the font's own height).
    void setLineHeightMultiple(qreal multiple);
    qreal lineHeightMultiple() const { return m_lineHeightMultiple; }
    // Lines wrap at this width; 0 or less: no wrapping.
    void setWrapWidth(qreal width);
    qreal wrapWidth() const { return m_wrapWidth; }
    bool wraps() const { return m_wrapWidth > 0; }

    // Glyph substitution: called with a line's text before it is laid out; it may
    // replace characters but must keep the length (offsets stay those of the
    // text). Changing what it answers needs invalidateLayout().
    using DisplayTextProvider = std::function<void(qsizetype line, QString& text)>;
    void setDisplayTextProvider(DisplayTextProvider provider);
    // Drops the layout of the lines touching `range` (all lines when invalid).
    void invalidateLayout(TextRange range = TextRange::none());

    // ---- what an edit changed on screen
    // Whether `line` is laid out as a wrapped long line in parts: an edit inside
    // it keeps the other parts, and editedRowsRect() can tell which rows it
    // changed.
    bool isLaidOutInParts(qsizetype line) const;
    // After textDidChange() for edits inside such a line: the rows (container
    // coordinates) that no longer show what the screen showed before those
    // edits, or from the first row that moved down to the end when rows moved.
    // Lays out first what crosses `shown`, as painting it would; forgets the
    // edits, so each view asks once per round of edits. Empty: nothing shown
    // changed; none: the line was not kept, so all of it may have changed.
    std::optional<QRectF> editedRowsRect(qsizetype line, const QRectF& shown);

    // ---- vertical geometry
    qreal rowHeight() const { return m_rowHeight; }
    qreal baselineOffset() const { return m_baseline; } // from the top of a row
    qreal documentHeight() const;
    // Widest line: exact for laid-out lines, estimated from line lengths otherwise.
    qreal contentWidth() const;
    qsizetype lineCount() const;
    qsizetype lineForY(qreal y) const; // clamped to the lines
    qreal yForLine(qsizetype line) const;
    qreal heightOfLine(qsizetype line) const;
    // The whole line with all its rows, from x 0 to the widest of line and wrap width.
    QRectF lineRect(qsizetype line);
    bool isLaidOut(qsizetype line) const;

    // Lays out the lines that cross `rect` (and makes their heights exact).
    void ensureLayoutForRect(const QRectF& rect);
    void ensureLayoutForLines(qsizetype first, qsizetype last);
    // The laid-out line (laid out now when needed). Valid until the next edit or
    // setting change; its positions include a preedit shown in that line. A
    // line longer than a few thousand units is laid out in parts: this is only
    // its first (or, unwrapped, its current window); use linePartsInRect.
    const QTextLayout* layoutForLine(qsizetype line);
    // The glyph runs of one laid-out part cut where its colour changes, kept
    // for the painter beside the layout they came from: a repaint draws them
    // without asking the layout for glyphs again. They go with the layout (an
    // edit of the line, a font, tab, wrap or display-text change); colours that
    // no longer match `spans` (a colour pass, a theme) make the painter cut anew.
    // Each row of the part is cut when it is first painted, so the rows of a
    // long wrapped part that are off screen cost nothing.
    struct ShapedRuns {
        // (end column within the part, colour; invalid: the text colour), in order.
        std::vector<std::pair<qsizetype, QColor>> spans;
        struct Run {
            QColor colour;
            QGlyphRun glyphs;
            QRectF bounds; // in the part's coordinates
        };
        struct Row {
            bool cut = false;
            std::vector<Run> runs;
            // The row's glyphs uncut, with the arrays that `runs` may point into.
            struct Glyphs {
                QGlyphRun run;
                QList<quint32> indexes;
                QList<QPointF> positions;
            };
            std::vector<Glyphs> whole;
        };
        // One per row of the layout (QTextLine), in order.
        std::vector<Row> rows;
    };
    // The laid-out parts of a line that cross `rect` (container coordinates):
    // each holds the line's columns from `startColumn` and is drawn with its
    // origin at `origin`. A line of ordinary length is one part.
    struct LinePart {
        const QTextLayout* layout = nullptr;
        qsizetype startColumn = 0;
        qsizetype length = 0;
        bool endsLine = true; // the part reaches the end of its line
        QPointF origin;
        qsizetype preeditColumn = -1; // a preedit shown in the part, counted from startColumn
        qsizetype preeditLength = 0;
        ShapedRuns* shaped = nullptr; // the painter's, valid as long as `layout`
        // A column of the line as a position in `layout`.
        int toLayout(qsizetype column) const
        {
            qsizetype position = column - startColumn;
            if (preeditColumn >= 0 && position >= preeditColumn)
                position += preeditLength;
            return int(position);
        }
    };
    std::vector<LinePart> linePartsInRect(qsizetype line, const QRectF& rect);

    // ---- positions
    qsizetype characterIndexForPoint(QPointF point);
    // Caret rectangle of an offset: zero width, one row high.
    QRectF caretRect(qsizetype offset);
    // One rectangle per row the range covers (selection painting).
    QList<QRectF> rectsForRange(TextRange range);
    QRectF boundingRect(TextRange range);
    // The characters of the lines crossing `rect`.
    TextRange characterRangeForRect(const QRectF& rect);
    // The same, except that a first or last line laid out in parts gives only
    // the parts that cross `rect`: what is shown of a long line, not all of it.
    TextRange shownCharacterRange(const QRectF& rect);
    // The characters of the visual row holding `offset` (without the row's LF).
    TextRange rowRange(qsizetype offset);
    // x of an offset within its row, and the offset nearest to an x in the row
    // `rows` rows away from the row of `offset` (none past the first or last row).
    qreal xForOffset(qsizetype offset);
    qsizetype offsetInRow(qsizetype offset, int rows, qreal x);
    // Grapheme boundaries, within and across lines.
    qsizetype nextCursorPosition(qsizetype offset);
    qsizetype previousCursorPosition(qsizetype offset);

    // ---- overlays: per view, shifted by edits, never part of the text or undo.
    // Within one layer ranges never overlap: adding replaces what was there.
    // Higher layers paint over lower ones.
    void addOverlay(int layer, TextRange range, const OverlayStyle& style);
    void removeOverlays(int layer, TextRange range); // clips runs to outside `range`
    // A whole pass at once: what `layer` holds over `cleared` (all of it when
    // `cleared` is invalid) becomes `runs`, given in paint order (a later run
    // wins). Costs O(N log N) in the runs; adding them one by one costs more.
    void replaceOverlays(int layer, TextRange cleared, std::vector<Overlay> runs);
    void clearOverlays(int layer);
    void clearAllOverlays();
    std::vector<Overlay> overlays(int layer) const;
    std::vector<Overlay> overlaysInRange(int layer, TextRange range) const;

    // ---- gaps: room kept free in a line's layout right before a character,
    // for a note the view paints there (an inlay hint). Per view, like the
    // overlays: never part of the text or undo. A gap belongs to the character
    // before it and moves with it; one whose character an edit removes goes.
    // A gap at the start of a line has no character before it and is not laid
    // out (the line keeps its layout).
    struct Gap {
        qsizetype offset = 0; // the gap stands before this character
        qreal width = 0;
        friend bool operator==(const Gap&, const Gap&) = default;
    };
    // Replaces every gap; lays out again the lines whose gaps changed (true
    // when any did: the view has to be painted again). Of gaps at one offset
    // the widest is kept.
    bool setGaps(std::vector<Gap> gaps);
    const std::vector<Gap>& gaps() const { return m_gaps; }
    // Whether a gap at `offset` can be laid out (a character before it on its line).
    bool canHoldGap(qsizetype offset) const;

    // ---- input method preedit, drawn inside its line at `offset`
    void setPreedit(qsizetype offset, const QString& text, const QList<QTextLayout::FormatRange>& formats);
    void clearPreedit();
    bool hasPreedit() const { return !m_preeditText.isEmpty(); }
    // Caret inside the preedit text, `cursor` units from its start.
    QRectF preeditCaretRect(qsizetype cursor);
    qsizetype preeditOffset() const { return m_preeditOffset; }
    const QString& preeditText() const { return m_preeditText; }

    // The overlays of every layer, for the painter.
    const OverlayLayers& overlayLayers() const { return *m_overlays; }

    // Lines whose QTextLayout is currently kept (tests and benchmarks).
    qsizetype cachedLayoutCountForTesting() const { return qsizetype(m_cache.size()); }

private:
    struct LineLayout;
    struct PartLayout;
    LineLayout& layoutLine(qsizetype line);
    void layOutPart(qsizetype line, LineLayout& entry, PartLayout& part);
    // The part of a line holding a column / a row of the line / an x (laid out
    // now when needed; an unwrapped long line's window moves there).
    PartLayout& partForColumn(qsizetype line, LineLayout& entry, qsizetype column);
    PartLayout& partForRow(qsizetype line, LineLayout& entry, qint64 row);
    PartLayout& partForX(qsizetype line, LineLayout& entry, qreal x);
    void placeWindow(qsizetype line, LineLayout& entry, qsizetype fromColumn);
    // Keeps a long line's parts through an edit inside one of them; false when
    // the line has to be cut into parts anew.
    bool followEditInLongLine(const TextChange& change);
    // Keeps the rows of `part` as shown before an edit at `column` of its line
    // (or moves those kept from earlier edits through it).
    static void rememberShownRows(PartLayout& part, qsizetype column, const TextChange& change);
    qreal xForColumn(qsizetype line, LineLayout& entry, qsizetype column);
    std::vector<PartLayout*> partsCrossing(qsizetype line, LineLayout& entry, const QRectF& rect);
    void rebuildMetrics();
    // Every line's estimate from the text (a new storage), or from the lengths
    // already held (a new wrap width or font).
    void resetLines();
    void recountRows();
    int estimatedRows(qsizetype lineLength) const;
    void trimCache(qsizetype keepFirst, qsizetype keepLast);

    std::shared_ptr<TextStorage> m_storage;
    QFont m_font;
    int m_tabWidth = 4;
    qreal m_lineHeightMultiple = 1.0;
    qreal m_wrapWidth = 0;
    qreal m_rowHeight = 1;
    qreal m_baseline = 0;
    qreal m_averageAdvance = 1;
    DisplayTextProvider m_displayText;

    std::unique_ptr<LineHeightIndex> m_heights;
    std::unique_ptr<OverlayLayers> m_overlays;
    std::map<qsizetype, std::unique_ptr<LineLayout>> m_cache;
    quint64 m_useClock = 0;

    qreal m_widestLaidOut = 0;

    std::vector<Gap> m_gaps; // ascending, one per offset
    // The layout formats of the gaps in `part` of `line`.
    QList<QTextLayout::FormatRange> gapFormats(qsizetype lineStart, const PartLayout& part) const;

    qsizetype m_preeditOffset = -1;
    QString m_preeditText;
    QList<QTextLayout::FormatRange> m_preeditFormats;
};

} // namespace Platform
