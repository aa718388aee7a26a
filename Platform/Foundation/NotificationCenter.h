#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <mutex>
#include <vector>

namespace Platform {

struct Notification {
    QString name;
    const void* sender = nullptr;
    QVariantMap userInfo;
};

// Named notifications delivered on the main thread. Posting on the main thread
// delivers at once, before post() returns; posting from another thread queues the
// delivery onto the main thread. Observers run in the order they were added. An
// observer removed during a delivery is not called after that; one added during a
// delivery first hears the next notification. Observers may be added and removed
// from any thread.
class NotificationCenter {
public:
    using Token = quint64;
    using Handler = std::function<void(const Notification&)>;

    // Lives until the process ends.
    static NotificationCenter& defaultCenter();

    NotificationCenter() = default;
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // An observer with a context object is removed when that object is destroyed.
    // An empty name observes every notification.
    Token addObserver(const QString& name, const QObject* context, Handler handler);
    void removeObserver(Token token);

    void post(const QString& name, const void* sender = nullptr, const QVariantMap& userInfo = {});

private:
    void deliver(const Notification& notification);

    struct Observer {
        Token token;
        QString name;
        QPointer<const QObject> context;
        bool hasContext;
        Handler handler;
        QMetaObject::Connection contextConnection;
    };
    std::mutex m_mutex;
    std::vector<Observer> m_observers;
    Token m_next = 1;
};

} // namespace Platform
