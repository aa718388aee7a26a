#include "SplitDividerView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

SplitDividerView::SplitDividerView(QWidget* parent)
    : QWidget(parent)
{
    setCursor(Qt::SplitHCursor);
}

void SplitDividerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Mid));
}

void SplitDividerView::mousePressEvent(QMouseEvent* event)
{
    m_lastX = event->globalPosition().x();
    event->accept();
}

void SplitDividerView::mouseMoveEvent(QMouseEvent* event)
{
    const double x = event->globalPosition().x();
    const double delta = x - m_lastX;
    m_lastX = x;
    if (onDrag && (event->buttons() & Qt::LeftButton))
        onDrag(delta);
}
