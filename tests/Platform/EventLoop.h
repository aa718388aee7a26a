#pragma once

#include <tests/support/EventWait.h>
#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

// Queued deliveries need the event loop: pumps it until the condition holds or the
// deadline passes; answers the condition.
inline bool pumpUntil(const std::function<bool()>& condition, int timeoutMs = eventWaitLimitMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // deleteLater() is otherwise held back while nested in a test body.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

inline void pumpFor(int ms)
{
    pumpUntil([] { return false; }, ms);
}
