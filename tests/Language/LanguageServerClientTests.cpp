#include <tests/support/EventWait.h>
#include "LanguageTestSupport.h"

#include <Korvex/Language/LSPMessageReader.h>
#include <Korvex/Language/LanguageServerClient.h>
#include <Platform/Foundation/Dispatch.h>
#include <Platform/Foundation/UserDefaults.h>

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <functional>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QUrl fileURL(QStringLiteral("file:///tmp/demo file.c"));

// A client whose written messages are collected as decoded objects.
struct Harness {
    explicit Harness(std::optional<QJsonObject> capabilities = QJsonObject{}, const QString& text = QStringLiteral("ab\ncd"))
    {
        client = LanguageServerClient::makeForTesting(
            fileURL, Platform::TextRope(text), [this](const QByteArray& bytes) { raw.append(bytes); sent.append(reader.append(bytes)); },
            capabilities);
    }

    void answer(qint64 id, const char* result)
    {
        client->receiveForTesting(frameLSPMessage(
            QJsonObject{{QStringLiteral("jsonrpc"), QStringLiteral("2.0")}, {QStringLiteral("id"), id}, {QStringLiteral("result"), json(result)}}));
    }

    qint64 lastID() const { return sent.last().value(u"id").toInteger(); }
    QJsonObject lastParams() const { return sent.last().value(u"params").toObject(); }

    LSPMessageReader reader;
    QList<QByteArray> raw;
    QList<QJsonObject> sent;
    std::shared_ptr<LanguageServerClient> client;
};

void runEventsFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Runs the event loop until `done` holds or only a hang is left; whether it holds.
bool runEventsUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < eventWaitLimitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

class LanguageServerClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LanguageServerClient::requestTimeoutMillisecondsForTesting = 12'000;
        Platform::UserDefaults::setStandardFileOverride(settingsFolder.filePath(QStringLiteral("settings.json")));
    }
    void TearDown() override
    {
        LanguageServerClient::requestTimeoutMillisecondsForTesting = 12'000;
        Platform::UserDefaults::setStandardFileOverride(QString());
    }
    QTemporaryDir settingsFolder;
};

} // namespace

TEST_F(LanguageServerClientTest, RequestsCarryConsecutiveIdsAndExactFrames)
{
    Harness h;
    h.client->requestHover(3, [](auto) {});
    h.client->requestDefinition(0, [](auto) {});
    h.client->requestCompletion(99, [](auto) {});
    ASSERT_EQ(h.sent.size(), 3);
    const qint64 first = h.sent[0].value(u"id").toInteger();
    EXPECT_EQ(h.sent[1].value(u"id").toInteger(), first + 1);
    EXPECT_EQ(h.sent[2].value(u"id").toInteger(), first + 2);
    EXPECT_EQ(h.sent[0].value(u"method").toString(), QStringLiteral("textDocument/hover"));
    EXPECT_EQ(h.sent[0].value(u"params").toObject().value(u"textDocument").toObject().value(u"uri").toString(),
              QStringLiteral("file:///tmp/demo%20file.c"));
    EXPECT_TRUE(h.raw[0].startsWith("Content-Length: "));
    EXPECT_EQ(h.client->pendingRequestIDsForTesting().size(), 3);
}

TEST_F(LanguageServerClientTest, PositionsFromOffsets)
{
    struct Case {
        QString text;
        qint64 offset;
        qint64 line;
        qint64 character;
    };
    const Case cases[] = {{QStringLiteral("ab\ncd"), 3, 1, 0},  {QStringLiteral("ab\ncd"), 2, 0, 2},
                          {QStringLiteral("ab\ncd"), 99, 1, 2}, {QStringLiteral("ab\ncd"), -4, 0, 0},
                          {QStringLiteral("ab\n"), 3, 1, 0},    {QString(), 7, 0, 0},
                          {QStringLiteral("a\r\nb"), 2, 0, 2}};
    for (const Case& c : cases) {
        Harness h(QJsonObject{}, c.text);
        h.client->requestHover(c.offset, [](auto) {});
        const QJsonObject position = h.lastParams().value(u"position").toObject();
        EXPECT_EQ(position.value(u"line").toInteger(), c.line) << c.offset;
        EXPECT_EQ(position.value(u"character").toInteger(), c.character) << c.offset;
    }
}

TEST_F(LanguageServerClientTest, AnswersReachTheirCompletionOnce)
{
    Harness h;
    std::optional<LSPHover> hover;
    int calls = 0;
    h.client->requestHover(0, [&](std::optional<LSPHover> value) { hover = value; ++calls; });
    const qint64 id = h.lastID();
    h.answer(id + 100, R"({"contents":"wrong"})");  // unknown id: ignored
    EXPECT_EQ(calls, 0);
    h.answer(id, R"({"contents":"int x"})");
    h.answer(id, R"({"contents":"again"})");
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(hover);
    EXPECT_EQ(hover->text, QStringLiteral("int x"));
    EXPECT_TRUE(h.client->pendingRequestIDsForTesting().isEmpty());

    // An error answer completes like a missing result.
    QList<LSPLocation> locations{LSPLocation{}};
    h.client->requestDefinition(0, [&](QList<LSPLocation> value) { locations = value; });
    h.client->receiveForTesting(frameLSPMessage({{QStringLiteral("id"), h.lastID()},
                                                 {QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), -1}}}}));
    EXPECT_TRUE(locations.isEmpty());
}

TEST_F(LanguageServerClientTest, UnansweredRequestsTimeOutOnce)
{
    LanguageServerClient::requestTimeoutMillisecondsForTesting = 30;
    Harness h;
    int emptyCompletions = 0;
    h.client->requestReferences(0, true, [&](QList<LSPLocation> value) { emptyCompletions += value.isEmpty(); });
    bool answeredTimedOut = false;
    h.client->requestHover(0, [&](std::optional<LSPHover> value) { answeredTimedOut = !value; });
    h.answer(h.lastID(), R"({"contents":"x"})");
    EXPECT_TRUE(runEventsUntil([&] { return emptyCompletions == 1; }));
    // The answered request's time-out came with it: the chance to fire it wrongly, or twice.
    runEventsFor(120);
    EXPECT_EQ(emptyCompletions, 1);
    EXPECT_FALSE(answeredTimedOut) << "an answered request is not timed out";
    EXPECT_EQ(h.client->lastRawResponse(), QStringLiteral("nil"));
}

TEST_F(LanguageServerClientTest, NotReadyQueuesAndStopDropsEverything)
{
    Harness h(std::nullopt);
    bool called = false;
    h.client->requestHover(0, [&](auto) { called = true; });
    EXPECT_TRUE(h.sent.isEmpty());
    EXPECT_EQ(h.client->queuedRequestCountForTesting(), 1);
    EXPECT_FALSE(h.client->supports(QStringLiteral("hoverProvider")));
    h.client->stop();
    EXPECT_EQ(h.client->queuedRequestCountForTesting(), 0);
    EXPECT_TRUE(h.client->isStopped());

    LanguageServerClient::requestTimeoutMillisecondsForTesting = 20;
    Harness ready;
    ready.client->requestHover(0, [&](auto) { called = true; });
    ready.client->stop();
    EXPECT_TRUE(ready.client->pendingRequestIDsForTesting().isEmpty());
    runEventsFor(80);
    EXPECT_FALSE(called) << "dropped requests never complete";

    // A client released with a pending request: its time-out finds nothing.
    Harness released;
    released.client->requestHover(0, [&](auto) { called = true; });
    released.client.reset();
    runEventsFor(80);
    EXPECT_FALSE(called);
}

TEST_F(LanguageServerClientTest, CapabilitiesGatesAndShortcuts)
{
    Harness h(QJsonObject{{QStringLiteral("hoverProvider"), true},
                          {QStringLiteral("documentSymbolProvider"), false},
                          {QStringLiteral("codeLensProvider"), QJsonObject{{QStringLiteral("resolveProvider"), true}}}});
    EXPECT_TRUE(h.client->supports(QStringLiteral("hoverProvider")));
    EXPECT_FALSE(h.client->supports(QStringLiteral("documentSymbolProvider")));
    EXPECT_TRUE(h.client->supports(QStringLiteral("codeLensProvider")));
    EXPECT_FALSE(h.client->supports(QStringLiteral("inlayHintProvider")));

    int immediate = 0;
    h.client->requestDocumentSymbols([&](QList<LSPDocumentSymbol> v) { immediate += v.isEmpty(); });
    h.client->requestInlayHints({0, 2}, [&](QList<LSPInlayHint> v) { immediate += v.isEmpty(); });
    LSPCodeLens lens;
    lens.command = LSPCommand{QStringLiteral("t"), QStringLiteral("c"), {}};
    h.client->resolveCodeLens(lens, [&](LSPCodeLens v) { immediate += v.command.has_value(); });
    LSPCodeAction action;
    action.title = QStringLiteral("a");
    action.raw = QJsonObject{{QStringLiteral("title"), QStringLiteral("a")}};
    h.client->resolveCodeAction(action, [&](std::optional<LSPCodeAction> v) { immediate += v.has_value(); });
    EXPECT_EQ(immediate, 4);
    EXPECT_TRUE(h.sent.isEmpty()) << "gates and shortcuts write nothing and use no id";
    h.client->requestCodeLens([](auto) {});
    EXPECT_EQ(h.sent.size(), 1);
}

TEST_F(LanguageServerClientTest, RequestShapes)
{
    Harness h(QJsonObject{{QStringLiteral("inlayHintProvider"), true}}, QStringLiteral("0123456789abc"));
    h.client->requestInlayHints({10, 0}, [](auto) {});
    const QJsonObject hintRange = h.lastParams().value(u"range").toObject();
    EXPECT_EQ(hintRange.value(u"start"), hintRange.value(u"end"));

    LSPDiagnostic first{{0, 2}, 1, QStringLiteral("one")};
    LSPDiagnostic second{{3, 1}, 2, QStringLiteral("two")};
    h.client->requestCodeActions({0, 4}, {first, second}, [](auto) {});
    const QJsonArray diagnostics = h.lastParams().value(u"context").toObject().value(u"diagnostics").toArray();
    ASSERT_EQ(diagnostics.size(), 2);
    EXPECT_EQ(diagnostics[0].toObject().value(u"message").toString(), QStringLiteral("one"));
    EXPECT_EQ(diagnostics[1].toObject().value(u"source").toString(), QStringLiteral("Korvex"));

    Platform::UserDefaults::standard().setInteger(QStringLiteral("EditorTabWidth"), 0);
    h.client->requestFormatting([](auto) {});
    QJsonObject options = h.lastParams().value(u"options").toObject();
    EXPECT_EQ(options.value(u"tabSize").toInteger(), 4);
    EXPECT_TRUE(options.value(u"insertSpaces").toBool());
    Platform::UserDefaults::standard().setInteger(QStringLiteral("EditorTabWidth"), 2);
    Platform::UserDefaults::standard().setBool(QStringLiteral("SoftTabs"), false);
    std::optional<LSPWorkspaceEdit> formatted{LSPWorkspaceEdit{}};
    h.client->requestFormatting([&](std::optional<LSPWorkspaceEdit> v) { formatted = v; });
    options = h.lastParams().value(u"options").toObject();
    EXPECT_EQ(options.value(u"tabSize").toInteger(), 2);
    EXPECT_FALSE(options.value(u"insertSpaces").toBool());
    h.answer(h.lastID(), "[]");
    EXPECT_FALSE(formatted) << "no usable edit gives no value";

    std::optional<LSPPrepareRename> prepared;
    h.client->requestPrepareRename(0, [&](std::optional<LSPPrepareRename> v) { prepared = v; });
    h.answer(h.lastID(), qPrintable(range(0, 0, 0, 2)));
    ASSERT_TRUE(prepared) << "a bare range object still gives a record";
    EXPECT_FALSE(prepared->range);
    EXPECT_FALSE(prepared->placeholder);
}

TEST_F(LanguageServerClientTest, DocumentSynchronisation)
{
    Harness notReady(std::nullopt);
    notReady.client->updateDocument(Platform::TextRope(QStringLiteral("xyz\nw")));
    EXPECT_TRUE(notReady.sent.isEmpty());
    EXPECT_EQ(notReady.client->versionForTesting(), 0);

    Harness h(QJsonObject{{QStringLiteral("semanticTokensProvider"), QJsonObject{}}});
    h.client->updateDocument(Platform::TextRope(QStringLiteral("one\n")));
    // What the change posted, but not its tokens request, which waits for a pause
    // in the changes: a second change follows at once.
    QCoreApplication::processEvents();
    h.client->updateDocument(Platform::TextRope(QStringLiteral("one\ntwo")));
    ASSERT_EQ(h.sent.size(), 2);
    EXPECT_EQ(h.sent[0].value(u"params").toObject().value(u"textDocument").toObject().value(u"version").toInteger() + 1,
              h.sent[1].value(u"params").toObject().value(u"textDocument").toObject().value(u"version").toInteger());
    EXPECT_EQ(h.sent[1].value(u"params").toObject().value(u"contentChanges").toArray()[0].toObject().value(u"text").toString(),
              QStringLiteral("one\ntwo"));
    runEventsUntil([&] { return h.sent.size() >= 3; });
    runEventsFor(100);  // the chance for a second one
    ASSERT_EQ(h.sent.size(), 3) << "one semantic-tokens request after the last change";
    EXPECT_EQ(h.sent[2].value(u"method").toString(), QStringLiteral("textDocument/semanticTokens/full"));

    // It takes an id of its own: the next request skips one.
    const qint64 tokensID = h.lastID();
    h.client->requestHover(0, [](auto) {});
    EXPECT_EQ(h.lastID(), tokensID + 1);
    // Positions follow the new text.
    h.client->requestHover(5, [](auto) {});
    EXPECT_EQ(h.lastParams().value(u"position").toObject().value(u"line").toInteger(), 1);
}

// The text the server holds already (as after the handshake) is not sent
// again, which would make the server rebuild the file; its tokens are still
// asked for. A text of the same length that differs goes whole.
TEST_F(LanguageServerClientTest, TheTextTheServerHoldsIsNotSentAgain)
{
    Harness h(QJsonObject{{QStringLiteral("semanticTokensProvider"), QJsonObject{}}}, QStringLiteral("ab\ncd"));
    const qint64 version = h.client->versionForTesting();
    h.client->updateDocument(Platform::TextRope(QStringLiteral("ab\ncd")));
    ASSERT_TRUE(runEventsUntil([&] { return !h.sent.isEmpty(); }));
    EXPECT_EQ(h.sent[0].value(u"method").toString(), QStringLiteral("textDocument/semanticTokens/full"));
    EXPECT_EQ(h.client->versionForTesting(), version);

    h.client->updateDocument(Platform::TextRope(QStringLiteral("ab\ncx")));
    ASSERT_EQ(h.sent.size(), 2);
    EXPECT_EQ(h.sent[1].value(u"method").toString(), QStringLiteral("textDocument/didChange"));
    EXPECT_EQ(h.lastParams().value(u"contentChanges").toArray(),
              (QJsonArray{QJsonObject{{QStringLiteral("text"), QStringLiteral("ab\ncx")}}}));
    EXPECT_EQ(h.client->versionForTesting(), version + 1);
}

// A large file's tokens and a small one's come out alike, whichever thread
// decodes them; tokens of a version the text has left are dropped, and the
// messages after an answer are handled after it.
TEST_F(LanguageServerClientTest, TokenAnswersOfEverySizeDecodeAlikeForTheirOwnVersionOnly)
{
    const QJsonObject capabilities{
        {QStringLiteral("semanticTokensProvider"),
         QJsonObject{{QStringLiteral("legend"),
                      QJsonObject{{QStringLiteral("tokenTypes"), QJsonArray{QStringLiteral("variable"), QStringLiteral("type")}}}}}}};
    for (const int lines : {3, 3000}) {
        QString text;
        QJsonArray data;
        QList<std::pair<qsizetype, qsizetype>> expected;  // start, length of each variable
        for (int line = 0; line < lines; ++line) {
            const QString name = QStringLiteral("a%1").arg(line);
            expected.append({text.size() + 4, name.size()});
            text += QStringLiteral("int ") + name + QStringLiteral(";\n");
            // A type token, a variable four units on, and one of a type the legend lacks.
            for (const int number : {line == 0 ? 0 : 1, 0, 3, 1, 0, 0, 4, int(name.size()), 0, 0, 0, 1, 1, 7, 0})
                data.append(number);
        }
        for (const int number : {lines + 5, 0, 1, 0, 0})  // past the last line: left out
            data.append(number);
        const QByteArray answerBytes
            = QJsonDocument(QJsonObject{{QStringLiteral("data"), data}}).toJson(QJsonDocument::Compact);
        Harness h(capabilities, QString());
        QStringList events;
        QList<LSPSemanticToken> received;
        h.client->onSemanticTokens = [&](const QList<LSPSemanticToken>& tokens) {
            events.append(QStringLiteral("tokens"));
            received = tokens;
        };
        auto askForTokens = [&] {
            h.client->updateDocument(Platform::TextRope(text));
            const qsizetype before = h.sent.size();
            ASSERT_TRUE(runEventsUntil([&] { return h.sent.size() > before; }));
            ASSERT_EQ(h.sent.last().value(u"method").toString(), QStringLiteral("textDocument/semanticTokens/full"));
        };
        auto hoverAfter = [&] {
            h.client->requestHover(0, [&](auto) { events.append(QStringLiteral("hover")); });
            h.answer(h.lastID(), R"({"contents":"int"})");
            ASSERT_TRUE(runEventsUntil([&] { return events.contains(QStringLiteral("hover")); }));
        };

        askForTokens();
        h.answer(h.lastID(), answerBytes.constData());
        hoverAfter();
        ASSERT_EQ(events, (QStringList{QStringLiteral("tokens"), QStringLiteral("hover")})) << lines;
        ASSERT_EQ(received.size(), 2 * lines) << lines;
        for (int line = 0; line < lines; ++line) {
            const LSPSemanticToken& type = received[2 * line];
            const LSPSemanticToken& variable = received[2 * line + 1];
            EXPECT_EQ(type.type, QStringLiteral("type"));
            EXPECT_EQ(type.range.location, expected[line].first - 4);
            EXPECT_EQ(type.range.length, 3);
            EXPECT_EQ(variable.type, QStringLiteral("variable"));
            EXPECT_EQ(variable.range.location, expected[line].first) << lines << " line " << line;
            EXPECT_EQ(variable.range.length, expected[line].second);
        }

        // The text changes before the answer arrives, or (a large answer) while
        // it is being decoded: its tokens are not given.
        for (const bool changeFirst : {true, false}) {
            if (!changeFirst && lines == 3)
                continue;  // a small answer is handled as it arrives
            events.clear();
            // A new version: the one answered is not asked for again.
            text += u'\n';
            askForTokens();
            const qint64 staleID = h.lastID();
            auto change = [&] {
                text += QStringLiteral("int late;\n");
                h.client->updateDocument(Platform::TextRope(text));
            };
            if (changeFirst)
                change();
            h.answer(staleID, answerBytes.constData());
            if (!changeFirst)
                change();
            hoverAfter();
            EXPECT_EQ(events, QStringList{QStringLiteral("hover")}) << lines << changeFirst;
        }
    }
}

// After an answer the client asks only for what changed since it and applies
// the server's edits (in any order) to the numbers it holds. Edits that do not
// fit them, or a refusal, bring the whole answer at once; an answer for a
// text changed since still counts for the next delta; a server without deltas
// is always asked for the whole answer.
TEST_F(LanguageServerClientTest, TokenDeltasApplyToTheLastAnswerOrFallBackToTheWholeOne)
{
    const auto capabilities = [](const QJsonValue& full) {
        return QJsonObject{{QStringLiteral("semanticTokensProvider"),
                            QJsonObject{{QStringLiteral("full"), full},
                                        {QStringLiteral("legend"),
                                         QJsonObject{{QStringLiteral("tokenTypes"),
                                                      QJsonArray{QStringLiteral("variable"), QStringLiteral("type")}}}}}}};
    };
    const QJsonValue deltas = QJsonObject{{QStringLiteral("delta"), true}};
    // Three lines "int aN;": a type and a variable on each.
    QString text = QStringLiteral("int a0;\nint a1;\nint a2;\n");
    const char* fullData = R"({"resultId":"1","data":[0,0,3,1,0, 0,4,2,0,0, 1,0,3,1,0, 0,4,2,0,0, 1,0,3,1,0, 0,4,2,0,0]})";
    using Spans = QList<std::tuple<qsizetype, qsizetype, QString>>;
    const Spans whole{{0, 3, "type"}, {4, 2, "variable"}, {8, 3, "type"}, {12, 2, "variable"}, {16, 3, "type"}, {20, 2, "variable"}};
    const auto spans = [](const QList<LSPSemanticToken>& tokens) {
        Spans out;
        for (const LSPSemanticToken& token : tokens)
            out.append({token.range.location, token.range.length, token.type});
        return out;
    };

    Harness h(capabilities(deltas), QString());
    Spans received;
    int answers = 0;
    h.client->onSemanticTokens = [&](const QList<LSPSemanticToken>& tokens) {
        received = spans(tokens);
        ++answers;
    };
    const auto ask = [&](const QString& newText) {
        const qsizetype before = h.sent.size();
        h.client->updateDocument(Platform::TextRope(newText));
        EXPECT_TRUE(runEventsUntil([&] { return h.sent.size() > before && h.sent.last().contains(u"id"); }));
        return h.sent.last();
    };
    const auto answerRaw = [&](const QJsonObject& message) {
        QJsonObject framed = message;
        framed.insert(QStringLiteral("jsonrpc"), QStringLiteral("2.0"));
        framed.insert(QStringLiteral("id"), h.lastID());
        h.client->receiveForTesting(frameLSPMessage(framed));
    };

    QJsonObject request = ask(text);
    EXPECT_EQ(request.value(u"method").toString(), QStringLiteral("textDocument/semanticTokens/full"));
    h.answer(h.lastID(), fullData);
    EXPECT_EQ(received, whole);

    // "a1" became "bb1" and the last variable a type: two edits, the later one first.
    text = QStringLiteral("int a0;\nint bb1;\nint a2;\n");
    request = ask(text);
    EXPECT_EQ(request.value(u"method").toString(), QStringLiteral("textDocument/semanticTokens/full/delta"));
    EXPECT_EQ(request.value(u"params").toObject().value(u"previousResultId").toString(), QStringLiteral("1"));
    h.answer(h.lastID(), R"({"resultId":"2","edits":[{"start":28,"deleteCount":1,"data":[1]},{"start":17,"deleteCount":1,"data":[3]}]})");
    EXPECT_EQ(received, (Spans{{0, 3, "type"}, {4, 2, "variable"}, {8, 3, "type"}, {12, 3, "variable"}, {17, 3, "type"}, {21, 2, "type"}}));
    // The whole answer's numbers over the text as it is now.
    const Spans wholeNow{{0, 3, "type"}, {4, 2, "variable"}, {8, 3, "type"}, {12, 2, "variable"}, {17, 3, "type"}, {21, 2, "variable"}};

    // Edits that cannot be applied to what the client holds, and a refusal.
    const QJsonObject refusal{{QStringLiteral("error"), QJsonObject{{QStringLiteral("code"), -32803}, {QStringLiteral("message"), QStringLiteral("stale")}}}};
    const struct {
        const char* name;
        QJsonObject answer;
    } misfits[] = {
        {"past the end", json(R"({"result":{"resultId":"x","edits":[{"start":29,"deleteCount":2,"data":[]}]}})").toObject()},
        {"crossing", json(R"({"result":{"resultId":"x","edits":[{"start":5,"deleteCount":5},{"start":7,"deleteCount":1}]}})").toObject()},
        {"negative", json(R"({"result":{"resultId":"x","edits":[{"start":-1,"deleteCount":0,"data":[1]}]}})").toObject()},
        {"not a count", json(R"({"result":{"resultId":"x","edits":[{"start":"3","deleteCount":0}]}})").toObject()},
        {"refused", refusal},
    };
    for (const auto& misfit : misfits) {
        text += u' ';
        request = ask(text);
        ASSERT_EQ(request.value(u"method").toString(), QStringLiteral("textDocument/semanticTokens/full/delta")) << misfit.name;
        const int answersBefore = answers;
        answerRaw(misfit.answer);
        EXPECT_EQ(answers, answersBefore) << misfit.name;
        // The whole answer is asked for at once, without waiting for a change.
        ASSERT_EQ(h.sent.last().value(u"method").toString(), QStringLiteral("textDocument/semanticTokens/full")) << misfit.name;
        EXPECT_FALSE(h.lastParams().contains(u"previousResultId"));
        h.answer(h.lastID(), fullData);
        EXPECT_EQ(received, wholeNow) << misfit.name;
    }

    // The text changes before the answer comes: no tokens, but the next delta counts from it.
    text += u' ';
    ask(text);
    const qint64 staleID = h.lastID();
    text += u' ';
    h.client->updateDocument(Platform::TextRope(text));
    const int answersBefore = answers;
    h.answer(staleID, R"({"resultId":"7","edits":[]})");
    EXPECT_EQ(answers, answersBefore);
    ASSERT_TRUE(runEventsUntil([&] { return h.sent.last().contains(u"id") && h.lastID() > staleID; }));
    EXPECT_EQ(h.lastParams().value(u"previousResultId").toString(), QStringLiteral("7"));
    // A delta request answered with the whole set of tokens takes it.
    h.answer(h.lastID(), fullData);
    EXPECT_EQ(received, wholeNow);

    Harness plain(capabilities(true), QString());
    plain.client->updateDocument(Platform::TextRope(text));
    ASSERT_TRUE(runEventsUntil([&] { return plain.sent.size() == 2; }));
    plain.answer(plain.lastID(), fullData);
    plain.client->updateDocument(Platform::TextRope(text + u' '));
    ASSERT_TRUE(runEventsUntil([&] { return plain.sent.size() == 4; }));
    EXPECT_EQ(plain.sent.last().value(u"method").toString(), QStringLiteral("textDocument/semanticTokens/full"));
}

namespace {

// The numbers a server sends for `text`: every word is a token, outside "//"
// comments, of type 0 for a short word and 1 for a longer one, and 7 (not in
// the legend) for "skip".
LanguageServerClient::SemanticTokenNumbers numbersOf(const QString& text)
{
    LanguageServerClient::SemanticTokenNumbers numbers;
    qint64 line = 0, lineStart = 0, lastLine = 0, lastCharacter = 0;
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] == u'\n') {
            ++line;
            lineStart = ++i;
            continue;
        }
        if (text.mid(i, 2) == QLatin1String("//")) {
            while (i < text.size() && text[i] != u'\n')
                ++i;
            continue;
        }
        if (!text[i].isLetter()) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && text[end].isLetter())
            ++end;
        const qint64 character = i - lineStart;
        const QStringView word = QStringView(text).mid(i, end - i);
        numbers.insert(numbers.end(), {line - lastLine, line == lastLine ? character - lastCharacter : character,
                                       end - i, word == u"skip" ? 7 : word.size() > 3 ? 1 : 0, 0});
        lastLine = line;
        lastCharacter = character;
        i = end;
    }
    return numbers;
}

} // namespace

// After an edit the tokens are placed again only where the numbers changed
// or the edits reached: the result is the whole answer placed afresh, and
// outside the changed span it is the last answer moved with the edits.
TEST_F(LanguageServerClientTest, ChangedTokensArePlacedAgainAroundTheEditsAlone)
{
    using Change = LanguageServerClient::ContentChange;
    const QString before = QStringLiteral("int alpha = beta;\n// a comment here\nskip gamma delta;\n\nlast word\n");
    const struct {
        const char* name;
        QList<Change> edits;
        // The span reaches from the last token shown before the edits to the
        // first after them, not over the whole text.
        bool local;
    } cases[] = {
        {"a letter typed inside a name", {{6, 0, QStringLiteral("x")}}, true},
        {"a space before a name with more on its line", {{4, 0, QStringLiteral(" ")}}, true},
        {"a line break in the middle", {{17, 0, QStringLiteral("\nnew line")}}, true},
        // The numbers of every token stay; their places move.
        {"typing in a comment on a line of its own", {{25, 0, QStringLiteral("xyz")}}, true},
        {"a line with its tokens deleted", {{36, 18, QString()}}, true},
        {"edits at both ends, folded", {{0, 0, QStringLiteral("top ")}, {60, 0, QStringLiteral(" end")}}, false},
        {"an edit at the very start", {{0, 3, QStringLiteral("long")}}, true},
        {"an edit at the very end", {{before.size(), 0, QStringLiteral("more")}}, true},
        {"a name that becomes one the legend lacks", {{55, 4, QStringLiteral("skip")}}, true},
        {"nothing changed", {}, true},
    };
    const qsizetype typeCount = 2;
    for (const auto& c : cases) {
        QString after = before;
        PendingTextChange edits;
        for (const Change& edit : c.edits) {
            after.replace(edit.location, edit.removedLength, edit.text);
            edits.add(Platform::TextChange{edit.location, edit.removedLength, edit.text.size()});
        }
        const auto oldNumbers = numbersOf(before), newNumbers = numbersOf(after);
        const auto placed = LanguageServerClient::placeSemanticTokens(oldNumbers, Platform::TextRope(before), typeCount);
        const auto change = LanguageServerClient::placeChangedSemanticTokens(oldNumbers, placed, edits, newNumbers,
                                                                             Platform::TextRope(after), typeCount);
        ASSERT_TRUE(change) << c.name;
        const auto fresh = LanguageServerClient::placeSemanticTokens(newNumbers, Platform::TextRope(after), typeCount);
        EXPECT_EQ(change->placed, fresh) << c.name;
        // Outside the span: the old tokens, those after it moved by the growth.
        const qsizetype growth = after.size() - before.size();
        const Platform::TextRange span = change->changedSpan;
        for (const auto& token : fresh) {
            if (token.start < 0 || (token.start < span.end() && token.start + token.length > span.location))
                continue;
            const qsizetype oldStart = token.start >= span.end() ? token.start - growth : token.start;
            EXPECT_TRUE(std::ranges::any_of(placed, [&](const auto& old) {
                return old.start == oldStart && old.length == token.length && old.type == token.type;
            })) << c.name << " at " << token.start;
        }
        if (c.local)
            EXPECT_LT(span.length, 40) << c.name;
    }

    // Edits that do not say how the text changed (a growth of two where one
    // letter came): the tokens after them would land in the wrong place, so
    // nothing is placed from the old ones.
    const QString text = QStringLiteral("a b c");
    const QString grown = QStringLiteral("ax b c");
    PendingTextChange wrong;
    wrong.add(Platform::TextChange{1, 0, 2});
    const auto oldNumbers = numbersOf(text);
    EXPECT_FALSE(LanguageServerClient::placeChangedSemanticTokens(
        oldNumbers, LanguageServerClient::placeSemanticTokens(oldNumbers, Platform::TextRope(text), typeCount), wrong,
        numbersOf(grown), Platform::TextRope(grown), typeCount));
}

// The tokens wait for a pause as long as the usual delay, or five times as
// long as the server's last answer took, at most 3 s; a version whose tokens
// came in, or are on their way, is not asked for again.
TEST_F(LanguageServerClientTest, TokensAreAskedOncePerVersionAndLaterOfASlowServer)
{
    Harness h(QJsonObject{{QStringLiteral("semanticTokensProvider"), QJsonObject{}}});
    const struct {
        double answerSeconds;
        double pause;
    } pauses[] = {{0, 0.35}, {0.05, 0.35}, {0.2, 1.0}, {0.5, 2.5}, {2, 3.0}, {60, 3.0}};
    for (const auto& c : pauses) {
        h.client->setTokensAnswerSecondsForTesting(c.answerSeconds);
        EXPECT_DOUBLE_EQ(h.client->tokensDelayForTesting(), c.pause) << c.answerSeconds;
    }
    h.client->setTokensAnswerSecondsForTesting(0);

    int answers = 0;
    h.client->onSemanticTokens = [&](const QList<LSPSemanticToken>&) { ++answers; };
    const auto tokenRequests = [&] {
        return std::count_if(h.sent.begin(), h.sent.end(), [](const QJsonObject& message) {
            return message.value(u"method").toString().startsWith(QStringLiteral("textDocument/semanticTokens"));
        });
    };
    const auto settled = [] { return runEventsUntil([] { return Platform::Dispatch::delayedWorkItemCount() == 0; }); };

    // The text the server holds: its tokens are asked for once and answered.
    h.client->updateDocument(Platform::TextRope(QStringLiteral("ab\ncd")));
    ASSERT_TRUE(runEventsUntil([&] { return tokenRequests() == 1; }));
    h.answer(h.lastID(), R"({"data":[]})");
    EXPECT_EQ(answers, 1);
    // The same text again: the answer stands.
    h.client->updateDocument(Platform::TextRope(QStringLiteral("ab\ncd")));
    ASSERT_TRUE(settled());
    EXPECT_EQ(tokenRequests(), 1);

    // A new version is asked for; while its answer is on its way, the same text
    // again asks nothing more.
    h.client->updateDocument(Platform::TextRope(QStringLiteral("ab\ncde")));
    ASSERT_TRUE(runEventsUntil([&] { return tokenRequests() == 2; }));
    h.client->updateDocument(Platform::TextRope(QStringLiteral("ab\ncde")));
    ASSERT_TRUE(settled());
    EXPECT_EQ(tokenRequests(), 2);
    h.answer(h.lastID(), R"({"data":[]})");
    EXPECT_EQ(answers, 2);

    // An edit the editor holds back puts the waiting request off; sending it asks again.
    h.client->updateDocument(Platform::TextRope(QStringLiteral("ab\ncdeX")));
    h.client->editPending();
    ASSERT_TRUE(settled());
    EXPECT_EQ(tokenRequests(), 2);

    // An answer to a version the text has left is no answer for the new one.
    h.client->updateDocument(Platform::TextRope(QStringLiteral("ab\ncdef")));
    ASSERT_TRUE(runEventsUntil([&] { return tokenRequests() == 3; }));
    const qint64 staleID = h.lastID();
    h.client->updateDocument(Platform::TextRope(QStringLiteral("ab\ncdefg")));
    h.answer(staleID, R"({"data":[]})");
    EXPECT_EQ(answers, 2);
    ASSERT_TRUE(runEventsUntil([&] { return tokenRequests() == 4; }));
}

// Changes by ranges: several in one message count each in the text the earlier
// ones left; a change outside the copy is refused and leaves it whole; a client
// not past its handshake only keeps its copy up to date.
TEST_F(LanguageServerClientTest, IncrementalChangesCountInTheTextTheEarlierOnesLeft)
{
    const QJsonObject incremental{{QStringLiteral("textDocumentSync"), QJsonObject{{QStringLiteral("change"), 2}}}};
    Harness h(incremental, QStringLiteral("ab\ncd\nef"));
    ASSERT_TRUE(h.client->changeDocument({{3, 0, QStringLiteral("X\n")}, {8, 2, QStringLiteral("Z")}}));
    EXPECT_EQ(h.client->documentText().toString(), QStringLiteral("ab\nX\ncd\nZ"));
    ASSERT_EQ(h.sent.size(), 1);
    const QJsonArray changes = h.lastParams().value(u"contentChanges").toArray();
    ASSERT_EQ(changes.size(), 2);
    const auto range = [&](int i) {
        const QJsonObject r = changes[i].toObject().value(u"range").toObject();
        const QJsonObject start = r.value(u"start").toObject(), end = r.value(u"end").toObject();
        return std::array<qint64, 4>{start.value(u"line").toInteger(), start.value(u"character").toInteger(),
                                     end.value(u"line").toInteger(), end.value(u"character").toInteger()};
    };
    EXPECT_EQ(range(0), (std::array<qint64, 4>{1, 0, 1, 0}));
    // After the first change "ef" is on line 3.
    EXPECT_EQ(range(1), (std::array<qint64, 4>{3, 0, 3, 2}));
    EXPECT_EQ(changes[1].toObject().value(u"text").toString(), QStringLiteral("Z"));

    EXPECT_FALSE(h.client->changeDocument({{0, 1, QStringLiteral("q")}, {9, 3, QString()}}));
    EXPECT_EQ(h.client->documentText().toString(), QStringLiteral("ab\nX\ncd\nZ"));
    EXPECT_EQ(h.sent.size(), 1);

    // A server that asks for the whole text gets it, after the same changes.
    Harness whole(QJsonObject{{QStringLiteral("textDocumentSync"), 1}}, QStringLiteral("ab\ncd"));
    ASSERT_TRUE(whole.client->changeDocument({{2, 1, QStringLiteral(" ")}}));
    EXPECT_EQ(whole.lastParams().value(u"contentChanges").toArray(),
              (QJsonArray{QJsonObject{{QStringLiteral("text"), QStringLiteral("ab cd")}}}));

    Harness notReady(std::nullopt, QStringLiteral("ab"));
    ASSERT_TRUE(notReady.client->changeDocument({{2, 0, QStringLiteral("c")}}));
    EXPECT_EQ(notReady.client->documentText().toString(), QStringLiteral("abc"));
    EXPECT_TRUE(notReady.sent.isEmpty());
}

TEST_F(LanguageServerClientTest, BadStreamStopsTheClient)
{
    Harness h;
    bool called = false;
    bool running = true;
    h.client->onStateChange = [&](bool value) { running = value; };
    h.client->requestHover(0, [&](auto) { called = true; });
    h.client->receiveForTesting("Content-Length: 5x\r\n\r\n{}");
    EXPECT_TRUE(h.client->isStopped());
    EXPECT_TRUE(h.client->lastError());
    EXPECT_FALSE(running);
    EXPECT_FALSE(called);
}

TEST_F(LanguageServerClientTest, ServerMessages)
{
    Harness h(QJsonObject{}, QStringLiteral("int x;\n"));
    QList<LSPDiagnostic> published;
    h.client->onDiagnostics = [&](const QList<LSPDiagnostic>& value) { published = value; };
    h.client->receiveForTesting(frameLSPMessage(
        {{QStringLiteral("method"), QStringLiteral("textDocument/publishDiagnostics")},
         {QStringLiteral("params"),
          QJsonObject{{QStringLiteral("uri"), fileURL.toString(QUrl::FullyEncoded)},
                      {QStringLiteral("diagnostics"), json(qPrintable(QStringLiteral(R"([{"range":%1,"severity":2,"message":"unused"}])").arg(range(0, 4, 0, 5))))}}}}));
    ASSERT_EQ(published.size(), 1);
    EXPECT_EQ(published[0].range, (Platform::TextRange{4, 1}));
    EXPECT_EQ(published[0].severity, 2);

    // A request from the server is answered, even one the client does not know.
    h.client->receiveForTesting(frameLSPMessage({{QStringLiteral("id"), 77},
                                                 {QStringLiteral("method"), QStringLiteral("window/unknown")}}));
    ASSERT_FALSE(h.sent.isEmpty());
    EXPECT_EQ(h.sent.last().value(u"id").toInteger(), 77);
    EXPECT_TRUE(h.sent.last().contains(u"error"));
}

TEST_F(LanguageServerClientTest, LargeMessagesAreParsedAwayFromTheCallerYetHandledInOrder)
{
    Harness h;
    QStringList order;
    h.client->requestHover(0, [&](std::optional<LSPHover> hover) { order.append(hover ? QString::number(hover->text.size()) : QStringLiteral("none")); });
    const qint64 large = h.lastID();
    h.client->requestHover(1, [&](std::optional<LSPHover> hover) { order.append(hover ? hover->text : QStringLiteral("none")); });
    const qint64 small = h.lastID();
    const QString longText(400'000, u'x');
    QByteArray bytes = frameLSPMessage({{QStringLiteral("id"), large},
                                        {QStringLiteral("result"), QJsonObject{{QStringLiteral("contents"), longText}}}});
    bytes += frameLSPMessage({{QStringLiteral("id"), small}, {QStringLiteral("result"), QJsonObject{{QStringLiteral("contents"), QStringLiteral("int x")}}}});
    h.client->receiveForTesting(bytes);
    // The small answer waits behind the large one being parsed.
    EXPECT_TRUE(order.isEmpty());
    QElapsedTimer timer;
    timer.start();
    while (order.size() < 2 && timer.elapsed() < eventWaitLimitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(order, (QStringList{QString::number(longText.size()), QStringLiteral("int x")}));

    // A large body that is not an object stops the client once what came before it is handled.
    bool after = false;
    h.client->requestHover(0, [&](auto) { order.append(QStringLiteral("before")); });
    const qint64 before = h.lastID();
    h.client->requestHover(0, [&](auto) { after = true; });
    bytes = frameLSPMessage({{QStringLiteral("id"), before}, {QStringLiteral("result"), QJsonValue()}});
    const QByteArray broken = "[" + QByteArray(300'000, ' ') + "1]";
    bytes += "Content-Length: " + QByteArray::number(broken.size()) + "\r\n\r\n" + broken;
    bytes += frameLSPMessage({{QStringLiteral("id"), h.lastID()}, {QStringLiteral("result"), QJsonValue()}});
    h.client->receiveForTesting(bytes);
    timer.restart();
    while (!h.client->isStopped() && timer.elapsed() < eventWaitLimitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(h.client->isStopped());
    EXPECT_EQ(order.last(), QStringLiteral("before"));
    EXPECT_FALSE(after);
}
