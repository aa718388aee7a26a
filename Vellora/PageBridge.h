#pragma once

#include <QJsonValue>
#include <QObject>

#include <functional>

namespace Vellora {

// The object the page reaches over the web channel. The page's
// window.webkit.messageHandlers.<name>.postMessage(body) calls post(name, body);
// the render script calls rendered(document) when math and diagrams are done,
// with the number the host gave that document.
class PageBridge : public QObject {
    Q_OBJECT
public:
    using MessageHandler = std::function<void(const QString& name, const QString& body)>;

    explicit PageBridge(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    MessageHandler onMessage;         // only string bodies reach it
    std::function<void(qint64 document)> onRendered;

    Q_INVOKABLE void post(const QString& name, const QJsonValue& body)
    {
        if (body.isString() && onMessage)
            onMessage(name, body.toString());
    }
    Q_INVOKABLE void rendered(double document)
    {
        if (onRendered)
            onRendered(static_cast<qint64>(document));
    }
};

} // namespace Vellora
