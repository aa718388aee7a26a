/*
 * Checks that a session of windows and documents survives conversion to JSON and back, and pins
 * down the stored form. One group of tests starts from values built in code by fullSession(),
 * encodes them and looks at the bytes or decodes them again. The other starts from a small stored
 * session, changes one record through withWindow() or withDocument(), and sees whether decoding
 * accepts the result. The tests share no mutable state, so they can run in any order.
 */
#include "DocumentsTestSupport.h"

#include <Korvex/Documents/SessionState.h>
#include <Korvex/Documents/UUIDText.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <functional>

namespace {

// Bad sessions are derived from one good session, so a refusal can be traced to the single value
// that was changed.
class SessionStateTest : public DocumentsTest {
protected:
    static QJsonObject minimal() { return QJsonDocument::fromJson(fixture("sessions/minimal.json")).object(); }

    // Changes one record of the minimal session: the window, or its document.
    static QByteArray withWindow(const std::function<void(QJsonObject&)>& change)
    {
        QJsonObject session = minimal();
        QJsonArray windows = session["windows"].toArray();
        // toObject() and toArray() return copies, so a change reaches the session only if each
        // level is written back into its parent: window into windows, then windows into session.
        // Dropping either assignment would test the unchanged session.
        QJsonObject window = windows[0].toObject();
        change(window);
        windows[0] = window;
        session["windows"] = windows;
        return QJsonDocument(session).toJson();
    }

    static QByteArray withDocument(const std::function<void(QJsonObject&)>& change)
    {
        // Reuses withWindow() for the outer levels and does the same copy, change and write back
        // for the first document.
        return withWindow([&](QJsonObject& window) {
            QJsonArray documents = window["documents"].toArray();
            QJsonObject document = documents[0].toObject();
            change(document);
            documents[0] = document;
            window["documents"] = documents;
        });
    }
};

// Sets the optional fields across three documents: one with a file, one with its text inline and
// one whose text is in a separate file. The tab IDs are random, so two calls never give equal
// sessions; a test that compares must hold on to one result.
SessionState fullSession()
{
    DocumentState file;
    file.fileURL = QUrl::fromLocalFile(QStringLiteral("/home/user/a file #1.txt"));
    file.encoding = TextEncoding::utf8WithBOM();
    file.cursorPosition = 42;
    file.scrollPosition = QPointF(0, 1234.5);
    file.selectedRange = {40, 2};
    file.tabID = QUuid::createUuid();
    file.isPinned = true;
    file.isModified = false;
    // 9007199254740993 is 2^53 + 1. If the number passed through a double it would come back as
    // 9007199254740992, and the round trip would fail.
    file.bookmarks = QList<qint64>{1, 7, 9007199254740993};  // beyond a double's exact integers
    file.lineEnding = LineEnding::crlf;

    DocumentState untitled;
    untitled.encoding = TextEncoding::big5();
    untitled.tabID = QUuid::createUuid();
    untitled.content = QStringLiteral("草稿\n第二行");
    untitled.isModified = true;
    untitled.untitledName = QStringLiteral("Untitled 2");

    DocumentState large;
    large.tabID = QUuid::createUuid();
    large.contentFile = QStringLiteral("/data/Korvex/Session/x.txt");

    SessionState::WindowState first;
    first.frame = QRectF(10.5, 20, 1200, 800);
    first.isPinned = true;
    first.documents = {file, untitled, large};
    first.activeDocumentIndex = 1;
    first.sidebarWidth = 312.5;
    first.sidebarVisible = false;
    first.splitVisible = true;
    first.splitRatio = 0.25;
    first.paneLayout = 4;
    first.paneDocumentIDs = QStringList{uuidText(untitled.tabID), QString()};
    first.foldedLocation = 3;
    first.foldedLength = 10;
    first.foldedRanges = QList<Platform::TextRange>{{3, 10}, {50, 4}};

    SessionState session;
    // The second window keeps its defaults, which shows the form written when no optional field is
    // set.
    session.windows = {first, SessionState::WindowState()};
    return session;
}

TEST_F(SessionStateTest, RoundTrips)
{
    for (const SessionState& session : {fullSession(), SessionState()}) {
        const auto json = session.encode();
        ASSERT_TRUE(json);
        const auto decoded = SessionState::decode(*json);
        ASSERT_TRUE(decoded) << qPrintable(decoded.error().description);
        EXPECT_EQ(*decoded, session);
    }
    // The windows key is written even when the list is empty. Decoding needs that, because "{}" is
    // refused as a session.
    EXPECT_EQ(*SessionState().encode(), QByteArray(R"({"windows":[]})"));
}

TEST_F(SessionStateTest, WritesTheStoredForm)
{
    const SessionState session = fullSession();
    const QByteArray json = *session.encode();
    // The untitled document's text has a line break, but JSON writes it as an escape, so a raw
    // line feed here could only come from indented output.
    EXPECT_FALSE(json.contains('\n'));
    const QJsonObject window = QJsonDocument::fromJson(json)["windows"][0].toObject();
    // A frame is a pair of pairs, origin then size: [[10.5, 20], [1200, 800]]. The flat form of
    // four numbers is refused when decoding.
    EXPECT_EQ(window["frame"].toArray(), (QJsonArray{QJsonArray{10.5, 20}, QJsonArray{1200, 800}}));
    const QJsonObject file = window["documents"][0].toObject();
    EXPECT_EQ(file["tabID"].toString(), uuidText(session.windows[0].documents[0].tabID));
    EXPECT_EQ(file["tabID"].toString(), file["tabID"].toString().toUpper());
    // The space becomes %20 and the # becomes %23. Left as it is, the # would start a URL fragment
    // and cut the path short at "a file ".
    EXPECT_EQ(file["fileURL"].toString(), QStringLiteral("file:///home/user/a%20file%20%231.txt"));
    EXPECT_EQ(file["encoding"]["bom"].toString(), QStringLiteral("77u/"));
    EXPECT_EQ(file["lineEnding"].toString(), QStringLiteral("crlf"));
    EXPECT_EQ(file["selectedRange"].toArray(), (QJsonArray{40, 2}));
    // An unset optional field leaves its key out altogether instead of storing null.
    EXPECT_FALSE(file.contains("content"));
    const QJsonObject untitled = window["documents"][1].toObject();
    EXPECT_FALSE(untitled.contains("fileURL"));
    EXPECT_FALSE(untitled["encoding"].toObject().contains("bom"));
    const QJsonObject plain = QJsonDocument::fromJson(json)["windows"][1].toObject();
    // keys() returns the names in sorted order, whatever order they were written in. These six are
    // present even in a default window, while the seven optional split, pane and folding keys are
    // not.
    EXPECT_EQ(plain.keys(), (QStringList{"activeDocumentIndex", "documents", "frame", "isPinned", "sidebarVisible",
                                         "sidebarWidth"}));
}

TEST_F(SessionStateTest, MissingOptionalKeysAreAbsent)
{
    const auto session = SessionState::decode(fixture("sessions/minimal.json"));
    ASSERT_TRUE(session) << qPrintable(session.error().description);
    ASSERT_EQ(session->windows.size(), 1);
    const SessionState::WindowState& window = session->windows[0];
    EXPECT_EQ(window.frame, QRectF(100, 200, 900, 600));
    // For an optional, this asks whether a value is held, so a stored default such as an empty
    // list would count as present and fail the check.
    EXPECT_FALSE(window.splitVisible || window.splitRatio || window.paneLayout || window.paneDocumentIDs
                 || window.foldedLocation || window.foldedLength || window.foldedRanges);
    ASSERT_EQ(window.documents.size(), 1);
    const DocumentState& document = window.documents[0];
    EXPECT_EQ(document.tabID, QUuid(QStringLiteral("6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B")));
    EXPECT_EQ(document.encoding, TextEncoding::utf8());
    EXPECT_FALSE(document.fileURL || document.content || document.contentFile || document.isModified
                 || document.bookmarks || document.lineEnding || document.untitledName);

    // Optional keys holding null read as absent; unknown keys are ignored.
    const auto withNulls = SessionState::decode(withDocument([](QJsonObject& document) {
        document["content"] = QJsonValue::Null;
        document["lineEnding"] = QJsonValue::Null;
        document["somethingNew"] = 5;
    }));
    ASSERT_TRUE(withNulls);
    EXPECT_FALSE(withNulls->windows[0].documents[0].content);
    EXPECT_FALSE(withNulls->windows[0].documents[0].lineEnding);
}

TEST_F(SessionStateTest, AnyBadValueFailsTheWholeSession)
{
    using Change = std::function<void(QJsonObject&)>;
    struct Case {
        const char* label;
        QByteArray json;
    };
    // The returned function captures key and value by copy, because both parameters are gone by
    // the time it runs.
    const auto set = [](const char* key, QJsonValue value) -> Change {
        return [=](QJsonObject& record) { record[QLatin1String(key)] = value; };
    };
    const auto drop = [](const char* key) -> Change {
        return [=](QJsonObject& record) { record.remove(QLatin1String(key)); };
    };
    // Each entry breaks one rule. 9223372036854775808.0 is 2^63, one more than a signed 64-bit
    // integer can hold. The braced tab ID is a form QUuid itself can parse, so the decoder has to
    // be stricter than QUuid.
    const Case cases[] = {
        {"tab id not a UUID, in the second window", fixture("sessions/bad-tab-id.json")},
        {"tab id in braces", withDocument(set("tabID", "{6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b}"))},
        {"line ending in upper case", withDocument(set("lineEnding", "CRLF"))},
        {"required key missing", withDocument(drop("isPinned"))},
        {"required key null", withWindow(set("sidebarWidth", QJsonValue::Null))},
        {"boolean as a number", withWindow(set("isPinned", 1))},
        {"fraction for an integer", withDocument(set("cursorPosition", 1.5))},
        {"integer beyond 64 bits", withDocument(set("cursorPosition", 9223372036854775808.0))},
        {"frame of the wrong shape", withWindow(set("frame", QJsonArray{1, 2, 3, 4}))},
        {"range of three numbers", withDocument(set("selectedRange", QJsonArray{1, 2, 3}))},
        {"invalid file URL", withDocument(set("fileURL", "http://[::1"))},
        {"encoding without its numbers", withDocument(set("encoding", QJsonObject{{"name", "UTF-8"}}))},
        {"bookmark that is a string", withDocument(set("bookmarks", QJsonArray{1, "2"}))},
        {"pane id that is a number", withWindow(set("paneDocumentIDs", QJsonArray{1}))},
        {"folded range of strings", withWindow(set("foldedRanges", QJsonArray{QJsonArray{"a", "b"}}))},
        {"document that is not an object", withWindow(set("documents", QJsonArray{7}))},
        {"windows missing", QByteArray("{}")},
        {"not an object", QByteArray("[]")},
        {"not JSON", fixture("sessions/not-json.json")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto session = SessionState::decode(c.json);
        EXPECT_FALSE(session);
    }
    // Values a restore must bound are not bounded here.
    EXPECT_TRUE(SessionState::decode(withWindow(set("paneLayout", 3))));
    EXPECT_TRUE(SessionState::decode(withWindow(set("sidebarWidth", -40))));
    // This is 2^63 - 1, the largest value accepted. It also shows that the number is read as an
    // integer, since a double would round it up to the 2^63 refused above.
    EXPECT_TRUE(SessionState::decode(withDocument(set("cursorPosition", 9223372036854775807LL))));
}

TEST_F(SessionStateTest, NonFiniteNumbersCannotBeEncoded)
{
    // JSON has no notation for NaN or infinity, so encoding must fail as a whole. The cases cover
    // a rectangle, a plain number, an optional one and a point inside a document.
    for (const std::function<void(SessionState::WindowState&)>& spoil :
         std::initializer_list<std::function<void(SessionState::WindowState&)>>{
             [](auto& window) { window.frame.setWidth(NAN); },
             [](auto& window) { window.sidebarWidth = INFINITY; },
             [](auto& window) { window.splitRatio = NAN; },
             [](auto& window) { window.documents[0].scrollPosition.setY(-INFINITY); },
         }) {
        // A fresh session for each case keeps the earlier spoiled value from causing the failure.
        SessionState session = fullSession();
        spoil(session.windows[0]);
        EXPECT_FALSE(session.encode());
    }
}

} // namespace
