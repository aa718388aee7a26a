// A program that starts a language server as the editor does (through the
// client) and then only waits, to be killed by a test: arguments are the
// server, its script, its log and the document. Once the server has answered
// the handshake it prints "server <pid>" and a line break.
#include <Korvex/Language/LanguageServerClient.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <unistd.h>

namespace {

// The one child of this process: the server.
qint64 childProcessID()
{
    const QString self = QString::number(::getpid());
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // The name in parentheses may hold spaces: the fields after it count from its end.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && QString::fromLatin1(fields[1]) == self)
            return entry.toLongLong();
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 5)
        return 2;
    LSPServerConfiguration configuration;
    configuration.languageID = QStringLiteral("c");
    configuration.displayName = QStringLiteral("C");
    configuration.candidates = {{arguments[1], {arguments[2], arguments[3]}}};
    const auto client = LanguageServerClient::create(QUrl::fromLocalFile(arguments[4]),
                                                     Platform::TextRope(QStringLiteral("int main;\n")), configuration);
    if (!client)
        return 3;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (client->isStopped())
            QCoreApplication::exit(4);
        if (!client->isReady())
            return;
        poll.stop();
        std::printf("server %lld\n", static_cast<long long>(childProcessID()));
        std::fflush(stdout);
    });
    poll.start(10);
    return QCoreApplication::exec();
}
