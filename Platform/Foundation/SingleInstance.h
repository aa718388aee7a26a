#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QLocalServer;

namespace Platform {

// One running program per user: a second launch hands its arguments to the first
// over a per-user local socket and exits. The server name is derived from the user
// id and $XDG_RUNTIME_DIR so two users never meet.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString serverName = defaultServerName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString defaultServerName();

    // Sends the arguments to a running instance; true when one took them.
    bool forwardToRunningInstance(const QStringList& arguments, int timeoutMs = 1500);
    // Starts listening; false when another instance already listens.
    bool listen();

    // Arguments received from a later launch (delivered on the main thread).
    std::function<void(const QStringList&)> onArguments;

private:
    QString m_serverName;
    QLocalServer* m_server = nullptr;
};

} // namespace Platform
