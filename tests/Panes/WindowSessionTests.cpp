/*
 * Captures a window's tabs, panes, folds and caret as a SessionState::WindowState and checks what
 * a second window makes of that state. The usual path is to fill the fixture's own window, call
 * session().capture(), change the state by hand where a case needs it, and pass it to restored().
 * Alerts and save panels raised by the second window land in the fixture's alertsShown and
 * savePanelsShown. Some parts of a restore finish only in the event loop, so tests check first
 * what must hold at once and then use waitFor(). The second controller belongs to the test, its
 * tab strip and parent widget to the fixture.
 */
#include "PanesFixture.h"

#include <QDir>
#include <QFileInfo>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/EditorFeatureTable/EditorFeatureTable.h>
#include <Korvex/Editor/EditorPaneHost.h>

using Platform::TextRange;

namespace {

// The spelling in which capture() writes paneDocumentIDs: no braces, upper case. The case matters,
// since an ID in lower case finds no tab on restore.
QString idText(const Document& document)
{
    return document.tabID.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

class WindowSessionTest : public PanesTest {
protected:
    void SetUp() override
    {
        PanesTest::SetUp();
        // This provider finds nothing to fold in any text, so a fold made in this window does not
        // come from it. restored() sets no such provider on the second editor.
        editor->setFoldRangeProvider([](const QString&, const QString&) { return std::vector<TextRange>{}; });
    }

    // A second window, as the shell builds one at launch, restored from `state`.
    std::unique_ptr<EditorViewController> restored(const SessionState::WindowState& state)
    {
        auto other = EditorFeatureTable::makeEditor(host);
        // Tests that restore in a loop replace the strip and the window of the round before here.
        // The controller of that round is already gone, because each round keeps it in a local
        // variable.
        secondTabs = std::make_unique<FakeTabStrip>(*other);
        other->setTabBarController(secondTabs.get());
        secondWindow = std::make_unique<QWidget>();
        secondWindow->resize(1000, 700);
        other->view()->setParent(secondWindow.get());
        other->view()->setGeometry(0, 0, 1000, 700);
        secondWindow->show();
        // The state is applied last, when the editor has its tab strip and sits in a visible
        // window of a real size.
        other->session().apply(state);
        return other;
    }
    void TearDown() override
    {
        PanesTest::TearDown();
        secondWindow.reset();
        secondTabs.reset();
    }

    // A second window restored from a session whose file "gone.txt" ("precious")
    // cannot be read any more (a folder now stands where it was), once it has said so.
    void restoreWithUnreadableFile(QUrl& file, std::unique_ptr<EditorViewController>& other)
    {
        // The results go out through reference parameters because the ASSERT macros of GoogleTest
        // work only in functions that return void. Callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE, or they would go on with an empty `other` after a failure in
        // here.
        file = writeFile(QStringLiteral("gone.txt"), "precious");
        auto document = std::make_shared<Document>();
        ASSERT_TRUE(document->read(file));
        tabs->addTab(document, false, false);
        editor->switchToDocument(document);
        // Captured while the file can still be read, so the state itself is an ordinary one; only
        // the disk changes before the restore.
        const SessionState::WindowState state = editor->session().capture();
        QFile::remove(file.toLocalFile());
        // Opening a folder for reading file contents fails for root too, which taking away the
        // read permission would not ensure.
        ASSERT_TRUE(QDir().mkpath(file.toLocalFile()));
        other = restored(state);
        // A timeout is not reported here. Callers find out through their own checks on the tab,
        // the alert count or isUnloaded().
        waitFor([&] { return other->windowDocuments().size() == 1 && !alertsShown.isEmpty(); });
    }

    // The editor gets only a raw pointer to this strip, so the strip has to stay alive for as long
    // as the editor uses it.
    std::unique_ptr<FakeTabStrip> secondTabs;
    std::unique_ptr<QWidget> secondWindow;
};

TEST_F(WindowSessionTest, PanesFoldsAndCaretSurviveARestart)
{
    const QUrl file = writeFile(QStringLiteral("code.txt"), "a\nb\nc\nd\n");
    auto onDisk = std::make_shared<Document>();
    ASSERT_TRUE(onDisk->read(file));
    tabs->addTab(onDisk, false, false);
    const auto docs = openTabs({QStringLiteral("untitled one"), QStringLiteral("untitled two")});
    // With the file in the window's main editor, the two untitled tabs are left for the extra
    // panes. Layout four has three of those, so the last one stays empty and is stored as an empty
    // ID.
    editor->switchToDocument(onDisk);
    editor->panes().setLayout(EditorPaneLayout::four);
    // Location 2, length 3 covers "b\nc". The fold takes whole lines, so it becomes location 2,
    // length 4 ("b\nc\n"), and the caret ends up at its start, (2, 0).
    view().setSelectedRange({2, 3});
    editor->foldCurrentBlock();
    ASSERT_TRUE(editor->foldsActive());

    const SessionState::WindowState state = editor->session().capture();
    EXPECT_EQ(state.paneLayout, 4);
    EXPECT_EQ(state.paneDocumentIDs, (QStringList{idText(*docs[0]), idText(*docs[1]), QString()}));
    EXPECT_EQ(state.foldedRanges, QList<TextRange>{TextRange(2, 4)});
    EXPECT_EQ(state.foldedLocation, 2);
    EXPECT_EQ(state.activeDocumentIndex, 0);
    EXPECT_EQ(state.documents[0].selectedRange, TextRange(2, 0));  // in the full text
    // A tab with a file stores no text, because the file supplies it at the restore. An untitled
    // tab has no other source, so its text goes into the state.
    EXPECT_FALSE(state.documents[0].content);
    EXPECT_EQ(state.documents[1].content, QStringLiteral("untitled one"));

    // Through its JSON form, as the shell stores it.
    SessionState session;
    session.windows = {state};
    const auto decoded = SessionState::decode(*session.encode());
    ASSERT_TRUE(decoded);
    auto other = restored(decoded->windows.first());
    EditorViewController& next = *other;
    ASSERT_EQ(next.windowDocuments().size(), 3);
    EXPECT_EQ(next.document()->fileURL, file);
    EXPECT_EQ(next.panes().layout(), EditorPaneLayout::four);
    ASSERT_EQ(next.panes().hosts().size(), 3);
    // The documents in the second window are new objects, so they are compared by content and not
    // by pointer.
    EXPECT_EQ(next.panes().hosts()[0]->document()->content(), QStringLiteral("untitled one"));
    EXPECT_EQ(next.panes().hosts()[1]->document()->content(), QStringLiteral("untitled two"));
    EXPECT_EQ(next.panes().hosts()[2]->document(), nullptr);
    // apply() only notes the folds as pending. This has to be checked before waitFor() lets the
    // event loop carry them out.
    EXPECT_EQ(next.session().pendingFoldRanges(), QList<TextRange>{TextRange(2, 4)});
    // The folds come back a moment after the window is shown.
    waitFor([&] { return next.foldsActive() && next.foldedRanges() == QList<TextRange>{TextRange(2, 4)}; });
    // waitFor() ends quietly on a timeout; these checks turn that into a failure and print the
    // ranges that were found.
    EXPECT_TRUE(next.foldsActive());
    EXPECT_EQ(next.foldedRanges(), QList<TextRange>{TextRange(2, 4)});
    EXPECT_EQ(next.document()->content(), QStringLiteral("a\nb\nc\nd\n"));
    next.panes().discardPaneEditors();
}

// A state can ask for a second pane through paneLayout or through splitVisible. Here paneLayout
// stays 1, so the two panes can only come from splitVisible.
TEST_F(WindowSessionTest, TheSplitComesBackAsTwoPanesForATextFile)
{
    openTabs({QStringLiteral("A"), QStringLiteral("B")});
    SessionState::WindowState state = editor->session().capture();
    EXPECT_EQ(state.paneLayout, 1);
    EXPECT_FALSE(state.paneDocumentIDs);
    EXPECT_EQ(state.foldedRanges, QList<TextRange>{});
    EXPECT_FALSE(state.foldedLocation);
    state.splitVisible = true;
    state.splitRatio = 0.95;
    auto other = restored(state);
    // The ratio is limited at once, 0.95 to 0.8, while the pane itself may open later;
    // restoresSplit() stays true until that is done.
    EXPECT_DOUBLE_EQ(other->panes().splitRatio(), 0.8);
    waitFor([&] { return other->panes().layout() == EditorPaneLayout::two && !other->session().restoresSplit(); });
    EXPECT_EQ(other->panes().layout(), EditorPaneLayout::two);
    EXPECT_FALSE(other->session().restoresSplit());
    other->panes().discardPaneEditors();
}

TEST_F(WindowSessionTest, UntitledTextsAboveTheLimitGoToASidecar)
{
    // Each 'a' is one byte in UTF-8, so this text is exactly as large as the limit and still goes
    // inline. One more letter moves the text to a sidecar.
    const QString inlineText(EditorWindowSession::inlineTextLimit, u'a');
    const QString overByOne = inlineText + u'a';
    // What counts is the size in bytes: this character takes three in UTF-8, so 100,000 of them
    // weigh 300,000.
    const QString threeByteCharacters(100000, QChar(0x4E2D));  // 300,000 bytes
    const auto docs = openTabs({inlineText, overByOne, threeByteCharacters});
    const SessionState::WindowState state = editor->session().capture();
    EXPECT_EQ(state.documents[0].content, inlineText);
    EXPECT_FALSE(state.documents[0].contentFile);
    for (int i : {1, 2}) {
        EXPECT_FALSE(state.documents[i].content) << i;
        ASSERT_TRUE(state.documents[i].contentFile) << i;
    }
    auto other = restored(state);
    EXPECT_EQ(other->windowDocuments()[1]->content(), overByOne);
    EXPECT_EQ(other->windowDocuments()[2]->content(), threeByteCharacters);
}

TEST_F(WindowSessionTest, OutOfRangeValuesAreBroughtIntoRange)
{
    const auto docs = openTabs({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    SessionState::WindowState state = editor->session().capture();
    // With three tabs, index 7 becomes the last tab (2) and index -1 the first (0). Layouts 3 and
    // 5 do not exist and fall back to single, not to the nearest layout. Sidebar widths are held
    // between 180 and 500, so 100 becomes 180, 900 becomes 500 and 250 stays.
    const struct {
        qint64 active;
        qint64 layout;
        double sidebar;
        qsizetype shown;
        EditorPaneLayout expected;
        double storedSidebar;
    } cases[] = {{7, 3, 100, 2, EditorPaneLayout::single, 180}, {-1, 5, 900, 0, EditorPaneLayout::single, 500},
                 {1, 2, 250, 1, EditorPaneLayout::two, 250}};
    for (const auto& c : cases) {
        state.activeDocumentIndex = c.active;
        state.paneLayout = c.layout;
        state.sidebarWidth = c.sidebar;
        state.paneDocumentIDs = QStringList{idText(*docs[0]).toLower()};  // lower case matches no tab
        auto other = restored(state);
        EXPECT_EQ(other->document()->content(), docs[c.shown]->content()) << c.active;
        EXPECT_EQ(other->panes().layout(), c.expected) << c.layout;
        EXPECT_EQ(other->sidebarPreferredWidth(), c.storedSidebar);
        // The width is also written to the user defaults, and there too it must be the limited
        // value, not the one from the state.
        EXPECT_EQ(Platform::UserDefaults::standard().doubleValue(QStringLiteral("SidebarWidth")), c.storedSidebar);
        // The pane whose ID matches no tab stays empty; it is not filled with another tab instead.
        if (c.expected == EditorPaneLayout::two)
            EXPECT_EQ(other->panes().hosts()[0]->document(), nullptr);
        other->panes().discardPaneEditors();
    }
}

TEST_F(WindowSessionTest, AStateWithoutDocumentsRestoresOneEmptyTab)
{
    SessionState::WindowState state;
    // A fold of length 0 at a location past the end of the empty text has nothing to hide, so it
    // must not be left pending.
    state.foldedLocation = 10;
    state.foldedLength = 0;
    auto other = restored(state);
    ASSERT_EQ(other->windowDocuments().size(), 1);
    EXPECT_TRUE(other->document()->content().isEmpty());
    EXPECT_TRUE(other->session().pendingFoldRanges().isEmpty());
}

TEST_F(WindowSessionTest, AModifiedFileComesBackAsOnDiskAndUnmodified)
{
    const QUrl file = writeFile(QStringLiteral("kept.txt"), "on disk");
    auto document = std::make_shared<Document>();
    ASSERT_TRUE(document->read(file));
    tabs->addTab(document, false, false);
    editor->switchToDocument(document);
    type(QStringLiteral("typed "));
    // The state records that the file was modified but not the typed text. The second window
    // therefore shows the bytes on disk, and since it matches them it starts out unmodified.
    SessionState::WindowState state = editor->session().capture();
    EXPECT_EQ(state.documents[0].isModified, true);
    EXPECT_FALSE(state.documents[0].content);
    auto other = restored(state);
    EXPECT_EQ(other->document()->content(), QStringLiteral("on disk"));
    EXPECT_FALSE(other->document()->isModified);
}

TEST_F(WindowSessionTest, AnUnreadableFileKeepsItsTabButIsNeverWrittenInPlace)
{
    // Unreadable at the next launch.
    QUrl file;
    std::unique_ptr<EditorViewController> other;
    ASSERT_NO_FATAL_FAILURE(restoreWithUnreadableFile(file, other));
    pump(0.1);  // the chance to tell it twice
    ASSERT_EQ(other->windowDocuments().size(), 1);
    // Held in a shared pointer so that the same document can be followed through typing, saving
    // and reloading.
    const std::shared_ptr<Document> unloaded = other->document();
    EXPECT_EQ(unloaded->fileURL, file);
    EXPECT_TRUE(other->session().isUnloaded(*unloaded));
    EXPECT_EQ(alertsShown.size(), 1);  // told once

    // Put the file back, type into the empty tab: neither autosave nor save writes over it.
    QDir().rmdir(file.toLocalFile());
    writeFile(QStringLiteral("gone.txt"), "precious");
    other->editorTextView()->insertText(QStringLiteral("oops"));
    // Runs one round of autosave directly, so the test does not depend on a timer.
    EditorFeatures::of<EditorAutoSave>(*other).tick();
    other->saveDocument();  // offers a save panel, which is cancelled
    EXPECT_EQ(savePanelsShown, 1);
    QFile check(file.toLocalFile());
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("precious"));
    // The typed text is not lost: it is kept in a recovery copy, found by the tab's ID, while the
    // file keeps its own bytes.
    EXPECT_EQ(recoveryCopy(unloaded->tabID), QStringLiteral("oops"));

    // A successful read ends it.
    other->reloadSilently(unloaded, QDateTime::currentDateTime());
    EXPECT_FALSE(other->session().isUnloaded(*unloaded));
}

// Saved under another name, the tab is a file like any other: autosave writes it
// in place and Save no longer asks where. The old place is left as it is.
TEST_F(WindowSessionTest, AnUnreadableFileSavedUnderAnotherNameIsWrittenInPlaceFromThen)
{
    QUrl file;
    std::unique_ptr<EditorViewController> other;
    ASSERT_NO_FATAL_FAILURE(restoreWithUnreadableFile(file, other));
    const std::shared_ptr<Document> unloaded = other->document();
    ASSERT_TRUE(other->session().isUnloaded(*unloaded));

    other->editorTextView()->insertText(QStringLiteral("typed"));
    const QUrl target = url(QStringLiteral("elsewhere.txt"));
    // The next save panel answers with this place. Without an answer in saveAnswers, as in the
    // test before, the panel counts as cancelled.
    saveAnswers = {target};
    other->saveDocumentAs();
    ASSERT_TRUE(waitFor([&] { return readFile(QStringLiteral("elsewhere.txt")) == "typed"; }));
    // Both must change together: the tab now points to the new file, and the mark that kept it
    // from being written in place is gone.
    EXPECT_EQ(unloaded->fileURL, target);
    EXPECT_FALSE(other->session().isUnloaded(*unloaded));

    other->editorTextView()->insertText(QStringLiteral(" more"));
    EditorFeatures::of<EditorAutoSave>(*other).tick();
    EXPECT_EQ(readFile(QStringLiteral("elsewhere.txt")), QByteArray("typed more"));
    EXPECT_FALSE(unloaded->isModified);
    other->editorTextView()->insertText(QStringLiteral("!"));
    other->saveDocument();
    EXPECT_EQ(readFile(QStringLiteral("elsewhere.txt")), QByteArray("typed more!"));
    // The one panel is that of saveDocumentAs(). The later saveDocument() wrote "typed more!"
    // without asking.
    EXPECT_EQ(savePanelsShown, 1);
    EXPECT_FALSE(hasRecoveryCopy(unloaded->tabID));
    EXPECT_TRUE(QFileInfo(file.toLocalFile()).isDir());
}

// A pane has a controller of its own, but the unloaded mark is looked up in the window's session.
// Saving and reloading through the pane must therefore respect and clear the window's mark.
TEST_F(WindowSessionTest, AnUnreadableFileShownInAPaneIsNeverWrittenInPlaceFromThePane)
{
    QUrl file;
    std::unique_ptr<EditorViewController> other;
    ASSERT_NO_FATAL_FAILURE(restoreWithUnreadableFile(file, other));
    const std::shared_ptr<Document> unloaded = other->document();
    ASSERT_TRUE(other->session().isUnloaded(*unloaded));

    // The window shows a new tab; the unread file goes to the extra pane.
    other->newTabAction();
    other->panes().setLayout(EditorPaneLayout::two);
    // Layout two means the window's own editor plus one host, so hosts() has a single entry.
    ASSERT_EQ(other->panes().hosts().size(), 1);
    EditorViewController& pane = *other->panes().hosts().first()->editor();
    ASSERT_EQ(pane.document(), unloaded);

    // The file comes back; what is typed in the pane and saved from there goes
    // through the save panel (cancelled), never over the file.
    QDir().rmdir(file.toLocalFile());
    writeFile(QStringLiteral("gone.txt"), "precious");
    pane.editorTextView()->insertText(QStringLiteral("oops"));
    pane.saveDocument();
    EXPECT_EQ(savePanelsShown, 1);
    QFile check(file.toLocalFile());
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("precious"));

    // Read again from the pane, it is the window's loaded file again.
    pane.reloadSilently(unloaded, QDateTime::currentDateTime());
    EXPECT_FALSE(other->session().isUnloaded(*unloaded));
    // Closes the extra pane while the window is still there; `pane` is not used after this.
    other->panes().setLayout(EditorPaneLayout::single);
}

TEST_F(WindowSessionTest, ASidecarOutsideTheSessionFolderIsNeverRead)
{
    openTabs({QStringLiteral("inline")});
    SessionState::WindowState state = editor->session().capture();
    const QUrl outside = writeFile(QStringLiteral("elsewhere.txt"), "secret");
    const QUuid tab = state.documents[0].tabID;
    // This one bears the tab's own ID as its file name, so a matching name alone must not be
    // enough: the folder decides.
    const QUrl disguised = writeFile(tab.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".txt"), "secret");
    for (const QUrl& sidecar : {outside, disguised}) {
        // The state keeps its inline content beside the path. A refused sidecar leaves that text
        // in use, so reading "secret" would show that the path had been followed.
        state.documents[0].contentFile = sidecar.toLocalFile();
        auto other = restored(state);
        EXPECT_EQ(other->document()->content(), QStringLiteral("inline")) << sidecar.toString().toStdString();
    }
}
