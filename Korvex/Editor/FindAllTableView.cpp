#include "FindAllTableView.h"

#include <QKeyEvent>

void FindAllTableView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (onActivate)
            onActivate();
        event->accept();
        return;
    case Qt::Key_Escape:
        if (onEscape)
            onEscape();
        event->accept();
        return;
    default:
        QTableView::keyPressEvent(event);
    }
}
