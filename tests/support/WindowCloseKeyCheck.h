#pragma once

#include <tests/support/EventWait.h>

#include <QTest>
#include <QWidget>

// Shows `window`, makes it the active window, gives `focus` (a widget inside it)
// the keyboard and presses `keys` there, as a user would; true when the window
// is closed afterwards. Reopens nothing: a window closed for good stays closed.
inline bool pressingClosesWindow(QWidget* window, QWidget* focus, QKeyCombination keys)
{
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window, eventWaitLimitMs))
        return false;
    focus->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(focus, keys.key(), keys.keyboardModifiers());
    return !window->isVisible();
}
