/*
 * Paints one tab according to its selected flag. paintEvent draws either the separator or the
 * pill, filling the shape from pillFill and stroking the line from pillOutline, both computed from
 * the current size and the same line height.
 */
#include "ChromeTabItemView.h"

#include "TabStripColors.h"

#include <QPainter>

ChromeTabItemView::ChromeTabItemView(QWidget* parent)
    : QWidget(parent)
{
}

void ChromeTabItemView::setSelected(bool selected)
{
    if (m_isSelected == selected)
        return;
    m_isSelected = selected;
    update();
}

QPainterPath ChromeTabItemView::pillOutline(const QSizeF& size, double lineHeight)
{
    const double left = 2;
    const double right = size.width() - 2;
    const double base = size.height() - lineHeight;  // where the pill stands on the line
    QPainterPath path({left, base});
    // Control points 4.05 away from the corner bring each curve close to a quarter circle of
    // radius 9. In a view 168 by 36 with line height 1, this one runs from (2, 35) to (11, 26).
    path.cubicTo(left + 4.05, base, left + 9, base - 4.05, left + 9, base - 9);
    path.lineTo(left + 9, 9);
    path.cubicTo(left + 9, 4.05, left + 13.05, 0, left + 18, 0);
    path.lineTo(right - 18, 0);
    path.cubicTo(right - 13.05, 0, right - 9, 4.05, right - 9, 9);
    path.lineTo(right - 9, base - 9);
    path.cubicTo(right - 9, base - 4.05, right - 4.05, base, right, base);
    return path;
}

QPainterPath ChromeTabItemView::pillFill(const QSizeF& size, double lineHeight)
{
    QPainterPath path = pillOutline(size, lineHeight);
    // Carries the shape down through the line's height, so the fill covers the strip line under
    // the pill.
    path.lineTo(size.width() - 2, size.height());
    path.lineTo(2, size.height());
    path.closeSubpath();
    return path;
}

void ChromeTabItemView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool dark = TabStripColors::isDark(this);
    if (!m_isSelected) {
        painter.fillRect(QRectF(0, 9, 1, std::max(height() - 18, 0)), TabStripColors::separatorColor(dark));
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    const double lineHeight = dark ? 4 : 1;
    painter.fillPath(pillFill(size(), lineHeight), TabStripColors::pillColor(dark));
    painter.strokePath(pillOutline(size(), lineHeight), QPen(TabStripColors::activeBorderColor(dark), 1));
}
