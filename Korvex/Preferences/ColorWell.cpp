#include "ColorWell.h"

#include <Platform/UI/DialogPresentation.h>

#include <QColorDialog>
#include <QPainter>
#include <QStyleOptionButton>

ColorWell::ColorWell(QWidget* parent)
    : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, &ColorWell::chooseColor);
}

void ColorWell::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void ColorWell::chooseColor()
{
    QColorDialog dialog(m_color, window());
    Platform::keepInFront(&dialog);
    const QColor chosen = dialog.exec() == QDialog::Accepted ? dialog.selectedColor() : QColor();
    if (!chosen.isValid() || chosen == m_color)
        return;
    setColor(chosen);
    Q_EMIT colorChanged();
}

void ColorWell::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    QPainter painter(this);
    const QRect swatch = rect().adjusted(6, 5, -6, -5);
    painter.fillRect(swatch, m_color);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
}
