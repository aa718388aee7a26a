/*
 * Draws a square button from a named icon, its tint and its pressed state. The setters ask for a
 * repaint only on a real change, and paintEvent fetches the image anew each time.
 */
#include "StripIconButton.h"

#include "TablerIcon.h"

#include <QPainter>

StripIconButton::StripIconButton(const QString& iconName, int side, int iconSize, QWidget* parent)
    : QAbstractButton(parent)
    , m_iconName(iconName)
    , m_side(side)
    , m_iconSize(iconSize)
{
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(side, side);
    setCursor(Qt::ArrowCursor);
}

void StripIconButton::setIconName(const QString& iconName)
{
    if (m_iconName == iconName)
        return;
    m_iconName = iconName;
    update();
}

void StripIconButton::setTint(const QColor& tint)
{
    if (m_tint == tint)
        return;
    m_tint = tint;
    update();
}

QSize StripIconButton::sizeHint() const { return {m_side, m_side}; }

void StripIconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // An unset tint is resolved at paint time, so it follows the palette.
    const QColor tint = m_tint.isValid() ? m_tint : palette().color(QPalette::WindowText);
    QColor drawn = tint;
    // A pressed button is drawn at 60 percent of the tint's own alpha, so 0.5 becomes 0.3.
    if (isDown())
        drawn.setAlphaF(tint.alphaF() * 0.6f);
    const QPixmap pixmap = TablerIcon::image(m_iconName, m_iconSize, drawn, devicePixelRatioF());
    const QPointF origin((width() - m_iconSize) / 2.0, (height() - m_iconSize) / 2.0);
    painter.drawPixmap(origin, pixmap);
}
