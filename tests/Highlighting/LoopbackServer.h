/*
 * Answers HTTP requests over real sockets from a table that serve() fills. Each new connection is
 * kept in a list and its incoming bytes go to answer(), which waits for a complete request head,
 * logs the path and writes the reply. All of this runs on Qt signals, so the owning thread needs a
 * running event loop while a client waits.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A tiny HTTP server on 127.0.0.1 for download tests: answers GET requests
// from a table of paths. A path may be served without a length, or stall
// after the first half of its body (the connection stays open).
class LoopbackServer : public QObject {
public:
    enum class Mode { whole, withoutLength, stall };
    struct Resource {
        QByteArray body;
        Mode mode = Mode::whole;
    };

    LoopbackServer()
    {
        // No port is given, so the system picks a free one; baseURL() reads it back.
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                m_sockets.push_back(socket);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
            }
        });
    }
    ~LoopbackServer() override { close(); }

    QString baseURL() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()); }
    void serve(const QString& path, Resource resource) { m_resources.insert(path, std::move(resource)); }
    QStringList requests() const { return m_requests; }
    // Stops listening and drops every open connection: the server is gone.
    void close()
    {
        m_server.close();
        // Closing the server only ends listening, so accepted sockets are aborted one by one; the
        // pointers read null for sockets already deleted.
        for (const QPointer<QTcpSocket>& socket : m_sockets)
            if (socket)
                socket->abort();
    }

private:
    void answer(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        // A request head may arrive in pieces, so bytes collect per socket until the blank line.
        if (!buffer.contains("\r\n\r\n"))
            return;
        // "GET /a.bin HTTP/1.1" gives "/a.bin", so paths passed to serve() need the leading slash.
        const QString path = QString::fromLatin1(buffer.split(' ').value(1));
        buffer.clear();
        m_requests << path;
        const auto it = m_resources.constFind(path);
        if (it == m_resources.constEnd()) {
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found");
            socket->disconnectFromHost();
            return;
        }
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n";
        if (it->mode != Mode::withoutLength)
            head += "Content-Length: " + QByteArray::number(it->body.size()) + "\r\n";
        socket->write(head + "\r\n");
        if (it->mode == Mode::stall) {
            // The header promised the full size: for 10 bytes, 5 are sent and the client keeps
            // waiting.
            socket->write(it->body.left(it->body.size() / 2));
            socket->flush();
            return;
        }
        socket->write(it->body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, Resource> m_resources;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<QPointer<QTcpSocket>> m_sockets;
    QStringList m_requests;
};
