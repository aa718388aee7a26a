/*
 * Paints a rounded fill and outline under the label, then leaves the text to QLabel.
 */
#include "CompareChipLabel.h"

#include <QPainter>
#include <QPainterPath>

CompareChipLabel::CompareChipLabel(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignCenter);
}

void CompareChipLabel::setColors(const QColor& fill, const QColor& border)
{
    m_fill = fill;
    m_border = border;
    update();
}

void CompareChipLabel::paintEvent(QPaintEvent* event)
{
    {
        // The inner block ends this painter before QLabel::paintEvent() opens its own, as a widget
        // takes one painter at a time.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
        painter.fillPath(path, m_fill);
        painter.setPen(QPen(m_border, 1));
        painter.drawPath(path);
    }
    QLabel::paintEvent(event);
}
