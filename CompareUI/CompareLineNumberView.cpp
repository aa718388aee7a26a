#include "CompareLineNumberView.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

CompareLineNumberView::CompareLineNumberView(QWidget* parent)
    : QWidget(parent)
{
    setFixedWidth(columnWidth);
}

void CompareLineNumberView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    draw(painter, event->rect());
}

void CompareLineNumberView::draw(QPainter& painter, const QRectF& dirty) const
{
    const qreal width = this->width();
    painter.fillRect(QRectF(0, 0, width, height()), theme.lineNumberBackground);
    painter.fillRect(QRectF(width - 1, 0, 1, height()), theme.separator);

    for (const HunkBar& bar : hunkBars) {
        const qreal top = topInset + rowHeight * qreal(bar.rows.lowerBound) - scrollOffset;
        const qreal bottom = topInset + rowHeight * qreal(bar.rows.upperBound) - scrollOffset;
        if (dirty.top() > bottom || dirty.bottom() < top)
            continue;
        const qreal w = bar.current ? 4 : 3;
        const qreal x = barAtLeft ? 0 : width - w;
        painter.fillRect(QRectF(x, top, w, std::max<qreal>(bottom - top, 1)), bar.color);
    }

    if (numbers.empty() || rowHeight <= 0)
        return;
    const auto first = qsizetype(std::floor((dirty.top() + scrollOffset - topInset) / rowHeight));
    const auto last = qsizetype(std::ceil((dirty.bottom() + scrollOffset - topInset) / rowHeight));
    const qsizetype from = std::max<qsizetype>(first, 0);
    const qsizetype to = std::min<qsizetype>(qsizetype(numbers.size()) - 1, last);
    if (from > to)
        return;
    painter.setFont(theme.lineNumberFont);
    painter.setPen(theme.lineNumberText);
    const QFontMetricsF metrics(theme.lineNumberFont);
    for (qsizetype i = from; i <= to; ++i) {
        const qreal y = rowHeight * qreal(i) + topInset - scrollOffset;
        if (i < qsizetype(backgrounds.size()) && backgrounds[std::size_t(i)].isValid())
            painter.fillRect(QRectF(0, y, width - 1, rowHeight), backgrounds[std::size_t(i)]);
        if (const auto number = numbers[std::size_t(i)]) {
            const QString text = QString::number(*number);
            const qreal textWidth = metrics.horizontalAdvance(text);
            const qreal textTop = y + std::floor((rowHeight - metrics.height()) / 2);
            painter.drawText(QPointF(width - 8 - textWidth, textTop + metrics.ascent()), text);
        }
    }
}
