/*
 * Keeps a mutex-guarded list of observers and hands each posted notification to those whose name
 * matches. A post either delivers at once or is queued to the main thread, and both ways end in
 * the same delivery step. That step copies the matching handlers under the lock, then calls them
 * one by one without it.
 */
#include "NotificationCenter.h"

#include "Dispatch.h"

#include <QCoreApplication>

#include <algorithm>

namespace Platform {

NotificationCenter& NotificationCenter::defaultCenter()
{
    // Never destroyed: deliveries queued from other threads may still arrive
    // while static objects are torn down.
    static auto* center = new NotificationCenter;
    return *center;
}

NotificationCenter::~NotificationCenter()
{
    std::lock_guard lock(m_mutex);
    // The connected lambdas hold a bare pointer to this center, so a context that outlives it must
    // not call back.
    for (const Observer& observer : m_observers)
        QObject::disconnect(observer.contextConnection);
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, const QObject* context,
                                                          Handler handler)
{
    std::lock_guard lock(m_mutex);
    const Token token = m_next++;
    Observer observer{token, name, context, context != nullptr, std::move(handler), {}};
    if (context) {
        // Without a receiver object the lambda runs directly in the thread that destroys the
        // context.
        observer.contextConnection = QObject::connect(context, &QObject::destroyed,
                                                      [this, token] { removeObserver(token); });
    }
    m_observers.push_back(std::move(observer));
    return token;
}

void NotificationCenter::removeObserver(Token token)
{
    Handler released;  // destroyed outside the lock: its captures may post or remove
    {
        std::lock_guard lock(m_mutex);
        const auto it = std::find_if(m_observers.begin(), m_observers.end(),
                                     [token](const Observer& o) { return o.token == token; });
        if (it == m_observers.end())
            return;
        QObject::disconnect(it->contextConnection);
        released = std::move(it->handler);
        m_observers.erase(it);
    }
}

void NotificationCenter::post(const QString& name, const void* sender, const QVariantMap& userInfo)
{
    Notification notification{name, sender, userInfo};
    // Without an application object the main queue would drop the block, so delivery happens on
    // the calling thread.
    if (Dispatch::isMainThread() || !QCoreApplication::instance()) {
        deliver(notification);
        return;
    }
    Dispatch::mainAsync([this, notification = std::move(notification)] { deliver(notification); });
}

void NotificationCenter::deliver(const Notification& notification)
{
    // Handlers run without the lock, so they may add, remove and post freely.
    std::vector<std::pair<Token, Handler>> recipients;
    {
        std::lock_guard lock(m_mutex);
        for (const Observer& observer : m_observers) {
            if (!observer.name.isEmpty() && observer.name != notification.name)
                continue;
            // A null pointer alone is ambiguous: it also describes an observer added without a
            // context, which must still be called.
            if (observer.hasContext && observer.context.isNull())
                continue;
            recipients.emplace_back(observer.token, observer.handler);
        }
    }
    for (const auto& [token, handler] : recipients) {
        {
            // The copied list can be out of date, since an earlier handler may have removed this
            // observer or destroyed its context.
            std::lock_guard lock(m_mutex);
            const bool stillObserving = std::any_of(m_observers.begin(), m_observers.end(), [&](const Observer& o) {
                return o.token == token && (!o.hasContext || !o.context.isNull());
            });
            if (!stillObserving)
                continue;
        }
        handler(notification);
    }
}

} // namespace Platform
