/*
 * Measures, places and paints one label, with the padding split evenly between its left and right
 * sides.
 */
#include "DecorationLabel.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

QSizeF DecorationLabel::fittedSize(const QString& text, const QFont& font)
{
    const QFontMetricsF metrics(font);
    // Rounding up keeps the last fraction from being clipped: a text 20.3 wide gets a frame of 25,
    // which leaves 21 for the text.
    return {std::ceil(metrics.horizontalAdvance(text)) + textPadding, std::ceil(metrics.height())};
}

QRectF DecorationLabel::textRect() const
{
    return frame.adjusted(textPadding / 2, 0, -textPadding / 2, 0);
}

void DecorationLabel::draw(QPainter& painter) const
{
    if (hidden)
        return;
    if (backgroundColor.isValid())
        painter.fillRect(frame, backgroundColor);
    painter.setFont(font);
    painter.setPen(textColor);
    painter.drawText(textRect(), int(alignment), text);
}
