/*
 * Maps a key event to one of two closures and tells the caller whether the key was consumed.
 */
#include "ListActivationKeys.h"

#include <QKeyEvent>

bool Platform::handleListActivationKey(QKeyEvent* event, const std::function<void()>& activate,
                                       const std::function<void()>& escape)
{
    const std::function<void()>* action = nullptr;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: action = &activate; break;
    case Qt::Key_Escape: action = &escape; break;
    // Returns before accept(), so the caller can still pass the event on.
    default: return false;
    }
    if (*action)
        (*action)();
    event->accept();
    return true;
}
