#include "SidebarResizeHandle.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include <cmath>

SidebarResizeHandle::SidebarResizeHandle(QWidget* parent)
    : QWidget(parent)
{
    setCursor(Qt::SizeHorCursor);
    setAttribute(Qt::WA_Hover);
}

void SidebarResizeHandle::enterEvent(QEnterEvent*)
{
    isHovering = true;
    update();
}

void SidebarResizeHandle::leaveEvent(QEvent*)
{
    isHovering = false;
    update();
}

void SidebarResizeHandle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_lastX = event->scenePosition().x();
}

void SidebarResizeHandle::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_lastX || !(event->buttons() & Qt::LeftButton))
        return;
    // Window coordinates: the handle itself moves under the pointer while dragging.
    const double x = event->scenePosition().x();
    if (x == *m_lastX)
        return;
    const double delta = x - *m_lastX;
    m_lastX = x;
    if (onDrag)
        onDrag(delta);
}

void SidebarResizeHandle::mouseReleaseEvent(QMouseEvent*)
{
    m_lastX.reset();
}

void SidebarResizeHandle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette palette = QApplication::palette();
    if (isHovering) {
        QColor band = palette.color(QPalette::Highlight);
        band.setAlphaF(0.18f);
        painter.fillRect(rect(), band);
    }
    painter.fillRect(QRectF(std::floor(width() / 2.0), 0, 1, height()), palette.color(QPalette::Mid));
}
