#include "CompareGutterHeaderView.h"

#include <QPainter>

CompareGutterHeaderView::CompareGutterHeaderView(QWidget* parent) : QWidget(parent) {}

void CompareGutterHeaderView::setTheme(const CompareTheme& theme)
{
    m_theme = theme;
    update();
}

void CompareGutterHeaderView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const qreal w = width();
    const qreal h = height();
    painter.fillRect(rect(), m_theme.gutterBackground);
    painter.fillRect(QRectF(0, h - 1, w, 1), m_theme.separator);
    painter.fillRect(QRectF(0, 0, 1, h), m_theme.separator);
    painter.fillRect(QRectF(w - 1, 0, 1, h), m_theme.separator);
}
