/*
 * Runs both ends of the single-instance handover inside one process, over a real local socket with
 * a fresh name for each test. The listening side needs the main thread's event loop while the
 * sending side blocks, so senders run on another thread and the main thread pumps, or on purpose
 * does not. A message is a four-byte big-endian length followed by a JSON array of strings, and
 * the server answers "1" when it accepts one. Helpers that write raw bytes reach the cases that
 * the class's own sender would not produce.
 */
#include <Platform/Foundation/SingleInstance.h>

#include <Platform/Foundation/Dispatch.h>
#include "EventLoop.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QUuid>
#include <QtEndian>

#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using Platform::SingleInstance;

namespace {

// A random part keeps runs at the same time apart, and 12 characters of it keep the socket path
// short enough for sun_path.
QString uniqueName()
{
    return QStringLiteral("korvex-test-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// The sending side blocks, and the receiving side needs this thread's event loop:
// run the sender on its own thread and pump until it is done.
template <typename F>
auto offMainThread(F work)
{
    auto future = std::async(std::launch::async, std::move(work));
    // Waiting zero seconds only polls the future, so the event loop keeps turning between checks.
    pumpUntil([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return future.get();
}

// A negative declaredLength means the true payload size; any other value goes into the header as
// given, so that a header can disagree with its payload.
QByteArray framed(const QByteArray& payload, qint64 declaredLength = -1)
{
    QByteArray message(4, Qt::Uninitialized);
    // For "[]" the header bytes are 0, 0, 0, 2.
    qToBigEndian<quint32>(quint32(declaredLength < 0 ? payload.size() : declaredLength), message.data());
    return message + payload;
}

// Sends raw bytes and answers what the server wrote back before closing.
QByteArray sendRaw(const QString& name, const QByteArray& bytes)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(eventWaitLimitMs))
        return "<no connection>";
    socket.write(bytes);
    socket.waitForBytesWritten(eventWaitLimitMs);
    QByteArray answer;
    // Ends when the server closes the connection or stays silent for the limit; the last readAll()
    // picks up bytes that arrived together with the close.
    while (socket.state() == QLocalSocket::ConnectedState && socket.waitForReadyRead(eventWaitLimitMs))
        answer += socket.readAll();
    return answer + socket.readAll();
}

TEST(SingleInstanceTest, ShouldForwardTable)
{
    // The three audit and self-test switches keep the process to itself wherever they stand in the
    // list. Unknown switches, and an empty list, are still forwarded.
    const struct {
        QStringList arguments;
        bool forwards;
    } cases[] = {
        {{}, true},
        {{"notes.txt"}, true},
        {{"/tmp/project"}, true},
        {{"korvex://open?path=/tmp/a"}, true},
        {{"--compare", "a.txt", "b.txt"}, true},
        {{"--no-such-switch", "a.txt"}, true},
        {{"-x"}, true},
        {{"--self-test"}, false},
        {{"--ui-audit"}, false},
        {{"--ui-audit", "/tmp/out"}, false},
        {{"a.txt", "--memory-audit"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SingleInstance::shouldForward(c.arguments), c.forwards) << qPrintable(c.arguments.join(' '));
}

TEST(SingleInstanceTest, DefaultNameIsPerUser)
{
    const QString name = SingleInstance::defaultServerName();
    EXPECT_TRUE(name.endsWith("korvex-" + QString::number(::getuid()))) << qPrintable(name);
}

TEST(SingleInstanceTest, SecondInstanceHandsItsArgumentsToTheFirst)
{
    const QString name = uniqueName();
    SingleInstance first(name);
    QStringList received;
    bool onMain = false;
    first.onArguments = [&](const QStringList& arguments) {
        onMain = Platform::Dispatch::isMainThread();
        received = arguments;
    };
    ASSERT_TRUE(first.listen());
    struct stat st {};
    // A plain server name becomes a socket file in the temporary folder, which is where its
    // permissions can be read.
    ASSERT_EQ(::stat(QFile::encodeName(QDir::tempPath() + "/" + name).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "only its user may connect";

    const QStringList sent{"relative/file.txt", "/abs/dir", "korvex://open?x=1", "--compare", "l.txt", "/r.txt",
                           "--unknown"};
    const bool forwarded = offMainThread([&] {
        SingleInstance second(name);
        EXPECT_FALSE(second.listen()) << "the first one already listens";
        return second.forwardToRunningInstance(sent, 5000);
    });
    EXPECT_TRUE(forwarded);
    // The sender can be done before the handler has run, so the delivery is awaited separately.
    ASSERT_TRUE(pumpUntil([&] { return !received.isEmpty(); }));
    EXPECT_TRUE(onMain);
    // Plain relative names are resolved against the sender's folder, as the receiver may run in
    // another one. This also holds after a switch: "l.txt" becomes absolute, while "--compare",
    // the URL and absolute paths pass unchanged.
    const QStringList expected{QDir::current().absoluteFilePath("relative/file.txt"), "/abs/dir",
                               "korvex://open?x=1", "--compare", QDir::current().absoluteFilePath("l.txt"),
                               "/r.txt", "--unknown"};
    EXPECT_EQ(received, expected);
}

// A running instance that is busy (its thread does not serve the socket while the
// sender waits) still takes the message once it runs again. The sender must count
// it as handed over, or the file would open in two processes.
TEST(SingleInstanceTest, BusyInstanceTakesTheArgumentsLaterAndTheSenderKnows)
{
    const QString name = uniqueName();
    SingleInstance first(name);
    QStringList received;
    first.onArguments = [&](const QStringList& arguments) { received = arguments; };
    ASSERT_TRUE(first.listen());

    // Started with std::async directly, because offMainThread() would pump this thread and let the
    // first instance answer.
    auto sender = std::async(std::launch::async, [&] {
        // Long enough to connect and write on a busy machine; the sender then waits it out.
        return SingleInstance(name).forwardToRunningInstance({"/busy.txt"}, 2000);
    });
    const bool forwarded = sender.get();  // this thread serves nothing meanwhile
    // No answer can have come within the 2000 ms, so true here rests on the message having been
    // written, not on a reply.
    EXPECT_TRUE(forwarded);
    ASSERT_TRUE(pumpUntil([&] { return !received.isEmpty(); }));
    EXPECT_EQ(received, QStringList{"/busy.txt"});
}

TEST(SingleInstanceTest, ForwardingWithNobodyListeningFailsAtOnce)
{
    const QString name = uniqueName();
    SingleInstance lonely(name);
    QElapsedTimer clock;
    clock.start();
    // The timeout is twice the limit checked below, so a call that waited it out could not pass.
    EXPECT_FALSE(lonely.forwardToRunningInstance({"a.txt"}, 2 * eventWaitLimitMs));
    EXPECT_LT(clock.elapsed(), eventWaitLimitMs) << "did not wait for the timeout";
}

TEST(SingleInstanceTest, StaleSocketFileIsReplaced)
{
    const QString name = uniqueName();
    const QString path = QDir::tempPath() + "/" + name;
    // A socket file nobody listens on, as a crashed run leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    // The address starts zeroed and one byte less than its size is copied, so the path stays
    // terminated.
    std::strncpy(address.sun_path, native.constData(), sizeof(address.sun_path) - 1);
    // bind() creates the socket file, and closing the descriptor does not remove it.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(path));

    SingleInstance revived(name);
    // The file exists but refuses connections. Forwarding must report false, or the caller would
    // quit with nobody having taken its arguments.
    EXPECT_FALSE(offMainThread([&] { return SingleInstance(name).forwardToRunningInstance({"x"}, 2000); }));
    ASSERT_TRUE(revived.listen());
    QStringList received;
    revived.onArguments = [&](const QStringList& a) { received = a; };
    EXPECT_TRUE(offMainThread([&] { return SingleInstance(name).forwardToRunningInstance({"/y"}, eventWaitLimitMs); }));
    EXPECT_TRUE(pumpUntil([&] { return received == QStringList{"/y"}; }));
}

TEST(SingleInstanceTest, MalformedMessagesAreIgnoredAndTheServerKeepsWorking)
{
    const QString name = uniqueName();
    SingleInstance server(name);
    int deliveries = 0;
    server.onArguments = [&](const QStringList&) { ++deliveries; };
    ASSERT_TRUE(server.listen());

    // A message counts as a whole or not at all: one element that is not a string, or bytes after
    // the declared end, voids the rest. The oversized case sends just two payload bytes, so it has
    // to be turned down on its header alone.
    const struct {
        const char* what;
        QByteArray bytes;
    } bad[] = {
        {"object", framed(R"({"a": "b"})")},
        {"array of numbers", framed("[1, 2]")},
        {"mixed array", framed(R"(["a", null])")},
        {"not json", framed("hello")},
        {"declared length over the limit", framed("[]", SingleInstance::maximumMessageBytes + 1)},
        {"bytes after the message", framed(R"(["a"])") + "junk"},
    };
    for (const auto& c : bad) {
        const QByteArray answer = offMainThread([&] { return sendRaw(name, c.bytes); });
        // An empty answer means the server was reached and gave no "1"; a failed connection would
        // read "<no connection>".
        EXPECT_EQ(answer, QByteArray()) << c.what;
    }
    // Gives a wrongly accepted message time to reach the handler before the count is checked.
    pumpFor(50);
    EXPECT_EQ(deliveries, 0);

    // The sender refuses to build an oversized message itself.
    const QStringList huge{QString(int(SingleInstance::maximumMessageBytes), QLatin1Char('x'))};
    // The string alone fills the limit, and the brackets and quotes around it push the message
    // over.
    EXPECT_FALSE(offMainThread([&] { return SingleInstance(name).forwardToRunningInstance(huge, 5000); }));

    // The same server, after all the bad input, still accepts and acknowledges a proper message.
    EXPECT_EQ(offMainThread([&] { return sendRaw(name, framed(R"(["/ok"])")); }), QByteArray("1"));
    EXPECT_TRUE(pumpUntil([&] { return deliveries == 1; }));
}

} // namespace
