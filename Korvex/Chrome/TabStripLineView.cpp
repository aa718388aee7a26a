#include "TabStripLineView.h"

#include "TabStripColors.h"

#include <QPainter>

TabStripLineView::TabStripLineView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QList<QRectF> TabStripLineView::segments(double width, double height, const std::optional<QRectF>& gap)
{
    if (!gap || gap->width() <= 0)
        return {QRectF(0, 0, width, height)};
    const double gapRight = std::min(gap->right(), width);
    return {QRectF(0, 0, std::max(gap->left(), 0.0), height), QRectF(gapRight, 0, width - gapRight, height)};
}

void TabStripLineView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor color = TabStripColors::stripLineColor(TabStripColors::isDark(this));
    const std::optional<QRectF> gap = activeTabFrame ? activeTabFrame() : std::nullopt;
    for (const QRectF& part : segments(width(), height(), gap)) {
        if (part.width() > 0)
            painter.fillRect(part, color);
    }
}
