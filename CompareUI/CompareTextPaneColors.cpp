/*
 * Works out how a compare pane is coloured and paints it: row tints, hunk frames and two overlay
 * layers on the text. recomputeRowStyles turns the diff, theme, side and current hunk into cached
 * row colours and hunk blocks, and drawRowBackgrounds paints from those caches without looking at
 * the diff again. So the caches have to be rebuilt after a change to any of these inputs and
 * before the next repaint. Syntax foregrounds and highlight backgrounds (intraline differences and
 * find matches) sit in separate layers, so that one can be replaced while the other stays.
 */
#include "CompareTextPane.h"

#include "CompareCodeTextView.h"
#include "CompareKindColors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace {

struct RowColors {
    QColor text;        // invalid: none
    QColor lineNumber;  // invalid: none
};

// A filler row (the side without a line) is never drawn stronger for the
// current hunk.
RowColors rowColors(const CompareTheme& theme, DiffKind kind, DiffSide side, bool current)
{
    const bool left = side == DiffSide::left;
    switch (kind) {
    case DiffKind::equal:
        // Two default-constructed colours are invalid, which the painting code takes as no tint.
        return {};
    case DiffKind::insert:
        // An inserted line exists only on the right, so the left pane shows filler here and its
        // number cell stays untinted. Deletion below is the mirror image.
        if (left)
            return {theme.fillerBackground, {}};
        return {current ? theme.insertStrongBackground : theme.insertBackground, theme.insertLineNumberBackground};
    case DiffKind::delete_:
        if (!left)
            return {theme.fillerBackground, {}};
        return {current ? theme.deleteStrongBackground : theme.deleteBackground, theme.deleteLineNumberBackground};
    case DiffKind::replace:
        // A replaced row is coloured alike on both sides, so the side is not consulted.
        return {current ? theme.changeStrongBackground : theme.changeBackground, theme.changeLineNumberBackground};
    }
    // Reached only for a value outside the four cases above; such a row stays untinted.
    return {};
}

} // namespace

// The styles are rebuilt before the repaints are requested, because the strong row tint, the frame
// colours and the hunk bars all depend on m_currentHunk. Passing no value leaves every hunk in its
// normal style.
void CompareTextPane::setCurrentHunk(std::optional<qsizetype> hunk)
{
    m_currentHunk = hunk;
    recomputeRowStyles();
    refreshTemporaryHighlights();
    m_codeView->update();
    m_lineNumberView->update();
}

// The current hunk's accent wins over everything else, then the colour of the hunk's kind. A side
// without lines gets a muted frame: the filler colour moved toward white or black. In the light
// theme, filler 0xF7F8F9 moved 14 % toward black gives about 0xD4D5D6.
QColor CompareTextPane::borderColor(const HunkBlock& block) const
{
    if (block.current)
        return m_theme.accent;
    if (block.hasContent)
        return hunkMarkColor(m_theme, block.kind);
    const QColor tint = m_theme.isDark ? QColor(Qt::white) : QColor(Qt::black);
    return blendedColor(m_theme.fillerBackground, m_theme.isDark ? 0.22 : 0.14, tint, m_theme.separator);
}

void CompareTextPane::recomputeRowStyles()
{
    const qsizetype n = m_document.displayLineCount();
    const DiffResult& diff = m_document.diff();
    m_rowColors.assign(std::size_t(n), QColor());
    m_lineNumberColors.assign(std::size_t(n), QColor());
    // The diff and the displayed text can differ in length. With 12 display rows and 10 diff rows,
    // rows 10 and 11 keep the invalid colour assigned above and are drawn plain.
    const qsizetype coloured = std::min(qsizetype(diff.rows.size()), n);
    for (qsizetype i = 0; i < coloured; ++i) {
        const DiffRow& row = diff.rows[std::size_t(i)];
        // Both optionals must hold a value. Comparing them directly would make a row outside any
        // hunk count as current whenever no hunk is selected.
        const bool current = row.hunkIndex && m_currentHunk && *row.hunkIndex == *m_currentHunk;
        const RowColors colors = rowColors(m_theme, row.kind, m_side, current);
        m_rowColors[std::size_t(i)] = colors.text;
        m_lineNumberColors[std::size_t(i)] = colors.lineNumber;
    }
    m_lineNumberView->backgrounds = m_lineNumberColors;

    m_hunkBlocks.clear();
    for (const DiffHunk& hunk : diff.hunks) {
        // Clamps the half-open range to the displayed rows. With n = 10, rows 8 to 12 become 8 to
        // 10, while 12 to 15 collapses to 10 to 10 and is skipped below.
        const qsizetype lower = std::min(std::max<qsizetype>(hunk.rowRange.lowerBound, 0), n);
        const qsizetype upper = std::min(std::max(hunk.rowRange.upperBound, lower), n);
        if (lower >= upper)
            continue;
        const bool current = m_currentHunk && *m_currentHunk == hunk.index;
        // Asks about this pane's own side: an insertion has no left lines, so the left pane gives
        // it the dashed, muted frame.
        const bool hasContent = m_side == DiffSide::left ? !hunk.leftLines.isEmpty() : !hunk.rightLines.isEmpty();
        m_hunkBlocks.push_back(HunkBlock{IndexRange{lower, upper}, hunk.kind, current, hasContent});
    }

    // Hunk bars sit on the pane's outer edge: in the left pane's number column,
    // at the right edge of the right pane's text.
    m_lineNumberView->barAtLeft = true;
    // Cleared on both sides, filled only on the left. The right pane's bars are painted by
    // drawRowBackgrounds.
    m_lineNumberView->hunkBars.clear();
    if (m_side == DiffSide::left) {
        for (const HunkBlock& block : m_hunkBlocks)
            m_lineNumberView->hunkBars.push_back({block.rows, borderColor(block), block.current});
    }
}

void CompareTextPane::drawRowBackgrounds(QPainter& painter, const QRectF& rect) const
{
    if (m_rowColors.empty())
        return;
    const qreal h = rowHeight();
    // Turns the exposed rectangle into row indices, so that the tint loop costs only what is
    // visible. If the rectangle runs from 50 to 110 below the inset and rows are 20 high, first is
    // 2 and last is 6. Rounding outward may include an extra row but does not miss a partly
    // exposed one.
    const auto first = qsizetype(std::floor((rect.top() - verticalInset) / h));
    const auto last = qsizetype(std::ceil((rect.bottom() - verticalInset) / h));
    const qsizetype from = std::max<qsizetype>(first, 0);
    const qsizetype to = std::min(qsizetype(m_rowColors.size()) - 1, last);
    if (from > to)
        return;
    // Starting at the horizontal offset with the viewport's width keeps tints and frames across
    // the visible area, however far the text is scrolled sideways.
    const qreal x = m_codeView->horizontalOffset();
    const qreal width = std::max<qreal>(viewportSize().width(), 1);
    for (qsizetype r = from; r <= to; ++r) {
        const QColor& color = m_rowColors[std::size_t(r)];
        if (color.isValid())
            painter.fillRect(QRectF(x, h * qreal(r) + verticalInset, width, h), color);
    }

    // Antialiasing, pen and brush are changed for the frames; save and restore keep these settings
    // from reaching whatever is painted next.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const HunkBlock& block : m_hunkBlocks) {
        const qreal top = h * qreal(block.rows.lowerBound) + verticalInset;
        const qreal bottom = h * qreal(block.rows.upperBound) + verticalInset;
        // A frame is drawn whole if any part of it touches the exposed rectangle, so its rounded
        // corners stay in the same place during partial repaints.
        if (rect.top() > bottom || rect.bottom() < top)
            continue;
        const QColor color = borderColor(block);
        // Qt measures dash lengths in pen widths. Dividing by the width keeps dashes 3 and gaps 2
        // units long for both pens; for the 2-wide pen the pattern is 1.5 and 1.
        QPen pen(color, block.current ? 2 : 1);
        if (!block.hasContent)
            pen.setDashPattern({3.0 / pen.widthF(), 2.0 / pen.widthF()});
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The frame is inset by 0.75 on each side, and the lower limit of 1 keeps a tiny viewport
        // from giving a negative size.
        painter.drawRoundedRect(QRectF(x + 0.75, top + 0.75, std::max<qreal>(width - 1.5, 1),
                                       std::max<qreal>(bottom - top - 1.5, 1)),
                                3, 3);
        if (m_side == DiffSide::right) {
            const qreal w = block.current ? 4 : 3;
            painter.fillRect(QRectF(x + width - w, top, w, std::max<qreal>(bottom - top, 1)), color);
        }
    }
    painter.restore();
}

void CompareTextPane::refreshTemporaryHighlights()
{
    const qsizetype length = m_codeView->textStorage()->length();
    std::vector<Platform::Overlay> overlays;

    const DiffResult& diff = m_document.diff();
    const auto& ranges = m_document.lineRanges();
    // A span's row index is used on both the line ranges and the diff rows, so the shorter list
    // sets the limit.
    const qsizetype rows = std::min(qsizetype(diff.rows.size()), qsizetype(ranges.size()));
    for (const IntralineSpan& span : diff.intraline) {
        if (span.side != m_side || span.rowIndex < 0 || span.rowIndex >= rows)
            continue;
        const UnitRange row = ranges[std::size_t(span.rowIndex)];
        // Span positions count from the start of their row. A span reaching past the row's end no
        // longer fits the text and is dropped, not shortened.
        if (span.length <= 0 || span.location < 0 || span.location + span.length > row.length)
            continue;
        // Row-relative becomes document-relative: a row starting at 40 with a span at 3 of length
        // 5 gives 43 to 48.
        const Platform::TextRange range{row.location + span.location, span.length};
        if (range.end() > length)
            continue;
        Platform::OverlayStyle style;
        style.background = intralineColor(m_theme, diff.rows[std::size_t(span.rowIndex)].kind);
        overlays.push_back({range, style});
    }
    // Later layers of colour replace earlier ones, so the find matches show
    // over the intraline differences.
    for (qsizetype i = 0; i < qsizetype(m_searchMatches.size()); ++i) {
        const Platform::TextRange range = m_searchMatches[std::size_t(i)];
        if (range.end() > length)
            continue;
        Platform::OverlayStyle style;
        style.background = i == m_searchIndex ? m_theme.searchCurrentBackground : m_theme.searchMatchBackground;
        overlays.push_back({range, style});
    }
    m_codeView->layoutManager().replaceOverlays(highlightLayer, Platform::TextRange::none(), std::move(overlays));
    m_codeView->update();
}

// Returning early leaves the layer as it was; clearSyntaxColors is what removes old colours.
void CompareTextPane::applySyntaxTokens(const std::vector<CompareSyntaxToken>& tokens)
{
    if (!m_syntaxEnabled)
        return;
    const qsizetype length = m_codeView->textStorage()->length();
    if (length > maxSyntaxLength)
        return;
    std::vector<Platform::Overlay> overlays;
    overlays.reserve(tokens.size());
    for (const CompareSyntaxToken& token : tokens) {
        // Tokens that do not fit the present text are skipped one by one. Subtracting the location
        // from the length, instead of adding location and length, cannot overflow, and a location
        // past the end gives a negative remainder that also rejects the token.
        if (token.range.location < 0 || token.range.location == UnitRange::notFound || token.range.length < 0
            || token.range.length > length - token.range.location)
            continue;
        Platform::OverlayStyle style;
        style.foreground = m_theme.color(token.token);
        overlays.push_back({Platform::TextRange{token.range.location, token.range.length}, style});
    }
    m_codeView->layoutManager().replaceOverlays(syntaxLayer, Platform::TextRange::none(), std::move(overlays));
    m_codeView->update();
}

void CompareTextPane::clearSyntaxColors()
{
    m_codeView->layoutManager().clearOverlays(syntaxLayer);
    m_codeView->update();
}

void CompareTextPane::clearTemporaryAttributes()
{
    m_codeView->layoutManager().clearOverlays(syntaxLayer);
    m_codeView->layoutManager().clearOverlays(highlightLayer);
    m_codeView->update();
}

std::vector<Platform::Overlay> CompareTextPane::syntaxOverlaysForTesting() const
{
    return m_codeView->layoutManager().overlays(syntaxLayer);
}

std::vector<Platform::Overlay> CompareTextPane::highlightOverlaysForTesting() const
{
    return m_codeView->layoutManager().overlays(highlightLayer);
}
