/*
 * Fills just the area that needs repainting with fillColor, which starts as the palette's window
 * colour.
 */
#include "ChromeBackgroundView.h"

#include <QPaintEvent>
#include <QPainter>

ChromeBackgroundView::ChromeBackgroundView(QWidget* parent)
    : QWidget(parent)
    , fillColor(palette().color(QPalette::Window))
{
    // Qt then does not erase the area first, so paintEvent() must cover all of it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ChromeBackgroundView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.fillRect(event->rect(), fillColor);
}
