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

// Named notifications delivered on the main thread. Posting from another thread
// queues the delivery onto the main thread.
class NotificationCenter {
public:
    using Token = quint64;
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // An observer with a context object is removed when that object is destroyed.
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
    };
    std::mutex m_mutex;
    std::vector<Observer> m_observers;
    Token m_next = 1;
};

} // namespace Platform
