#include "FindAllTableView.h"

#include <Platform/UI/ListActivationKeys.h>

void FindAllTableView::keyPressEvent(QKeyEvent* event)
{
    if (!Platform::handleListActivationKey(event, onActivate, onEscape))
        QTableView::keyPressEvent(event);
}
