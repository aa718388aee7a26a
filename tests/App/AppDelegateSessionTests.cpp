/*
 * Checks what survives the end of an AppDelegate: the session written by SessionStore, its copy in
 * the settings, sidecar files for large texts, and the copies in RecoveryStore. The usual pattern
 * is to launch, change documents, save, call endAbruptly() and launch again, then compare what
 * comes back. Stored data stays in place between the launches of a test, so the order of saving,
 * ending and launching decides what the next launch finds. Other tests damage or redirect that
 * data first and check what the app falls back to or keeps.
 */
#include "AppTestSupport.h"

#include <Korvex/App/SessionSaveNotice.h>

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/UUIDText.h>
#include <Korvex/Editor/EditorViewController.h>

#include <Platform/UI/WindowFrame.h>

#include <QGuiApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>

namespace {

using Platform::Alert;

class SessionTest : public AppShellTest {
protected:
    static std::shared_ptr<Document> shown(DocumentWindow* window) { return window->editor().document(); }

    // Adds to the text already there and marks the document modified, so it counts as unsaved. It
    // changes the document directly, not through the text view.
    static void type(DocumentWindow* window, const QString& text)
    {
        const std::shared_ptr<Document>& document = shown(window);
        document->setContent(document->content() + text);
        document->isModified = true;
    }

    QString sessionFile() const { return path("Session/session.json"); }
};

// Saves three windows of different kinds: an unchanged file, a short unsaved text in a pinned
// window, and a large unsaved text with a name of its own. The file goes into the blank launch
// window, hence three windows and not four.
TEST_F(SessionTest, WindowsAndTheirTextsComeBackAfterARestart)
{
    const QUrl file = writeFile("notes.txt", "on disk\n");
    const QString large = QString(100000, QChar(0x6F22));  // 300,000 UTF-8 bytes: a sidecar
    {
        AppDelegate& first = launch();
        first.openDocument(file);
        DocumentWindow* untitled = first.createNewDocumentWindow();
        type(untitled, "typed, never saved");
        untitled->setPinned(true);
        DocumentWindow* big = first.createNewDocumentWindow();
        type(big, large);
        shown(big)->untitledName = "big.md";
        ASSERT_EQ(first.windowControllers().size(), 3);
        ASSERT_TRUE(first.saveSession());
        endAbruptly();
    }
    // Just one .txt is expected, so the short unsaved text must have been kept in the session
    // itself.
    ASSERT_EQ(QDir(path("Session")).entryList({"*.txt"}).size(), 1) << "the large text went to a sidecar";

    AppDelegate& second = launch();
    ASSERT_EQ(second.windowControllers().size(), 3);
    const QList<DocumentWindow*>& windows = second.windowControllers();
    EXPECT_EQ(shown(windows[0])->fileURL, file);
    EXPECT_EQ(shown(windows[0])->content(), "on disk\n");
    EXPECT_FALSE(shown(windows[0])->isModified);
    EXPECT_EQ(shown(windows[1])->content(), "typed, never saved");
    EXPECT_TRUE(shown(windows[1])->isModified);
    EXPECT_TRUE(windows[1]->isPinned());
    EXPECT_FALSE(windows[0]->isPinned());
    // The restored pinned window says so, as one pinned by hand does.
    EXPECT_TRUE(windows[1]->findChild<QLabel*>(QStringLiteral("pinIndicator")));
    EXPECT_FALSE(windows[0]->findChild<QLabel*>(QStringLiteral("pinIndicator")));
    EXPECT_EQ(shown(windows[2])->content(), large);
    EXPECT_EQ(shown(windows[2])->untitledName, "big.md");
    EXPECT_TRUE(second.reusableLaunchEditor() == nullptr);
}

TEST_F(SessionTest, TheSettingsCopyStandsInForADamagedSessionFile)
{
    {
        AppDelegate& first = launch();
        type(first.windowControllers().first(), "kept in both places");
        // A second window makes the restored session differ from a fresh start, which opens just
        // one.
        first.createNewDocumentWindow();
        ASSERT_TRUE(first.saveSession());
        endAbruptly();
    }
    // Cut off in the middle of an object, so parsing fails. Only the file is damaged; the copy in
    // the settings stays as it was saved.
    const QByteArray damaged = "{\"windows\": [ {\"frame\": ";
    writeFile("Session/session.json", damaged);

    AppDelegate& second = launch();
    ASSERT_EQ(second.windowControllers().size(), 2);
    EXPECT_EQ(shown(second.windowControllers().first())->content(), "kept in both places");
    // The damaged file is kept aside, not overwritten, when the session is next written.
    ASSERT_TRUE(second.saveSession());
    const QStringList keptAside = QDir(path("Session")).entryList({"session.json.*.bad"});
    ASSERT_EQ(keptAside.size(), 1);
    EXPECT_EQ(readFile(path("Session/" + keptAside.first())), damaged);
    EXPECT_TRUE(SessionStore::load().has_value());
}

// Two frames are written straight to the store, without a first launch. The one at 50000, 50000
// must be moved to touch the primary screen's available area; the one at 10, 20 must keep its
// frame exactly.
TEST_F(SessionTest, AWindowSavedOnAScreenThatIsGoneComesBackOnScreen)
{
    SessionState session;
    SessionState::WindowState away;
    away.frame = QRectF(50000, 50000, 700, 500);
    SessionState::WindowState here;
    here.frame = QRectF(10, 20, 700, 500);
    session.windows = {away, here};
    ASSERT_TRUE(SessionStore::save(session));
    AppDelegate& launched = launch();
    ASSERT_EQ(launched.windowControllers().size(), 2);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.intersects(launched.windowControllers().first()->geometry()));
    EXPECT_EQ(Platform::WindowFrame::saved(*launched.windowControllers().last()), QRect(10, 20, 700, 500));
}

TEST_F(SessionTest, AWindowComesBackWhereItWasLaunchAfterLaunch)
{
    {
        AppDelegate& first = launch();
        ASSERT_EQ(first.windowControllers().size(), 1);
        DocumentWindow* window = first.windowControllers().first();
        window->resize(640, 480);
        window->move(352, 220);
        ASSERT_TRUE(first.saveSession());
        endAbruptly();
    }
    // Each round restores, checks and saves again, so a small error would add up: a shift of 1
    // pixel per launch would show as x = 353 in the first round and go on growing.
    for (int relaunch = 0; relaunch < 3; ++relaunch) {
        AppDelegate& again = launch();
        ASSERT_EQ(again.windowControllers().size(), 1);
        DocumentWindow* window = again.windowControllers().first();
        EXPECT_EQ(window->pos(), QPoint(352, 220)) << relaunch;
        EXPECT_EQ(window->size(), QSize(640, 480)) << relaunch;
        ASSERT_TRUE(again.saveSession());
        endAbruptly();
    }
}

// Breaks both places a session is read from, the file and the settings copy; start-up must then
// behave as it does with no session.
TEST_F(SessionTest, NothingUsableStartsWithOneBlankWindow)
{
    writeFile("Session/session.json", "not json");
    Platform::UserDefaults::standard().setData("SessionState", "also not json");
    AppDelegate& launched = launch();
    ASSERT_EQ(launched.windowControllers().size(), 1);
    EXPECT_TRUE(launched.reusableLaunchEditor() != nullptr);
}

// A session file is read like any outside file: a sidecar is taken only from the
// session folder itself, by its "<UUID>.txt" name.
TEST_F(SessionTest, ASidecarIsReadOnlyFromTheSessionFolder)
{
    writeFile("secret.txt", "not for the session");
    const QUuid id = QUuid::createUuid();
    writeFile("Session/" + tabFileName(id), "the sidecar");
    QDir(path("Session")).mkpath(".");
    // A link with a proper sidecar name inside the session folder, so only its being a link can
    // rule it out.
    QFile::link(path("secret.txt"), path("Session/" + tabFileName(QUuid::createUuid())));
    // The link's random name was not kept, so it is read back from the folder: the pattern drops
    // the name that begins with id, the real sidecar's, and leaves the other.
    const QString linked = QDir(path("Session")).entryList({"*.txt"}, QDir::System | QDir::Files).filter(QRegularExpression("^(?!" + uuidText(id) + ")")).value(0);
    // Only the first row gives a real sidecar by its full path. The others are a file outside the
    // folder, a path that leaves it through .., the link, a relative path, and a name that is no
    // UUID.
    const struct {
        QString contentFile;
        QString expected;
    } cases[] = {
        {path("Session/" + tabFileName(id)), "the sidecar"},
        {path("secret.txt"), "inline"},
        {path("Session/../secret.txt"), "inline"},
        {path("Session/" + linked), "inline"},
        {"Session/" + tabFileName(id), "inline"},
        {path("Session/settings.json"), "inline"},
    };
    for (const auto& c : cases) {
        SessionState session;
        SessionState::WindowState window;
        DocumentState document;
        // Both an inline text and a file are given, so the restored content tells which was used;
        // a refused file must leave the inline text in place.
        document.content = "inline";
        document.contentFile = c.contentFile;
        document.isModified = true;
        window.documents = {document};
        session.windows = {window};
        ASSERT_TRUE(SessionStore::save(session));
        AppDelegate& launched = launch();
        ASSERT_EQ(launched.windowControllers().size(), 1);
        EXPECT_EQ(shown(launched.windowControllers().first())->content(), c.expected) << qPrintable(c.contentFile);
        endAbruptly();
    }
}

// Leaves two recovery copies with no session and accepts the offer to restore them. They must come
// back as unsaved documents with new identities, be covered by new copies at once, and return just
// once at the next launch.
TEST_F(SessionTest, RecoveryCopiesBecomeNewModifiedDocumentsAndAreReplacedBeforeRemoval)
{
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    RecoveryStore::write("first lost text", a);
    RecoveryStore::write("second lost text", b);
    answers = {Alert::firstButtonReturn};

    AppDelegate& launched = launch();
    QStringList texts;
    QSet<QUuid> ids;
    for (DocumentWindow* window : launched.windowControllers()) {
        for (const auto& document : window->editor().windowDocuments()) {
            // With a tab strip the launch window's blank tab stays beside the recovered ones.
            if (document->content().isEmpty() && !document->isModified)
                continue;
            texts.append(document->content());
            ids.insert(document->tabID);
            EXPECT_TRUE(document->isModified);
            EXPECT_EQ(document->displayName(), Localization::string("已復原"));
            EXPECT_EQ(document->untitledName, "已復原") << "kept as the source text, shown translated";
        }
    }
    texts.sort();
    EXPECT_EQ(texts, QStringList({"first lost text", "second lost text"}));
    EXPECT_FALSE(ids.contains(a) || ids.contains(b)) << "a recovered document has an identity of its own";
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(alerts.front().informative.contains("2")) << qPrintable(alerts.front().informative);

    // The old copies are gone, each replaced by a copy under the new identity, so a
    // second abrupt end right now still loses nothing.
    QStringList copies;
    for (const RecoveryStore::Entry& entry : RecoveryStore::entries()) {
        EXPECT_TRUE(ids.contains(entry.tabID));
        copies.append(entry.content);
    }
    copies.sort();
    EXPECT_EQ(copies, texts);
    endAbruptly();

    alerts.clear();
    // This test never calls saveSession(), so the session found now was written by the app itself.
    AppDelegate& again = launch();
    QStringList restored;
    for (DocumentWindow* window : again.windowControllers()) {
        for (const auto& document : window->editor().windowDocuments()) {
            if (!document->content().isEmpty())
                restored.append(document->content());
        }
    }
    restored.sort();
    EXPECT_EQ(restored, texts) << "restored once, from the session; the copies add no duplicates";
    EXPECT_TRUE(alerts.empty());
}

// Recovery takes files from the recovery folder itself: a link placed there is not
// followed, and whatever it points to is never opened as a lost text.
TEST_F(SessionTest, ALinkInTheRecoveryFolderIsNotRecovered)
{
    writeFile("private.txt", "outside the recovery folder");
    QDir().mkpath(path("Autosave"));
    ASSERT_TRUE(QFile::link(path("private.txt"), path("Autosave/" + tabFileName(QUuid::createUuid()))));
    AppDelegate& launched = launch();
    // One blank window and no alert: the link was not even offered.
    ASSERT_EQ(launched.windowControllers().size(), 1);
    EXPECT_TRUE(launched.reusableLaunchEditor() != nullptr);
    EXPECT_TRUE(alerts.empty());
}

// Tries to quit twice with two unsaved windows. The first time the second window refuses, and
// nothing may have been given up by then, not even in the first window, which had agreed. The
// second time both agree and the recovery copies go.
TEST_F(SessionTest, QuittingAsksInWindowOrderAndCancelStopsEverything)
{
    AppDelegate& launched = launch();
    DocumentWindow* first = launched.windowControllers().first();
    DocumentWindow* second = launched.createNewDocumentWindow();
    type(first, "one");
    type(second, "two");
    RecoveryStore::write("one", shown(first)->tabID);
    QStringList asked;
    for (DocumentWindow* window : {first, second}) {
        // window is captured by value because the handler outlives the loop step; asked is
        // captured by reference to collect the order.
        window->editor().setCloseConfirmationHandlerForTesting([&asked, window](const Document& document) {
            asked.append(document.content());
            // True lets the quit go on: "one" gives true and "two" gives false, so it gets as far
            // as the second window before it stops.
            return window->editor().document()->content() != "two";  // the second is cancelled
        });
    }
    EXPECT_FALSE(launched.applicationShouldTerminate());
    EXPECT_EQ(asked, QStringList({"one", "two"}));
    EXPECT_EQ(launched.windowControllers().size(), 2);
    EXPECT_TRUE(shown(first)->isModified && shown(second)->isModified);
    EXPECT_EQ(RecoveryStore::entries().size(), 1) << "a cancelled quit keeps the recovery copies";

    // The first window keeps its handler and agrees again, as its text is still "one".
    second->editor().setCloseConfirmationHandlerForTesting([](const Document&) { return true; });
    EXPECT_TRUE(launched.applicationShouldTerminate());
    EXPECT_TRUE(RecoveryStore::entries().isEmpty());
    const Platform::Result<SessionState> saved = SessionStore::load();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->windows.size(), 2) << "the session still describes both windows";
}

// Quitting goes ahead although the session cannot be written, so the recovery copy has to outlast
// both termination steps or the text would be lost.
TEST_F(SessionTest, AFailedSessionWriteKeepsTheRecoveryCopies)
{
    AppDelegate& launched = launch();
    type(launched.windowControllers().first(), "only here");
    launched.windowControllers().first()->editor().setCloseConfirmationHandlerForTesting([](const Document&) { return true; });
    RecoveryStore::write("only here", shown(launched.windowControllers().first())->tabID);
    writeFile("blocker", "a file where a folder should be");
    // blocker is a plain file, so no session.json can be created below it and the save fails
    // whatever the permissions are.
    SessionStore::overrideFileURL = QUrl::fromLocalFile(path("blocker/session.json"));

    EXPECT_TRUE(launched.applicationShouldTerminate());
    EXPECT_EQ(RecoveryStore::entries().size(), 1);
    launched.applicationWillTerminate();
    EXPECT_EQ(RecoveryStore::entries().size(), 1);
    EXPECT_FALSE(Platform::UserDefaults::standard().hasStoredValue("SessionState"))
        << "with an override file the settings copy is left alone";
}

TEST_F(SessionTest, ASessionThatCannotBeWrittenIsToldOnceInTheWindow)
{
    AppDelegate& launched = launch();
    // The notice remembers that it was shown, so it is cleared first, in case an earlier failure
    // used it up, and again at the end for the tests that follow.
    SessionSaveNotice::resetForTesting();
    writeFile("blocker", "a file where a folder should be");
    SessionStore::overrideFileURL = QUrl::fromLocalFile(path("blocker/session.json"));
    alerts.clear();
    EXPECT_FALSE(launched.saveSession());
    EXPECT_FALSE(launched.saveSession());
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts.front().message, "無法儲存工作階段");
    EXPECT_FALSE(alerts.front().informative.isEmpty());
    SessionSaveNotice::resetForTesting();
}

// Closing the window must write the session without a saveSession() call here. The result has to
// load as a valid session whose window list is empty, not fail as a missing one.
TEST_F(SessionTest, ClosingTheLastWindowSavesAnEmptySession)
{
    AppDelegate& launched = launch();
    launched.windowControllers().first()->close();
    const Platform::Result<SessionState> saved = SessionStore::load();
    ASSERT_TRUE(saved.has_value());
    EXPECT_TRUE(saved->windows.isEmpty());
}

} // namespace
