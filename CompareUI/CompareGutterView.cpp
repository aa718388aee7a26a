#include "CompareGutterView.h"

#include "CompareChromeFont.h"
#include "CompareGutterViewDelegate.h"
#include "CompareKindColors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

CompareGutterView::CompareGutterView(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
}

void CompareGutterView::setTheme(const CompareTheme& theme)
{
    m_theme = theme;
    redraw();
}

void CompareGutterView::setDiff(DiffResult diff)
{
    m_diff = std::move(diff);
    rebuildButtons();
    redraw();
}

void CompareGutterView::setCurrentHunk(std::optional<qsizetype> hunk)
{
    m_currentHunk = hunk;
    redraw();
}

void CompareGutterView::setRowHeight(qreal height)
{
    m_rowHeight = height;
    rebuildButtons();
    redraw();
}

void CompareGutterView::setScrollOffset(qreal offset)
{
    m_scrollOffset = offset;
    rebuildButtons();
    redraw();
}

QRectF CompareGutterView::bandRect(const DiffHunk& hunk) const
{
    const qreal top = qreal(hunk.rowRange.lowerBound) * m_rowHeight + m_topInset - m_scrollOffset;
    return QRectF(1, top, width() - 2, qreal(hunk.rowRange.count()) * m_rowHeight);
}

QColor CompareGutterView::borderColor(const DiffHunk& hunk, bool current) const
{
    return current ? m_theme.accent : hunkMarkColor(m_theme, hunk.kind);
}

void CompareGutterView::rebuildButtons()
{
    m_arrows.clear();
    const qreal leftX = width() > 0 ? width() - 24 : 40;
    for (const DiffHunk& hunk : m_diff.hunks) {
        const qreal top = bandRect(hunk).top();
        const qreal first = top + std::floor((m_rowHeight - arrowSide) * 0.5);
        const qreal second = hunk.rowRange.count() >= 2 ? first + (m_rowHeight + 2) : first;
        const QColor color = borderColor(hunk, m_currentHunk == hunk.index);
        // The arrow that brings the hunk's content across sits on its first row.
        const bool insert = hunk.kind == DiffKind::insert;
        m_arrows.push_back({QRectF(2, insert ? second : first, arrowSide, arrowSide), hunk.index, DiffSide::right,
                            color, hunk.leftLines.isEmpty()});
        m_arrows.push_back({QRectF(leftX, insert ? first : second, arrowSide, arrowSide), hunk.index,
                            DiffSide::left, color, hunk.rightLines.isEmpty()});
    }
}

void CompareGutterView::redraw()
{
    ++m_repaintRequests;
    update();
}

void CompareGutterView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    draw(painter, event->rect());
}

void CompareGutterView::draw(QPainter& painter, const QRectF& dirty) const
{
    const qreal w = width();
    const qreal h = height();
    painter.fillRect(rect(), m_theme.gutterBackground);
    painter.fillRect(QRectF(0, 0, 1, h), m_theme.separator);
    painter.fillRect(QRectF(w - 1, 0, 1, h), m_theme.separator);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const DiffHunk& hunk : m_diff.hunks) {
        const QRectF band = bandRect(hunk);
        if (!band.intersects(dirty))
            continue;
        const bool hovered = m_hoveredHunk == hunk.index;
        const bool current = m_currentHunk == hunk.index;
        painter.fillRect(band, withAlpha(lineNumberColor(m_theme, hunk.kind), hovered ? 1.0 : 0.85));
        QPainterPath outline;
        outline.addRoundedRect(QRectF(0.5, band.top() + 0.5, w - 1, std::max(band.height() - 1, 1.0)), 2, 2);
        painter.strokePath(outline, QPen(borderColor(hunk, current), current ? 2 : 1));
        if (current)
            painter.fillRect(QRectF(1, band.top(), 2, band.height()), m_theme.accent);
    }
    painter.setFont(compareSystemFont(14, QFont::DemiBold));
    for (const Arrow& arrow : m_arrows) {
        if (arrow.rect.intersects(dirty))
            drawArrow(painter, arrow);
    }
    painter.restore();
}

void CompareGutterView::drawArrow(QPainter& painter, const Arrow& arrow) const
{
    const bool hovered = m_hoveredArrow == HoveredArrow{arrow.hunkIndex, arrow.destination};
    const qreal alpha = arrow.destructive ? 0.78 : 1.0;
    QPainterPath shape;
    shape.addRoundedRect(arrow.rect, 5, 5);
    painter.fillPath(shape, withAlpha(hovered ? m_theme.arrowHoverBackground : m_theme.arrowBackground, alpha));
    QPen pen(withAlpha(arrow.color, alpha), arrow.destructive ? 1.0 : 1.4);
    if (arrow.destructive) {
        // Dash pattern in pen widths: 3 drawn, 2 gap.
        pen.setDashPattern({3, 2});
        pen.setDashOffset(0);
    }
    painter.strokePath(shape, pen);
    painter.setPen(withAlpha(m_theme.arrowTint, alpha));
    const QString glyph = arrow.destination == DiffSide::right ? QStringLiteral("→") : QStringLiteral("←");
    painter.drawText(arrow.rect, Qt::AlignCenter, glyph);
}

void CompareGutterView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    rebuildButtons();
}

const CompareGutterView::Arrow* CompareGutterView::arrowAt(QPointF point) const
{
    for (const Arrow& arrow : m_arrows) {
        if (arrow.rect.contains(point))
            return &arrow;
    }
    return nullptr;
}

std::optional<qsizetype> CompareGutterView::hunkAt(qreal y) const
{
    for (const DiffHunk& hunk : m_diff.hunks) {
        const QRectF band = bandRect(hunk);
        if (band.top() <= y && y < band.bottom())
            return hunk.index;
    }
    return std::nullopt;
}

void CompareGutterView::updateHover(QPointF point)
{
    const std::optional<qsizetype> hunk = hunkAt(point.y());
    std::optional<HoveredArrow> arrow;
    if (const Arrow* found = arrowAt(point))
        arrow = HoveredArrow{found->hunkIndex, found->destination};
    if (hunk == m_hoveredHunk && arrow == m_hoveredArrow)
        return;
    m_hoveredHunk = hunk;
    m_hoveredArrow = arrow;
    redraw();
}

void CompareGutterView::mouseMoveEvent(QMouseEvent* event)
{
    updateHover(event->position());
}

void CompareGutterView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (!m_hoveredHunk && !m_hoveredArrow)
        return;
    m_hoveredHunk.reset();
    m_hoveredArrow.reset();
    redraw();
}

void CompareGutterView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPointF point = event->position();
    if (const Arrow* arrow = arrowAt(point)) {
        if (m_delegate)
            m_delegate->compareGutterCopyHunk(this, arrow->hunkIndex, arrow->destination);
        return;
    }
    if (const std::optional<qsizetype> hunk = hunkAt(point.y()); hunk && m_delegate)
        m_delegate->compareGutterSelectHunk(this, *hunk);
}

std::vector<DiffSide> CompareGutterView::arrowDirectionsForTesting() const
{
    std::vector<DiffSide> directions;
    for (const Arrow& arrow : m_arrows)
        directions.push_back(arrow.destination);
    return directions;
}

std::optional<DiffSide> CompareGutterView::hoveredArrowForTesting() const
{
    if (!m_hoveredArrow)
        return std::nullopt;
    return m_hoveredArrow->destination;
}

std::optional<QRectF> CompareGutterView::arrowRectForTesting(qsizetype hunk, DiffSide destination) const
{
    for (const Arrow& arrow : m_arrows) {
        if (arrow.hunkIndex == hunk && arrow.destination == destination)
            return arrow.rect;
    }
    return std::nullopt;
}
