#include "DecorationLabel.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

// A fitted text field keeps a little room around its text.
constexpr qreal fieldPadding = 4;

} // namespace

QSizeF DecorationLabel::fittedSize(const QString& text, const QFont& font)
{
    const QFontMetricsF metrics(font);
    return {std::ceil(metrics.horizontalAdvance(text)) + fieldPadding, std::ceil(metrics.height())};
}

void DecorationLabel::draw(QPainter& painter) const
{
    if (hidden)
        return;
    if (backgroundColor.isValid())
        painter.fillRect(frame, backgroundColor);
    painter.setFont(font);
    painter.setPen(textColor);
    painter.drawText(frame.adjusted(fieldPadding / 2, 0, -fieldPadding / 2, 0), int(alignment), text);
}
