/*
 * Tracks the pointer through enter and leave events and repaints on both, so that paintEvent() can
 * lay the highlight before the symbol is drawn over it.
 */
#include "CompareChromeButton.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

CompareChromeButton::CompareChromeButton(const QString& symbol, QWidget* parent)
    : CompareSymbolButton(symbol, parent)
{
    // Until setHoverBackground() is called, the highlight is the text colour at 7% opacity, read
    // once here.
    m_hoverBackground = palette().color(QPalette::WindowText);
    m_hoverBackground.setAlphaF(0.07f);
}

void CompareChromeButton::setHoverBackground(const QColor& color)
{
    m_hoverBackground = color;
    update();
}

void CompareChromeButton::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    CompareSymbolButton::enterEvent(event);
}

void CompareChromeButton::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    CompareSymbolButton::leaveEvent(event);
}

void CompareChromeButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Checked while painting, so a button disabled under the pointer loses its highlight.
    if (m_hovering && isEnabled()) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
        painter.fillPath(path, m_hoverBackground);
    }
    paintSymbol(painter);
}
