// A language server for tests: reads framed messages on standard input and
// answers from a script (argument 1), appending every message it receives as
// one JSON line to a log (argument 2).
//
// Script: {"capabilities": {...}, "answers": {"<method>": {...}}} where an answer
// is {"result": any} (the default is a null result), {"silent": true} (never
// answered), {"split": true, "result": any} (the frame written in two pieces),
// {"notifyFirst": {...}} (a notification written in the same write, before the
// answer), or {"raw": "text", "exit": true} (the text written as is, "{id}"
// replaced by the request's id, then the server ends if "exit" is set).
// "afterNotification": {"<method>": {...}} writes a message after each
// notification of that method (diagnostics published once a file is opened). With
// "stubborn": true at the top the server ignores SIGTERM and stays after its
// input ends, as a server that never obeys shutdown or exit.
#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {

QByteArray frame(const QJsonObject& message)
{
    const QByteArray body = QJsonDocument(message).toJson(QJsonDocument::Compact);
    return "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

void writeAll(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(1, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n <= 0)
            std::_Exit(3);
        done += n;
    }
}

bool readMessage(QByteArray& buffer, QJsonObject& message)
{
    for (;;) {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end >= 0) {
            const QByteArray header = buffer.left(end);
            const qsizetype length = header.mid(header.indexOf(':') + 1).trimmed().toLongLong();
            if (buffer.size() >= end + 4 + length) {
                message = QJsonDocument::fromJson(buffer.mid(end + 4, length)).object();
                buffer.remove(0, end + 4 + length);
                return true;
            }
        }
        char chunk[4096];
        const ssize_t n = ::read(0, chunk, sizeof chunk);
        if (n <= 0)
            return false;
        buffer.append(chunk, n);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    QFile scriptFile(QString::fromLocal8Bit(argv[1]));
    if (!scriptFile.open(QIODevice::ReadOnly))
        return 2;
    const QJsonObject script = QJsonDocument::fromJson(scriptFile.readAll()).object();
    const bool stubborn = script.value(QLatin1String("stubborn")).toBool();
    if (stubborn)
        std::signal(SIGTERM, SIG_IGN);
    QFile log(QString::fromLocal8Bit(argv[2]));
    if (!log.open(QIODevice::Append))
        return 2;

    QByteArray buffer;
    QJsonObject message;
    while (readMessage(buffer, message)) {
        log.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
        log.flush();
        if (!message.contains(QLatin1String("id"))) {
            const QJsonValue after = script.value(QLatin1String("afterNotification"))
                                         .toObject()
                                         .value(message.value(QLatin1String("method")).toString());
            if (after.isObject())
                writeAll(frame(after.toObject()));
            continue;
        }
        const QString method = message.value(QLatin1String("method")).toString();
        const QJsonValue id = message.value(QLatin1String("id"));
        QJsonObject reply{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")}, {QStringLiteral("id"), id}};
        if (method == QLatin1String("initialize")) {
            reply.insert(QStringLiteral("result"),
                         QJsonObject{{QStringLiteral("capabilities"), script.value(QLatin1String("capabilities"))}});
            writeAll(frame(reply));
            continue;
        }
        const QJsonObject answer = script.value(QLatin1String("answers")).toObject().value(method).toObject();
        if (answer.value(QLatin1String("silent")).toBool())
            continue;
        if (answer.contains(QLatin1String("raw"))) {
            QByteArray raw = answer.value(QLatin1String("raw")).toString().toUtf8();
            raw.replace("{id}", QByteArray::number(id.toInteger()));
            writeAll(raw);
            if (answer.value(QLatin1String("exit")).toBool())
                return 0;
            continue;
        }
        reply.insert(QStringLiteral("result"), answer.value(QLatin1String("result")).isUndefined()
                                                   ? QJsonValue(QJsonValue::Null)
                                                   : answer.value(QLatin1String("result")));
        QByteArray bytes = frame(reply);
        if (answer.contains(QLatin1String("notifyFirst")))
            bytes.prepend(frame(answer.value(QLatin1String("notifyFirst")).toObject()));
        if (answer.value(QLatin1String("split")).toBool()) {
            const qsizetype half = bytes.size() / 2;
            writeAll(bytes.left(half));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            writeAll(bytes.mid(half));
        } else {
            writeAll(bytes);
        }
    }
    while (stubborn)
        ::pause();
    return 0;
}
