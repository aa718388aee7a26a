#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QLocalServer;
class QLocalSocket;

namespace Platform {

// One running program per user: a second launch hands its arguments to the first
// over a per-user local socket and exits. The server name is derived from the user
// id and $XDG_RUNTIME_DIR so two users never meet.
//
// Message: a 4-byte big-endian length, then that many bytes of compact UTF-8 JSON, an
// array of strings, at most maximumMessageBytes; the receiver answers the single byte
// '1' once it took the message. Anything else (too long, not an array of strings,
// bytes after the message, silence for 5 s) is dropped and the connection closed.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 maximumMessageBytes = 1 << 20;

    explicit SingleInstance(QString serverName = defaultServerName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // "$XDG_RUNTIME_DIR/korvex-<uid>" when that folder exists, else "korvex-<uid>"
    // (a socket in the temporary folder).
    static QString defaultServerName();
    QString serverName() const { return m_serverName; }

    // Whether a launch with these arguments (program name excluded) hands over to a
    // running instance. The built-in runners ("--self-test", "--ui-audit",
    // "--memory-audit") always run in their own process; everything else forwards:
    // files, folders, korvex:// URLs, "--compare <left> <right>", and a bare launch
    // (the running instance then comes to the front). Unknown switches are ignored.
    static bool shouldForward(const QStringList& arguments);
    // Whether an argument is a link rather than a path: "korvex:" anything, or any
    // "scheme://" URL. Links travel as written; paths are made absolute.
    static bool isLinkArgument(const QString& argument);

    // Sends the arguments to a running instance; true when one took them, also when
    // the whole message reached a running instance that is too busy to answer in
    // time (it reads the message once it serves its socket again). Relative paths
    // are made absolute against the current folder first, since the receiver runs
    // elsewhere. Answers false at once when nobody listens, false when the message
    // could not be delivered whole, and false for a message over the size limit.
    // Blocks up to timeoutMs: call it before the event loop runs (or off the thread
    // that serves the socket).
    bool forwardToRunningInstance(const QStringList& arguments, int timeoutMs = 1500);
    // Starts listening; false when another instance already listens. A socket file
    // left behind by a crashed run (nobody answers on it) is removed first.
    bool listen();

    // Arguments received from a later launch (delivered on the main thread).
    std::function<void(const QStringList&)> onArguments;

private:
    void accept(QLocalSocket* socket);

    QString m_serverName;
    QLocalServer* m_server = nullptr;
};

} // namespace Platform
