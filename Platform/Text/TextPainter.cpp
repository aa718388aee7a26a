/*
 * Paints the lines of a layout that meet a rectangle. Each line is painted in layers: overlay
 * backgrounds, selections, text, then underlines, and the order of the calls decides what covers
 * what. One walk over the overlays fills the backgrounds at once and collects text colours and
 * underlines for later. Text is normally drawn from glyph runs cached in the layout's parts, which
 * are cut again only when the colouring or the number of rows changes; other parts are drawn by
 * QTextLayout itself.
 */
#include "TextPainter.h"

#include "GlyphRunCutter.h"
#include "LayoutManager.h"
#include "OverlayLayers.h"

#include <Platform/Text/Storage/TextStorage.h>

#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <optional>

namespace Platform {

namespace {

void drawUnderline(QPainter& painter, const QRectF& rowRect, qreal baseline, UnderlineStyle style, const QColor& color)
{
    // The line starts two units below the baseline. Since a pen is centred on its path, the
    // straight styles add half their width, so both have their top edge at y.
    const qreal y = rowRect.top() + baseline + 2;
    QPen pen(color);
    switch (style) {
    case UnderlineStyle::None:
        return;
    case UnderlineStyle::Single:
        pen.setWidthF(1);
        painter.setPen(pen);
        painter.drawLine(QPointF(rowRect.left(), y + 0.5), QPointF(rowRect.right(), y + 0.5));
        return;
    case UnderlineStyle::Thick:
        pen.setWidthF(2);
        painter.setPen(pen);
        painter.drawLine(QPointF(rowRect.left(), y + 1), QPointF(rowRect.right(), y + 1));
        return;
    case UnderlineStyle::Wave: {
        pen.setWidthF(1);
        painter.setPen(pen);
        QPainterPath path(QPointF(rowRect.left(), y + 1));
        const qreal step = 2;
        bool up = true;
        // Runs one step past the right edge and clamps x, so the wave ends exactly on the edge:
        // from 0 to 5 it has points at 0, 2, 4 and 5.
        for (qreal x = rowRect.left() + step; x <= rowRect.right() + step; x += step, up = !up)
            path.lineTo(std::min(x, rowRect.right()), up ? y - 1 : y + 1);
        painter.drawPath(path);
        return;
    }
    }
}

// Where the colour of a part's text changes: (end column within the part,
// colour), an invalid colour for the text's own.
std::vector<std::pair<qsizetype, QColor>> colourSpans(const LayoutManager::LinePart& part, qsizetype lineStart,
                                                      const std::vector<std::pair<TextRange, OverlayStyle>>& foregrounds)
{
    std::vector<std::pair<qsizetype, QColor>> spans;
    if (part.length <= 0)
        return spans;
    // Without colours the whole part is one span in the text's own colour.
    if (foregrounds.empty()) {
        spans.emplace_back(part.length, QColor());
        return spans;
    }
    // One colour per column, so overlapping overlays resolve by overwriting: the later one wins.
    std::vector<QColor> colours(size_t(part.length));
    for (const auto& [range, style] : foregrounds) {
        // Clamped to the part; an overlay wholly outside it gives an end at or before its start,
        // and the loop does nothing.
        const qsizetype from = std::max(range.location - lineStart, part.startColumn);
        const qsizetype to = std::min(range.end() - lineStart, part.startColumn + part.length);
        for (qsizetype column = from; column < to; ++column)
            colours[size_t(column - part.startColumn)] = style.foreground;
    }
    // Joins neighbours of equal colour. In a part of 6 columns with red on columns 2 and 3, the
    // spans end at 2, 4 and 6, with only the middle one red.
    for (qsizetype start = 0; start < part.length;) {
        qsizetype end = start + 1;
        while (end < part.length && colours[size_t(end)] == colours[size_t(start)])
            ++end;
        spans.emplace_back(end, colours[size_t(start)]);
        start = end;
    }
    return spans;
}

} // namespace

// `rect` is in the layout's coordinates, as are the rectangles the layout returns; `origin` says
// where the layout's zero point falls on the painter.
void TextPainter::draw(LayoutManager& layout, QPainter& painter, QPointF origin, const QRectF& rect,
                       const Context& context)
{
    const TextStorage* storage = layout.textStorage();
    if (!storage || layout.lineCount() == 0)
        return;
    // Comes before the line lookups, so that they work on rows already laid out.
    layout.ensureLayoutForRect(rect);
    const qsizetype first = layout.lineForY(rect.top());
    const qsizetype last = layout.lineForY(rect.bottom());

    // Paired with the restore at the end, so the caller's painter keeps neither the shift nor the
    // pens set here.
    painter.save();
    painter.translate(origin);
    for (qsizetype line = first; line <= last; ++line) {
        const TextRange lineRange = storage->lineRange(line);
        const TextRange content = storage->lineContentRange(line);
        const std::vector<LayoutManager::LinePart> parts = layout.linePartsInRect(line, rect);
        if (parts.empty())
            continue;
        // Only the shown parts of a long line are painted.
        const TextRange shown = TextRange::fromBounds(
            content.location + parts.front().startColumn,
            parts.back().endsLine ? lineRange.end() : content.location + parts.back().startColumn + parts.back().length);

        // Backgrounds: overlays, then the selections.
        std::vector<std::pair<TextRange, OverlayStyle>> foregrounds;
        // Kept back until the text is drawn, so that underlines lie over the glyphs.
        std::vector<std::pair<TextRange, OverlayStyle>> underlines;
        layout.overlayLayers().forEachIn(shown, [&](int, const Overlay& overlay) {
            const TextRange part = overlay.range.intersected(shown);
            if (overlay.style.background.isValid()) {
                for (const QRectF& r : layout.rectsForRange(part))
                    painter.fillRect(r, overlay.style.background);
            }
            if (overlay.style.foreground.isValid())
                foregrounds.emplace_back(part, overlay.style);
            if (overlay.style.underline != UnderlineStyle::None)
                underlines.emplace_back(part, overlay.style);
        });
        // Selections are cut to the whole line with its LF, not to the shown parts, so a selected
        // line feed can be told from selected text.
        for (const TextRange& selection : context.selections) {
            if (selection.isEmpty() || !selection.intersects(lineRange))
                continue;
            const TextRange part = selection.intersected(lineRange);
            QList<QRectF> rects = layout.rectsForRange(part);
            // A selected line feed fills the rest of its row.
            if (part.end() > content.end() && !rects.isEmpty())
                rects.back().setRight(std::max(rects.back().right(), rect.right()));
            // Cut to the view with a margin of one unit, so a selection over a long line does not
            // fill far outside it.
            for (const QRectF& r : rects)
                painter.fillRect(r.intersected(rect.adjusted(-1, -1, 1, 1)), context.selectionColor);
        }

        // Text, with overlay colours. Draw-time formats handed to QTextLayout::draw
        // lose colours where two of them meet, so a part is drawn as glyph runs of
        // one colour each (a later overlay wins), cut once per layout and colouring
        // and kept with the layout; a part with a preedit keeps the formats path
        // for the preedit's own formatting.
        for (const LayoutManager::LinePart& part : parts) {
            // The layout counts its own positions, so the columns go through toLayout() on this
            // path. The length is the difference of two converted ends, which stays right where
            // the conversion is not a plain shift.
            if (part.preeditColumn >= 0 || !part.shaped) {
                painter.setPen(context.textColor);
                QList<QTextLayout::FormatRange> formats;
                for (const auto& [range, style] : foregrounds) {
                    const qsizetype from = std::max(range.location - content.location, part.startColumn);
                    const qsizetype to = std::min(range.end() - content.location, part.startColumn + part.length);
                    if (to <= from)
                        continue;
                    QTextLayout::FormatRange format;
                    format.start = part.toLayout(from);
                    format.length = part.toLayout(to) - format.start;
                    format.format.setForeground(style.foreground);
                    formats.append(format);
                }
                // The clip, in painter coordinates, keeps a long wrapped part to its visible rows.
                part.layout->draw(&painter, part.origin, formats, rect);
                continue;
            }
            LayoutManager::ShapedRuns& shaped = *part.shaped;
            const QTextLayout& laidOut = *part.layout;
            // The cached runs hold only for the same spans and the same number of rows. If either
            // differs, all rows are emptied and each is cut again when it is next drawn.
            if (std::vector spans = colourSpans(part, content.location, foregrounds);
                spans != shaped.spans || shaped.rows.size() != std::size_t(laidOut.lineCount())) {
                shaped.spans = std::move(spans);
                shaped.rows.assign(std::size_t(laidOut.lineCount()), {});
            }
            // Rows and run bounds are relative to the part's origin, so the clip is moved there
            // too.
            const QRectF clip = rect.translated(-part.origin);
            const QString& text = laidOut.text();
            // Starts empty for each part, so its first run sets the pen whatever was painted
            // before.
            std::optional<QColor> pen;
            for (int index = 0; index < laidOut.lineCount(); ++index) {
                // Rows stand top to bottom: only those near the clip are cut and
                // drawn (a row's glyphs may reach into the rows beside it).
                const QTextLine row = laidOut.lineAt(index);
                // With rows 20 high and a clip from 100 to 200, the row at 220 ends the loop and
                // the one at 60 is skipped, so rows at 80 to 200 are drawn: one spare row above
                // and one below.
                if (row.y() - row.height() >= clip.bottom())
                    break;
                if (row.y() + 2 * row.height() <= clip.top())
                    continue;
                LayoutManager::ShapedRuns::Row& runs = shaped.rows[std::size_t(index)];
                // A row is cut the first time it comes near the clip, so scrolling through a long
                // wrapped part pays only for the rows it reaches.
                if (!runs.cut) {
                    GlyphRunCutter::cutRow(row, text, shaped.spans, runs);
                    runs.cut = true;
                }
                for (const LayoutManager::ShapedRuns::Run& run : runs.runs) {
                    if (!run.bounds.intersects(clip))
                        continue;
                    // A new pen costs the paint engine a set-up: only where the colour changes.
                    const QColor& colour = run.colour.isValid() ? run.colour : context.textColor;
                    // Runs without a colour of their own take the context's text colour here, at
                    // drawing time, so a new text colour needs no new cut.
                    if (pen != colour) {
                        painter.setPen(colour);
                        pen = colour;
                    }
                    painter.drawGlyphRun(part.origin, run.glyphs);
                }
            }
        }

        for (const auto& [part, style] : underlines) {
            // The underline's own colour comes first, then the overlay's text colour, then the
            // general text colour.
            const QColor color = style.underlineColor.isValid() ? style.underlineColor
                                 : style.foreground.isValid()   ? style.foreground
                                                                : context.textColor;
            // A range that wraps gives several rectangles, and each gets its own underline.
            for (const QRectF& r : layout.rectsForRange(part))
                drawUnderline(painter, r, layout.baselineOffset(), style.underline, color);
        }
    }
    painter.restore();
}

} // namespace Platform
