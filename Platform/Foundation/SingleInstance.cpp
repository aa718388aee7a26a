#include "SingleInstance.h"

#include "Dispatch.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QtEndian>

#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

constexpr int kHeaderBytes = 4;
constexpr int kReceiveTimeoutMs = 5000;

// Where QLocalServer puts a socket of this name.
QString socketPath(const QString& serverName)
{
    if (serverName.contains(QLatin1Char('/')))
        return serverName;
    return QDir::tempPath() + QLatin1Char('/') + serverName;
}

// A socket file that another user made (possible in the shared temporary folder)
// is never talked to: it would receive our file names.
bool socketFileIsOurs(const QString& serverName)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(socketPath(serverName)).constData(), &st) != 0)
        return true;  // nothing there yet
    return st.st_uid == ::getuid() && S_ISSOCK(st.st_mode);
}

QStringList withAbsolutePaths(const QStringList& arguments)
{
    QStringList result;
    result.reserve(arguments.size());
    const QDir current = QDir::current();
    for (const QString& argument : arguments) {
        if (argument.isEmpty() || argument.startsWith(QLatin1Char('-')) || SingleInstance::isLinkArgument(argument))
            result.append(argument);
        else
            result.append(QDir::cleanPath(current.absoluteFilePath(argument)));
    }
    return result;
}

std::optional<QStringList> decodeMessage(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QStringList arguments;
    for (const QJsonValue& value : document.array()) {
        if (!value.isString())
            return std::nullopt;
        arguments.append(value.toString());
    }
    return arguments;
}

} // namespace

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), m_serverName(std::move(serverName))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultServerName()
{
    const QString name = QStringLiteral("korvex-") + QString::number(::getuid());
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return QDir::cleanPath(runtime) + QLatin1Char('/') + name;
    return name;
}

bool SingleInstance::shouldForward(const QStringList& arguments)
{
    static const QStringList runners{QStringLiteral("--self-test"), QStringLiteral("--ui-audit"),
                                     QStringLiteral("--memory-audit")};
    for (const QString& argument : arguments) {
        if (runners.contains(argument))
            return false;
    }
    return true;
}

bool SingleInstance::isLinkArgument(const QString& argument)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    return argument.startsWith(QLatin1String("korvex:"), Qt::CaseInsensitive) || scheme.match(argument).hasMatch();
}

bool SingleInstance::forwardToRunningInstance(const QStringList& arguments, int timeoutMs)
{
    const QByteArray payload =
        QJsonDocument(QJsonArray::fromStringList(withAbsolutePaths(arguments))).toJson(QJsonDocument::Compact);
    if (payload.size() > maximumMessageBytes) {
        qWarning("Arguments too long to hand to the running instance (%lld bytes)", qint64(payload.size()));
        return false;
    }
    if (!socketFileIsOurs(m_serverName))
        return false;

    QDeadlineTimer deadline(std::max(0, timeoutMs));
    QLocalSocket socket;
    socket.connectToServer(m_serverName);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;

    QByteArray message(kHeaderBytes, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(payload.size()), message.data());
    message += payload;
    socket.write(message);
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !socket.waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    }
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime()))) {
            if (socket.state() != QLocalSocket::ConnectedState && socket.bytesAvailable() < 1)
                return false;  // turned away
            // The whole message waits in the running instance's socket and is read
            // when that instance is responsive again; opening it here as well would
            // put the same file in two processes.
            qWarning("The running instance is busy; it opens the files when it answers again");
            return true;
        }
    }
    return socket.read(1) == "1";
}

bool SingleInstance::listen()
{
    if (m_server && m_server->isListening())
        return true;
    if (!socketFileIsOurs(m_serverName)) {
        qWarning("Single-instance socket %s belongs to someone else; running on our own",
                 qPrintable(socketPath(m_serverName)));
        return false;
    }
    if (!m_server) {
        // No socket options: with them Qt renames its socket into place and would
        // silently take the name from a running instance. Plain bind() fails
        // instead, and the mode is narrowed right after.
        m_server = new QLocalServer(this);
        connect(m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* socket = m_server->nextPendingConnection())
                accept(socket);
        });
    }
    auto listenPrivately = [this] {
        if (!m_server->listen(m_serverName))
            return false;
        ::chmod(QFile::encodeName(m_server->fullServerName()).constData(), S_IRUSR | S_IWUSR);
        return true;
    };
    if (listenPrivately())
        return true;
    if (m_server->serverError() != QAbstractSocket::AddressInUseError) {
        qWarning("Single-instance socket %s: %s", qPrintable(m_serverName), qPrintable(m_server->errorString()));
        return false;
    }
    {
        QLocalSocket probe;
        probe.connectToServer(m_serverName);
        if (probe.waitForConnected(500))
            return false;  // another instance is there
    }
    // Nobody answered: the file is left over from a run that crashed.
    QLocalServer::removeServer(m_serverName);
    return listenPrivately();
}

void SingleInstance::accept(QLocalSocket* socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    auto* timeout = new QTimer(socket);
    timeout->setSingleShot(true);
    connect(timeout, &QTimer::timeout, socket, [socket] { socket->abort(); });
    timeout->start(kReceiveTimeoutMs);

    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
        buffer->append(socket->readAll());
        if (buffer->size() < kHeaderBytes)
            return;
        const qint64 length = qFromBigEndian<quint32>(buffer->constData());
        if (length > maximumMessageBytes || buffer->size() > kHeaderBytes + length) {
            socket->abort();
            return;
        }
        if (buffer->size() < kHeaderBytes + length)
            return;
        const auto arguments = decodeMessage(buffer->mid(kHeaderBytes));
        buffer->clear();
        if (!arguments) {
            socket->abort();
            return;
        }
        socket->write("1");
        socket->flush();
        socket->disconnectFromServer();
        // Later, so that whatever the handler shows never holds up the sender.
        Dispatch::mainAsync([self = QPointer<SingleInstance>(this), arguments = *arguments] {
            if (self && self->onArguments)
                self->onArguments(arguments);
        });
    });
}

} // namespace Platform

// Its meta-object code lives here rather than in the library's shared moc unit,
// so that a program using other parts of the library does not link this class and
// with it the network library it needs.
#include "moc_SingleInstance.cpp"
