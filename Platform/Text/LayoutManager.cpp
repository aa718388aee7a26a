#include "LayoutManager.h"

#include "LineHeightIndex.h"
#include "OverlayLayers.h"
#include "Storage/TextStorage.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace Platform {

namespace {

// Laid-out lines kept at most; the farthest from use go first.
constexpr std::size_t cacheLimit = 1500;
// Width lines without wrapping are laid out in (QTextLine needs one).
constexpr qreal unwrappedLineWidth = 1.0e7;

} // namespace

struct LayoutManager::LineLayout {
    QTextLayout layout;
    quint64 lastUse = 0;
    qsizetype preeditColumn = -1; // where a preedit sits in this line
    qsizetype preeditLength = 0;
};

LayoutManager::LayoutManager(std::shared_ptr<TextStorage> storage)
    : m_heights(std::make_unique<LineHeightIndex>())
    , m_overlays(std::make_unique<OverlayLayers>())
{
    m_font.setStyleHint(QFont::Monospace);
    rebuildMetrics();
    setTextStorage(storage ? std::move(storage) : std::make_shared<TextStorage>());
}

LayoutManager::~LayoutManager() = default;

void LayoutManager::setTextStorage(std::shared_ptr<TextStorage> storage)
{
    m_storage = std::move(storage);
    m_overlays->clearAll();
    clearPreedit();
    resetLines();
}

// ---------------------------------------------------------------- settings

void LayoutManager::rebuildMetrics()
{
    const QFontMetricsF metrics(m_font);
    m_rowHeight = std::max<qreal>(1, std::ceil(metrics.height() * m_lineHeightMultiple));
    // Extra row height is shared above and below the glyphs.
    m_baseline = std::round((m_rowHeight - metrics.height()) / 2 + metrics.ascent());
    m_averageAdvance = std::max<qreal>(1, metrics.horizontalAdvance(QLatin1Char('x')));
}

void LayoutManager::resetLines()
{
    m_cache.clear();
    m_widestLaidOut = 0;
    std::vector<LineHeightIndex::Line> lines;
    lines.reserve(std::size_t(m_storage->lineCount()));
    for (qsizetype length : m_storage->snapshot().lineContentLengths())
        lines.push_back(LineHeightIndex::Line{estimatedRows(length), length});
    m_heights->reset(lines);
}

int LayoutManager::estimatedRows(qsizetype lineLength) const
{
    if (!wraps() || lineLength == 0)
        return 1;
    const qreal width = qreal(lineLength) * m_averageAdvance;
    return int(std::clamp<qreal>(std::ceil(width / m_wrapWidth), 1, 1 << 24));
}

void LayoutManager::setFont(const QFont& font)
{
    if (font == m_font)
        return;
    m_font = font;
    rebuildMetrics();
    resetLines();
}

void LayoutManager::setTabWidth(int spaces)
{
    spaces = std::max(1, spaces);
    if (spaces == m_tabWidth)
        return;
    m_tabWidth = spaces;
    invalidateLayout();
}

void LayoutManager::setLineHeightMultiple(qreal multiple)
{
    multiple = std::max<qreal>(0.5, multiple);
    if (qFuzzyCompare(multiple, m_lineHeightMultiple))
        return;
    m_lineHeightMultiple = multiple;
    rebuildMetrics();
    m_cache.clear();
}

void LayoutManager::setWrapWidth(qreal width)
{
    width = std::max<qreal>(0, width);
    if (std::abs(width - m_wrapWidth) < 0.5)
        return;
    m_wrapWidth = width;
    resetLines();
}

void LayoutManager::setDisplayTextProvider(DisplayTextProvider provider)
{
    m_displayText = std::move(provider);
    invalidateLayout();
}

void LayoutManager::invalidateLayout(TextRange range)
{
    if (!range.isValid()) {
        m_cache.clear();
        return;
    }
    const TextRange r = range.clampedTo(m_storage->length());
    const qsizetype first = m_storage->lineForOffset(r.location);
    const qsizetype last = m_storage->lineForOffset(r.end());
    m_cache.erase(m_cache.lower_bound(first), m_cache.upper_bound(last));
}

// ---------------------------------------------------------------- edits

void LayoutManager::textDidChange(const TextChange& change)
{
    const qsizetype first = change.firstLine;
    const qsizetype lastRemoved = first + change.removedLineBreaks;
    const qsizetype lineDelta = change.lineDelta();

    m_cache.erase(m_cache.lower_bound(first), m_cache.upper_bound(lastRemoved));
    if (lineDelta != 0) {
        std::vector<std::pair<qsizetype, std::unique_ptr<LineLayout>>> moved;
        for (auto it = m_cache.upper_bound(lastRemoved); it != m_cache.end();)
            moved.emplace_back(it->first + lineDelta, std::move(it->second)), it = m_cache.erase(it);
        for (auto& [line, layout] : moved)
            m_cache.emplace(line, std::move(layout));
    }

    std::vector<LineHeightIndex::Line> lines;
    lines.reserve(std::size_t(change.insertedLineBreaks + 1));
    for (qsizetype line = first; line <= first + change.insertedLineBreaks; ++line) {
        const qsizetype length = m_storage->lineContentRange(line).length;
        lines.push_back(LineHeightIndex::Line{estimatedRows(length), length});
    }
    m_heights->replaceLines(first, change.removedLineBreaks + 1, lines);

    m_overlays->textDidChange(change);
    if (m_preeditOffset >= 0)
        m_preeditOffset = change.mapOffset(m_preeditOffset);
}

// ---------------------------------------------------------------- lines

qsizetype LayoutManager::lineCount() const
{
    return m_heights->lineCount();
}

qreal LayoutManager::documentHeight() const
{
    return qreal(m_heights->totalRows()) * m_rowHeight;
}

qreal LayoutManager::contentWidth() const
{
    if (wraps())
        return m_wrapWidth;
    return std::max(m_widestLaidOut, qreal(m_heights->longestLineLength()) * m_averageAdvance);
}

qsizetype LayoutManager::lineForY(qreal y) const
{
    return m_heights->lineForRow(qint64(std::floor(y / m_rowHeight)));
}

qreal LayoutManager::yForLine(qsizetype line) const
{
    return qreal(m_heights->rowsBefore(line)) * m_rowHeight;
}

qreal LayoutManager::heightOfLine(qsizetype line) const
{
    return qreal(m_heights->rows(line)) * m_rowHeight;
}

QRectF LayoutManager::lineRect(qsizetype line)
{
    line = std::clamp<qsizetype>(line, 0, lineCount() - 1);
    return QRectF(0, yForLine(line), wraps() ? m_wrapWidth : contentWidth(), heightOfLine(line));
}

bool LayoutManager::isLaidOut(qsizetype line) const
{
    return m_cache.contains(line);
}

LayoutManager::LineLayout& LayoutManager::layoutLine(qsizetype line)
{
    line = std::clamp<qsizetype>(line, 0, lineCount() - 1);
    const auto found = m_cache.find(line);
    if (found != m_cache.end()) {
        found->second->lastUse = ++m_useClock;
        return *found->second;
    }

    auto entry = std::make_unique<LineLayout>();
    const TextRange content = m_storage->lineContentRange(line);
    QString text = m_storage->substring(content);
    if (m_displayText) {
        QString shown = text;
        m_displayText(line, shown);
        if (shown.size() == text.size())
            text = std::move(shown);
    }

    QTextLayout& layout = entry->layout;
    layout.setText(text);
    layout.setFont(m_font);
    layout.setCacheEnabled(true);
    QTextOption option;
    option.setWrapMode(wraps() ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    option.setTabStopDistance(m_tabWidth * QFontMetricsF(m_font).horizontalAdvance(QLatin1Char(' ')));
    layout.setTextOption(option);
    if (m_preeditOffset >= content.location && m_preeditOffset <= content.end() && !m_preeditText.isEmpty()) {
        entry->preeditColumn = m_preeditOffset - content.location;
        entry->preeditLength = m_preeditText.size();
        layout.setPreeditArea(int(entry->preeditColumn), m_preeditText);
        QList<QTextLayout::FormatRange> formats = m_preeditFormats;
        for (auto& format : formats)
            format.start += int(entry->preeditColumn);
        layout.setFormats(formats);
    }

    layout.beginLayout();
    int rows = 0;
    qreal widest = 0;
    while (true) {
        QTextLine row = layout.createLine();
        if (!row.isValid())
            break;
        row.setLineWidth(wraps() ? m_wrapWidth : unwrappedLineWidth);
        row.setPosition(QPointF(0, rows * m_rowHeight + m_baseline - row.ascent()));
        widest = std::max(widest, row.naturalTextWidth());
        ++rows;
    }
    layout.endLayout();
    rows = std::max(rows, 1);

    m_heights->setRows(line, rows);
    if (!wraps())
        m_widestLaidOut = std::max(m_widestLaidOut, widest);
    entry->lastUse = ++m_useClock;
    auto& stored = *(m_cache[line] = std::move(entry));
    return stored;
}

void LayoutManager::trimCache(qsizetype keepFirst, qsizetype keepLast)
{
    if (m_cache.size() <= cacheLimit)
        return;
    std::vector<std::pair<quint64, qsizetype>> byUse;
    byUse.reserve(m_cache.size());
    for (const auto& [line, entry] : m_cache) {
        if (line < keepFirst || line > keepLast)
            byUse.emplace_back(entry->lastUse, line);
    }
    std::sort(byUse.begin(), byUse.end());
    const std::size_t excess = m_cache.size() - cacheLimit / 2;
    for (std::size_t i = 0; i < byUse.size() && i < excess; ++i)
        m_cache.erase(byUse[i].second);
}

void LayoutManager::ensureLayoutForLines(qsizetype first, qsizetype last)
{
    first = std::clamp<qsizetype>(first, 0, lineCount() - 1);
    last = std::clamp<qsizetype>(last, first, lineCount() - 1);
    for (qsizetype line = first; line <= last; ++line)
        layoutLine(line);
    trimCache(first, last);
}

void LayoutManager::ensureLayoutForRect(const QRectF& rect)
{
    // Laying out changes heights of wrapped lines; repeat until the lines in the
    // rectangle are stable (twice is enough in practice).
    for (int pass = 0; pass < 4; ++pass) {
        const qsizetype first = lineForY(rect.top());
        const qsizetype last = lineForY(rect.bottom());
        bool all = true;
        for (qsizetype line = first; line <= last; ++line)
            all = all && isLaidOut(line);
        if (all)
            break;
        ensureLayoutForLines(first, last);
    }
}

const QTextLayout* LayoutManager::layoutForLine(qsizetype line)
{
    return &layoutLine(line).layout;
}

// ---------------------------------------------------------------- positions

qsizetype LayoutManager::layoutPosition(qsizetype line, qsizetype column) const
{
    const auto found = m_cache.find(line);
    if (found != m_cache.end() && found->second->preeditColumn >= 0 && column >= found->second->preeditColumn)
        return column + found->second->preeditLength;
    return column;
}

qsizetype LayoutManager::textPosition(qsizetype line, qsizetype layoutColumn) const
{
    const auto found = m_cache.find(line);
    if (found == m_cache.end() || found->second->preeditColumn < 0)
        return layoutColumn;
    const qsizetype start = found->second->preeditColumn;
    if (layoutColumn <= start)
        return layoutColumn;
    if (layoutColumn < start + found->second->preeditLength)
        return start;
    return layoutColumn - found->second->preeditLength;
}

qsizetype LayoutManager::characterIndexForPoint(QPointF point)
{
    const qsizetype line = lineForY(point.y());
    QTextLayout& layout = layoutLine(line).layout;
    const qreal localY = point.y() - yForLine(line);
    const int row = std::clamp(int(std::floor(localY / m_rowHeight)), 0, layout.lineCount() - 1);
    const QTextLine textLine = layout.lineAt(row);
    const TextRange content = m_storage->lineContentRange(line);
    if (!textLine.isValid())
        return content.location;
    qsizetype column = textLine.xToCursor(point.x(), QTextLine::CursorBetweenCharacters);
    // A click past the end of a wrapped row stays on that row.
    const qsizetype rowEnd = textLine.textStart() + textLine.textLength();
    if (row + 1 < layout.lineCount() && column >= rowEnd && rowEnd > textLine.textStart())
        column = rowEnd - 1;
    column = textPosition(line, column);
    return std::min(content.location + column, content.end());
}

QRectF LayoutManager::caretRect(qsizetype offset)
{
    offset = std::clamp<qsizetype>(offset, 0, m_storage->length());
    const qsizetype line = m_storage->lineForOffset(offset);
    QTextLayout& layout = layoutLine(line).layout;
    const int position = int(layoutPosition(line, offset - m_storage->lineStart(line)));
    const QTextLine row = layout.lineForTextPosition(position);
    const qreal top = yForLine(line);
    if (!row.isValid())
        return QRectF(0, top, 0, m_rowHeight);
    return QRectF(row.cursorToX(position), top + row.lineNumber() * m_rowHeight, 0, m_rowHeight);
}

QList<QRectF> LayoutManager::rectsForRange(TextRange range)
{
    QList<QRectF> rects;
    const TextRange r = range.clampedTo(m_storage->length());
    const qsizetype firstLine = m_storage->lineForOffset(r.location);
    const qsizetype lastLine = m_storage->lineForOffset(r.end());
    const qreal lineFeedWidth = QFontMetricsF(m_font).horizontalAdvance(QLatin1Char(' '));
    for (qsizetype line = firstLine; line <= lastLine; ++line) {
        const TextRange content = m_storage->lineContentRange(line);
        const qsizetype from = std::max(r.location, content.location) - content.location;
        const qsizetype to = std::min(r.end(), content.end()) - content.location;
        const bool takesLineFeed = r.end() > content.end() && line + 1 < m_storage->lineCount();
        if (from > to || (from == to && !takesLineFeed && !r.isEmpty()))
            continue;
        QTextLayout& layout = layoutLine(line).layout;
        const int start = int(layoutPosition(line, from));
        const int end = int(layoutPosition(line, to));
        const qreal top = yForLine(line);
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine row = layout.lineAt(i);
            const int rowStart = row.textStart();
            const int rowEnd = rowStart + row.textLength();
            const bool lastRow = i + 1 == layout.lineCount();
            if (end < rowStart || start > rowEnd || (start == rowEnd && !lastRow && start != end))
                continue;
            const qreal x1 = row.cursorToX(std::max(start, rowStart));
            qreal x2 = row.cursorToX(std::min(end, rowEnd));
            if (lastRow && takesLineFeed)
                x2 += lineFeedWidth;
            rects.append(QRectF(QPointF(std::min(x1, x2), top + i * m_rowHeight),
                                QPointF(std::max(x1, x2), top + (i + 1) * m_rowHeight)));
        }
    }
    return rects;
}

QRectF LayoutManager::boundingRect(TextRange range)
{
    QRectF bounds;
    for (const QRectF& rect : rectsForRange(range))
        bounds = bounds.isNull() ? rect : bounds.united(rect);
    if (bounds.isNull())
        return caretRect(range.location);
    return bounds;
}

TextRange LayoutManager::characterRangeForRect(const QRectF& rect)
{
    const qsizetype first = lineForY(rect.top());
    const qsizetype last = lineForY(rect.bottom());
    return TextRange::fromBounds(m_storage->lineStart(first), m_storage->lineEnd(last));
}

TextRange LayoutManager::rowRange(qsizetype offset)
{
    offset = std::clamp<qsizetype>(offset, 0, m_storage->length());
    const qsizetype line = m_storage->lineForOffset(offset);
    const TextRange content = m_storage->lineContentRange(line);
    QTextLayout& layout = layoutLine(line).layout;
    const QTextLine row = layout.lineForTextPosition(int(layoutPosition(line, offset - content.location)));
    if (!row.isValid())
        return content;
    qsizetype start = textPosition(line, row.textStart());
    qsizetype end = textPosition(line, row.textStart() + row.textLength());
    // A wrapped row ends before the character it broke at, so the caret stays on it.
    if (row.lineNumber() + 1 < layout.lineCount() && end > start)
        --end;
    return TextRange::fromBounds(content.location + start, content.location + end);
}

qreal LayoutManager::xForOffset(qsizetype offset)
{
    return caretRect(offset).x();
}

qsizetype LayoutManager::offsetInRow(qsizetype offset, int rows, qreal x)
{
    offset = std::clamp<qsizetype>(offset, 0, m_storage->length());
    qsizetype line = m_storage->lineForOffset(offset);
    QTextLayout* layout = &layoutLine(line).layout;
    const QTextLine current = layout->lineForTextPosition(int(layoutPosition(line, offset - m_storage->lineStart(line))));
    qint64 target = qint64(current.isValid() ? current.lineNumber() : 0) + rows;
    while (target < 0) {
        if (line == 0)
            return 0;
        --line;
        layout = &layoutLine(line).layout;
        target += layout->lineCount();
    }
    while (target >= layout->lineCount()) {
        if (line + 1 >= lineCount())
            return m_storage->length();
        target -= layout->lineCount();
        ++line;
        layout = &layoutLine(line).layout;
    }
    const QTextLine row = layout->lineAt(int(target));
    qsizetype column = row.xToCursor(x, QTextLine::CursorBetweenCharacters);
    const qsizetype rowEnd = row.textStart() + row.textLength();
    if (row.lineNumber() + 1 < layout->lineCount() && column >= rowEnd && rowEnd > row.textStart())
        column = rowEnd - 1;
    const TextRange content = m_storage->lineContentRange(line);
    return std::min(content.location + textPosition(line, column), content.end());
}

qsizetype LayoutManager::nextCursorPosition(qsizetype offset)
{
    const qsizetype length = m_storage->length();
    if (offset >= length)
        return length;
    const qsizetype line = m_storage->lineForOffset(offset);
    const TextRange content = m_storage->lineContentRange(line);
    if (offset >= content.end())
        return offset + 1; // over the LF
    const QTextLayout& layout = layoutLine(line).layout;
    const qsizetype next = textPosition(line, layout.nextCursorPosition(int(layoutPosition(line, offset - content.location))));
    return std::clamp(content.location + next, offset + 1, content.end());
}

qsizetype LayoutManager::previousCursorPosition(qsizetype offset)
{
    if (offset <= 0)
        return 0;
    offset = std::min(offset, m_storage->length());
    const qsizetype line = m_storage->lineForOffset(offset);
    const TextRange content = m_storage->lineContentRange(line);
    if (offset == content.location)
        return offset - 1; // over the LF of the line before
    const QTextLayout& layout = layoutLine(line).layout;
    const qsizetype previous = textPosition(line, layout.previousCursorPosition(int(layoutPosition(line, offset - content.location))));
    return std::clamp(content.location + previous, content.location, offset - 1);
}

// ---------------------------------------------------------------- overlays

void LayoutManager::addOverlay(int layer, TextRange range, const OverlayStyle& style)
{
    m_overlays->add(layer, range.clampedTo(m_storage->length()), style);
}

void LayoutManager::removeOverlays(int layer, TextRange range)
{
    m_overlays->remove(layer, range);
}

void LayoutManager::clearOverlays(int layer)
{
    m_overlays->clear(layer);
}

void LayoutManager::clearAllOverlays()
{
    m_overlays->clearAll();
}

std::vector<Overlay> LayoutManager::overlays(int layer) const
{
    const auto* runs = m_overlays->layer(layer);
    return runs ? *runs : std::vector<Overlay>{};
}

std::vector<Overlay> LayoutManager::overlaysInRange(int layer, TextRange range) const
{
    return m_overlays->inRange(layer, range);
}

// ---------------------------------------------------------------- preedit

void LayoutManager::setPreedit(qsizetype offset, const QString& text, const QList<QTextLayout::FormatRange>& formats)
{
    if (m_preeditOffset >= 0)
        invalidateLayout(TextRange{m_preeditOffset, 0});
    m_preeditOffset = text.isEmpty() ? -1 : std::clamp<qsizetype>(offset, 0, m_storage->length());
    m_preeditText = text;
    m_preeditFormats = formats;
    if (m_preeditOffset >= 0)
        invalidateLayout(TextRange{m_preeditOffset, 0});
}

QRectF LayoutManager::preeditCaretRect(qsizetype cursor)
{
    if (m_preeditOffset < 0)
        return caretRect(0);
    const qsizetype line = m_storage->lineForOffset(m_preeditOffset);
    LineLayout& entry = layoutLine(line);
    const int position = int(entry.preeditColumn + std::clamp<qsizetype>(cursor, 0, entry.preeditLength));
    const QTextLine row = entry.layout.lineForTextPosition(position);
    const qreal top = yForLine(line);
    if (!row.isValid())
        return QRectF(0, top, 0, m_rowHeight);
    return QRectF(row.cursorToX(position), top + row.lineNumber() * m_rowHeight, 0, m_rowHeight);
}

void LayoutManager::clearPreedit()
{
    if (m_preeditOffset >= 0 && m_storage)
        invalidateLayout(TextRange{m_preeditOffset, 0});
    m_preeditOffset = -1;
    m_preeditText.clear();
    m_preeditFormats.clear();
}

// ---------------------------------------------------------------- drawing

namespace {

void drawUnderline(QPainter& painter, const QRectF& rowRect, qreal baseline, UnderlineStyle style, const QColor& color)
{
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
        for (qreal x = rowRect.left() + step; x <= rowRect.right() + step; x += step, up = !up)
            path.lineTo(std::min(x, rowRect.right()), up ? y - 1 : y + 1);
        painter.drawPath(path);
        return;
    }
    }
}

// A very long unwrapped line: only the glyphs of its visible part, each run in
// the colour its formats give it (later formats win, as layers do).
void drawVisibleGlyphs(QPainter& painter, const QTextLine& row, qreal top, const QRectF& rect,
                       const QList<QTextLayout::FormatRange>& formats, const QColor& textColor)
{
    const int first = std::max(0, row.xToCursor(rect.left()) - 2);
    const int last = std::min(row.textStart() + row.textLength(), row.xToCursor(rect.right()) + 2);
    if (last <= first)
        return;
    std::vector<QColor> colours(std::size_t(last - first), textColor);
    for (const QTextLayout::FormatRange& format : formats) {
        for (int i = std::max(format.start, first); i < std::min(format.start + format.length, last); ++i)
            colours[std::size_t(i - first)] = format.format.foreground().color();
    }
    for (int start = first; start < last;) {
        int end = start + 1;
        while (end < last && colours[std::size_t(end - first)] == colours[std::size_t(start - first)])
            ++end;
        painter.setPen(colours[std::size_t(start - first)]);
        for (const QGlyphRun& run : row.glyphRuns(start, end - start))
            painter.drawGlyphRun(QPointF(0, top), run);
        start = end;
    }
}

} // namespace

void LayoutManager::draw(QPainter& painter, QPointF origin, const QRectF& rect, const DrawContext& context)
{
    if (m_storage->lineCount() == 0)
        return;
    const qsizetype first = lineForY(rect.top());
    ensureLayoutForRect(rect);
    const qsizetype last = lineForY(rect.bottom());

    painter.save();
    painter.translate(origin);
    for (qsizetype line = first; line <= last; ++line) {
        LineLayout& entry = layoutLine(line);
        const TextRange lineRange = m_storage->lineRange(line);
        const TextRange content = m_storage->lineContentRange(line);
        const qreal top = yForLine(line);

        // Backgrounds: overlays, then the selection.
        std::vector<std::pair<TextRange, OverlayStyle>> foregrounds;
        std::vector<std::pair<TextRange, OverlayStyle>> underlines;
        m_overlays->forEachIn(lineRange, [&](int, const Overlay& overlay) {
            const TextRange part = overlay.range.intersected(lineRange);
            if (overlay.style.background.isValid()) {
                for (const QRectF& r : rectsForRange(part))
                    painter.fillRect(r, overlay.style.background);
            }
            if (overlay.style.foreground.isValid())
                foregrounds.emplace_back(part, overlay.style);
            if (overlay.style.underline != UnderlineStyle::None)
                underlines.emplace_back(part, overlay.style);
        });
        for (const TextRange& selection : context.selections) {
            if (selection.isEmpty() || !selection.intersects(lineRange))
                continue;
            const TextRange part = selection.intersected(lineRange);
            QList<QRectF> rects = rectsForRange(part);
            // A selected line feed fills the rest of its row.
            if (part.end() > content.end() && !rects.isEmpty())
                rects.back().setRight(std::max(rects.back().right(), rect.right()));
            for (const QRectF& r : rects)
                painter.fillRect(r, context.selectionColor);
        }

        // Text, with overlay colours as draw-time formats (no new shaping).
        QList<QTextLayout::FormatRange> formats;
        for (const auto& [part, style] : foregrounds) {
            const qsizetype from = std::max(part.location, content.location) - content.location;
            const qsizetype to = std::min(part.end(), content.end()) - content.location;
            if (to <= from)
                continue;
            QTextLayout::FormatRange format;
            format.start = int(layoutPosition(line, from));
            format.length = int(layoutPosition(line, to)) - format.start;
            format.format.setForeground(style.foreground);
            formats.append(format);
        }
        painter.setPen(context.textColor);
        const QTextLine firstRow = entry.layout.lineAt(0);
        if (!wraps() && entry.preeditColumn < 0 && firstRow.naturalTextWidth() > 4 * rect.width())
            drawVisibleGlyphs(painter, firstRow, top, rect, formats, context.textColor);
        else // the clip, in painter coordinates, keeps a long wrapped line to its visible rows
            entry.layout.draw(&painter, QPointF(0, top), formats, rect);

        for (const auto& [part, style] : underlines) {
            const QColor color = style.underlineColor.isValid() ? style.underlineColor
                                 : style.foreground.isValid()   ? style.foreground
                                                                : context.textColor;
            for (const QRectF& r : rectsForRange(part))
                drawUnderline(painter, r, m_baseline, style.underline, color);
        }
    }
    painter.restore();
    trimCache(first, last);
}

} // namespace Platform
