#include "WindowStateKeeper.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

WindowStateKeeper* WindowStateKeeper::install(QWidget& window)
{
    return new WindowStateKeeper(window);
}

WindowStateKeeper::WindowStateKeeper(QWidget& window)
    : QObject(&window)
    , m_window(window)
    , m_kept(window.windowState())
{
    window.installEventFilter(this);
}

Qt::WindowStates WindowStateKeeper::statesToRestore(Qt::WindowStates kept)
{
    return kept & (Qt::WindowMaximized | Qt::WindowFullScreen);
}

bool WindowStateKeeper::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_window)
        return false;
    switch (event->type()) {
    case QEvent::WindowStateChange:
        // Between the old native window's end and the new one's start the
        // widget reports nothing worth keeping.
        if (m_window.internalWinId())
            m_kept = m_window.windowState();
        break;
    case QEvent::WinIdChange:
        restore();
        break;
    default:
        break;
    }
    return false;
}

void WindowStateKeeper::restore()
{
    QWindow* handle = m_window.windowHandle();
    if (!m_window.internalWinId() || !handle)
        return;
    const Qt::WindowStates missing = statesToRestore(m_kept) & ~handle->windowStates();
    if (!missing)
        return;
    // Asked before the new native window is mapped, the window manager takes it
    // maximised from the start; at the size it is mapped with, which the window
    // manager gives back on Restore.
    const QRect normal = m_window.normalGeometry();
    if (normal.isValid())
        handle->setGeometry(normal);
    handle->setWindowStates(handle->windowStates() | missing);
}
