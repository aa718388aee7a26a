// The client against real processes: a scripted fake server, and clangd when
// the machine has it.
#include <tests/support/EventWait.h>
#include "LanguageTestSupport.h"

#include <Korvex/Language/LanguageServerClient.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <unistd.h>

namespace {

// Runs the Qt event loop in passes of at most 20 ms until the condition holds or the time is up.
// Callbacks, timers and process exits reach these tests as events, so a plain sleep here would
// hold back the very things being waited for. The condition is called again and again, so it must
// bear repetition.
template <typename Condition>
bool waitFor(Condition condition, int milliseconds = eventWaitLimitMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more after the loop, so a condition that came true in the last pass still counts
    // even though the time has run out.
    return condition();
}

// Children of this process that are still there, zombies included.
int childProcessCount()
{
    int count = 0;
    const QString self = QString::number(::getpid());
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        // Entries of /proc that are not processes have no such file, and a process may have ended
        // since the listing. Both are passed over.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // In "12 (sh) S 7 ..." the pieces are the process number, the name, the state and the
        // parent's number, so index 3 gives the parent, here 7.
        const QList<QByteArray> fields = stat.readAll().split(' ');
        if (fields.size() > 3 && QString::fromLatin1(fields[3]) == self)
            ++count;
    }
    return count;
}

// Holds what one scripted server needs: a temporary folder with the script, and a configuration
// whose one candidate gets the script and log paths as arguments. The folder is deleted with this
// object, so declare it before the client: locals are destroyed in reverse, and the client then
// goes first.
class FakeServer {
public:
    explicit FakeServer(const char* script)
    {
        QFile file(folder.filePath(QStringLiteral("script.json")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(script);
        file.close();
        configuration.languageID = QStringLiteral("c");
        configuration.displayName = QStringLiteral("C");
        configuration.candidates = {{QStringLiteral(KORVEX_FAKE_LANGUAGE_SERVER),
                                     {file.fileName(), folder.filePath(QStringLiteral("log.jsonl"))}}};
    }

    // The document's text goes to the client directly. main.c is only a name in the folder and is
    // never written there.
    std::shared_ptr<LanguageServerClient> start(const QString& text = QStringLiteral("int main(void) { return 0; }\n"))
    {
        auto client = LanguageServerClient::create(QUrl::fromLocalFile(folder.filePath(QStringLiteral("main.c"))),
                                                   Platform::TextRope(text), configuration);
        EXPECT_TRUE(client);
        return client;
    }

    // Reads the log afresh on each call, one JSON object per line. Without a log the list is
    // empty, and a line that does not parse, such as one still being written, becomes an empty
    // object.
    QList<QJsonObject> received() const
    {
        QFile log(folder.filePath(QStringLiteral("log.jsonl")));
        QList<QJsonObject> messages;
        if (log.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : log.readAll().split('\n')) {
                if (!line.isEmpty())
                    messages.append(QJsonDocument::fromJson(line).object());
            }
        }
        return messages;
    }

    QTemporaryDir folder;
    LSPServerConfiguration configuration;
};

} // namespace

// Both requests are made before the event loop has run, so before any handshake reply could be
// read. The log must still show the handshake and the opened document ahead of them, which proves
// that they were held back and then sent in order.
TEST(LanguageServerProcess, HandshakeThenQueuedRequestsAndSplitOrJoinedFrames)
{
    FakeServer server(R"({"capabilities":{"hoverProvider":true},"answers":{
        "textDocument/hover":{"split":true,"result":{"contents":"split hover"}},
        "textDocument/definition":{"notifyFirst":{"jsonrpc":"2.0","method":"window/logMessage","params":{}},"result":[]}}})");
    auto client = server.start();
    ASSERT_TRUE(client);
    // Stays empty when the answer carries no hover, so such an answer makes the wait below run out
    // instead of passing.
    std::optional<LSPHover> hover;
    bool definitionDone = false;
    client->requestHover(4, [&](std::optional<LSPHover> value) { hover = value; });
    client->requestDefinition(4, [&](QList<LSPLocation>) { definitionDone = true; });
    ASSERT_TRUE(waitFor([&] { return hover.has_value() && definitionDone; }));
    EXPECT_EQ(hover->text, QStringLiteral("split hover"));
    EXPECT_TRUE(client->isReady());
    EXPECT_TRUE(client->supports(QStringLiteral("hoverProvider")));

    const QList<QJsonObject> received = server.received();
    // The four messages checked below and the definition request make five. Fewer would put the
    // indexing out of range, hence ASSERT.
    ASSERT_GE(received.size(), 5);
    EXPECT_EQ(received[0].value(u"method").toString(), QStringLiteral("initialize"));
    EXPECT_EQ(received[1].value(u"method").toString(), QStringLiteral("initialized"));
    EXPECT_EQ(received[2].value(u"method").toString(), QStringLiteral("textDocument/didOpen"));
    EXPECT_EQ(received[3].value(u"method").toString(), QStringLiteral("textDocument/hover"));
}

TEST(LanguageServerProcess, AServerDyingMidReplyEndsOnlyTheClient)
{
    // The header announces 200 bytes, but only the start of a JSON object follows before the exit,
    // so the client is left with a frame that can never be completed.
    FakeServer server(R"({"capabilities":{},"answers":{
        "textDocument/hover":{"raw":"Content-Length: 200\r\n\r\n{\"id\":{id},","exit":true}}})");
    auto client = server.start();
    ASSERT_TRUE(client);
    bool stateOff = false;
    // Once a false has been seen it sticks. A later report of running cannot hide it.
    client->onStateChange = [&](bool running) { stateOff = stateOff || !running; };
    // Shared by both requests: neither the hover cut off in mid-reply nor the definition asked of
    // a stopped client may set it.
    bool completed = false;
    client->requestHover(0, [&](auto) { completed = true; });
    ASSERT_TRUE(waitFor([&] { return client->isStopped(); }));
    EXPECT_TRUE(client->lastError());
    EXPECT_TRUE(stateOff);
    // Writing to the dead server neither raises SIGPIPE nor completes anything.
    client->updateDocument(Platform::TextRope(QStringLiteral("changed")));
    client->requestDefinition(0, [&](auto) { completed = true; });
    EXPECT_FALSE(completed);
}

TEST(LanguageServerProcess, StoppedServersAreTerminatedAndReaped)
{
    // Counts are compared with this number, not with zero, because other children may exist when
    // the test begins.
    const int before = childProcessCount();
    {
        FakeServer server(R"({"capabilities":{}})");
        auto client = server.start();
        ASSERT_TRUE(client);
        ASSERT_TRUE(waitFor([&] { return client->isReady(); }));
        EXPECT_EQ(childProcessCount(), before + 1);
        client.reset();  // destruction stops
    }
    // A zombie still has its entry in /proc and is counted, so the number returns to its old value
    // only when the server has ended and has also been reaped. The wait leaves time and event
    // processing for both.
    EXPECT_TRUE(waitFor([&] { return childProcessCount() == before; })) << "no zombie is left";
}

TEST(LanguageServerProcess, ClangdAnswersHoverAndDefinition)
{
    auto configuration = LSPServerRegistry::configuration(QStringLiteral("c"));
    ASSERT_TRUE(configuration);
    if (!configuration->resolve())
        GTEST_SKIP() << "clangd is not installed";
    QTemporaryDir folder;
    const QString text = QStringLiteral("static int answer(void) { return 42; }\nint main(void) { return answer(); }\n");
    QFile source(folder.filePath(QStringLiteral("main.c")));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write(text.toUtf8());
    source.close();

    auto client = LanguageServerClient::create(QUrl::fromLocalFile(source.fileName()), Platform::TextRope(text));
    ASSERT_TRUE(client);
    // The text "answer()" occurs only in the call, since the definition reads "answer(void)". Two
    // units further lies inside the name, not at its edge.
    const qint64 call = text.indexOf(QStringLiteral("answer()")) + 2;
    std::optional<LSPHover> hover;
    // Set apart from the value, so that an empty answer ends the wait at once and fails at the
    // check of the hover instead of as a timeout.
    bool hoverDone = false;
    QList<LSPLocation> definition;
    bool definitionDone = false;
    client->requestHover(call, [&](std::optional<LSPHover> value) { hover = value; hoverDone = true; });
    client->requestDefinition(call, [&](QList<LSPLocation> value) { definition = value; definitionDone = true; });
    ASSERT_TRUE(waitFor([&] { return hoverDone && definitionDone; })) << qPrintable(client->lastError().value_or(QString()));
    ASSERT_TRUE(hover);
    EXPECT_TRUE(hover->text.contains(QStringLiteral("answer"))) << qPrintable(hover->text);
    ASSERT_FALSE(definition.isEmpty());
    // The first "answer" in the text is the definition, at 11 after "static int ". The call comes
    // later, so an answer that pointed back at the call would fail.
    EXPECT_EQ(definition[0].range.location, text.indexOf(QStringLiteral("answer")));
    client->stop();
}

// Whether a process has ended: gone, or a zombie nobody reaped yet (a
// container's first process may never reap the ones it inherits).
static bool hasEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype nameEnd = line.lastIndexOf(')');
    // In "7 (a b) Z 1" the state letter stands two places after the last closing parenthesis. The
    // last one is used because a name may itself hold spaces and parentheses. An empty read means
    // that the process went away between opening and reading.
    return line.isEmpty() || (nameEnd >= 0 && line.mid(nameEnd + 2, 1) == "Z");
}

// An editor killed outright runs no code of its own, so nothing of it can ask
// its servers to end: a server that ignores SIGTERM and the end of its input
// must still go with it.
TEST(LanguageServerProcess, AServerEndsWhenTheProgramThatStartedItIsKilled)
{
    // Only its folder and script are used here. start() is not called, because the server has to
    // be a child of the program that gets killed, not of this test.
    FakeServer server(R"({"capabilities":{},"stubborn":true})");
    QProcess editor;
    editor.start(QStringLiteral(KORVEX_LANGUAGE_SERVER_PARENT),
                 {QStringLiteral(KORVEX_FAKE_LANGUAGE_SERVER), server.folder.filePath(QStringLiteral("script.json")),
                  server.folder.filePath(QStringLiteral("log.jsonl")), server.folder.filePath(QStringLiteral("main.c"))});
    ASSERT_TRUE(editor.waitForStarted(eventWaitLimitMs));
    QByteArray line;
    // Output may arrive in pieces, so it is gathered up to the line break. The wait also ends when
    // the program exits early, so that a failed start is not held up for the full limit.
    ASSERT_TRUE(waitFor([&] {
        line += editor.readAllStandardOutput();
        return line.endsWith('\n') || editor.state() == QProcess::NotRunning;
    })) << "the program never reported its server";
    ASSERT_TRUE(line.startsWith("server ")) << line.constData();
    // "server " is seven characters long. The program prints 0 when it found no child, and text
    // that is no number also converts to 0, so the check for a positive number covers both.
    const qint64 serverID = line.mid(7).trimmed().toLongLong();
    ASSERT_GT(serverID, 0);
    // Without this, a server that had already ended by itself would let the test pass for the
    // wrong reason.
    ASSERT_FALSE(hasEnded(serverID));

    ::kill(pid_t(editor.processId()), SIGKILL);
    ASSERT_TRUE(editor.waitForFinished(eventWaitLimitMs));
    // The server is a grandchild, so this process cannot wait for it as for a child and has to
    // watch its entry in /proc.
    const bool ended = waitFor([&] { return hasEnded(serverID); });
    if (!ended)
        ::kill(pid_t(serverID), SIGKILL);  // not left running after a failure
    EXPECT_TRUE(ended) << "the server outlived the program that started it";
}

// Windows are not closed at quit, so their clients are still running then: a
// server that ignores every request to end must still be gone once the
// program's event loop has ended. Last in this file: the quit is for good.
TEST(LanguageServerProcess, AServerIgnoringSIGTERMIsGoneAfterQuit)
{
    // Servers of the tests before end in their own time; count from none.
    ASSERT_TRUE(waitFor([] { return childProcessCount() == 0; }));
    const int before = 0;
    FakeServer server(R"({"capabilities":{},"stubborn":true})");
    auto client = server.start();
    ASSERT_TRUE(client);
    ASSERT_TRUE(waitFor([&] { return client->isReady(); }));
    ASSERT_EQ(childProcessCount(), before + 1);
    // Queued for the running loop: an exit requested before exec() has no effect, and exec() would
    // then not return.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    // Checked at once, with no waitFor: the server must have ended and been reaped by the time
    // exec() returns, as no later event could do it.
    EXPECT_EQ(childProcessCount(), before) << "the server outlived the quit";
}
