/*
 * Checks what the editor does when the file of an open document changes, moves or vanishes, and
 * where autosave puts the edits meanwhile. Most steps call tick or checkForExternalChanges by
 * hand, so that they come at a known moment and not from a timer. The features meet in the state
 * of the document: its modified flag, the flag for an outside change, the last known file date,
 * its URL and the deleted mark. Questions are answered by queued answers or by a hook, and they
 * wait for an active window. One test apart from these covers keys that no widget took.
 */
#include "EditorWindowFixture.h"

#include <Korvex/Documents/FileMoveNotifications.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/Editor/MarkdownMode/EditorMarkdownMode.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/MarkdownPreview/MarkdownPreviewController.h>
#include <Korvex/Editor/EditorWindowFrame.h>

#include <Platform/Foundation/NotificationCenter.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QPointer>
#include <QKeyEvent>
#include <QTest>

#include <cstdio>

namespace {

// Rewrites a file as another program would, with a modification date well past
// the one the document knows.
void rewriteFromOutside(const QString& path, const QByteArray& bytes, int secondsLater = 5)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    // Bytes still in the buffer would be written on close and give the file the current time
    // again, so the flush has to come before the date is set.
    file.flush();
    file.setFileTime(QDateTime::currentDateTime().addSecs(secondsLater), QFileDevice::FileModificationTime);
}

// The editor inside a shown, active window: the reload question waits for that.
class EditorInWindowTest : public EditorWindowTest {
protected:
    void SetUp() override
    {
        EditorWindowTest::SetUp();
        window.setCentralWidget(editor->view());
        window.resize(800, 600);
        window.show();
        window.activateWindow();
        // The question is put only in an active window, so no test body may begin before the
        // activation has come through. A failure here keeps the body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override
    {
        // A QMainWindow deletes its central widget. Taking the view out before the base TearDown
        // keeps the window from destroying a view that belongs to the editor.
        window.takeCentralWidget();
        EditorWindowTest::TearDown();
    }
    QMainWindow window;
};

TEST_F(EditorWindowTest, AutosaveWritesModifiedFilesInPlaceAndCopiesUntitledTexts)
{
    auto file = showFile(writeFile(QStringLiteral("auto.txt"), "text\n"));
    type(QStringLiteral("saved "));
    EditorFeatures::of<EditorAutoSave>(*editor).tick();
    EXPECT_EQ(readFile(QStringLiteral("auto.txt")), QByteArray("saved text\n"));
    EXPECT_FALSE(file->isModified);
    EXPECT_FALSE(hasRecoveryCopy(file->tabID));
    // The application hears of every pass; of a written file, for its recent menus.
    EXPECT_EQ(host.autosaveRuns, 1);
    EXPECT_EQ(host.recentMenuRefreshes, 1);

    auto untitled = showText(QString());
    EditorFeatures::of<EditorAutoSave>(*editor).tick();
    EXPECT_FALSE(hasRecoveryCopy(untitled->tabID)) << "an unmodified untitled document leaves no copy";
    type(QStringLiteral("draft"));
    EditorFeatures::of<EditorAutoSave>(*editor).tick();
    EXPECT_EQ(recoveryCopy(untitled->tabID), QStringLiteral("draft"));
    type(QStringLiteral(" two"));
    EditorFeatures::of<EditorAutoSave>(*editor).tick();
    EXPECT_EQ(recoveryCopy(untitled->tabID), QStringLiteral("draft two"));
    // One pass for the file and three for the untitled text make four runs. Only the first wrote a
    // document's own file, so the count of menu refreshes stays at 1.
    EXPECT_EQ(host.autosaveRuns, 4);
    EXPECT_EQ(host.recentMenuRefreshes, 1);

    // No change-on-disk question follows the autosave's own write.
    EditorFeatures::of<EditorFileWatchFeature>(*editor).checkForExternalChanges();
    EXPECT_TRUE(alertsShown.isEmpty());
}

TEST_F(EditorWindowTest, AutosaveIntervalZeroStopsWritesInPlaceButNotRecoveryCopies)
{
    Platform::UserDefaults& defaults = Platform::UserDefaults::standard();
    const struct {
        QJsonValue stored;
        // No value means that files are not written in place. A stored 1 is raised to 2 seconds,
        // 45 is kept as it is, and 0 and -3 both switch the writing off.
        std::optional<int> seconds;
    } intervals[] = {{1, 2}, {45, 45}, {0, std::nullopt}, {-3, std::nullopt}};
    for (const auto& c : intervals) {
        defaults.set(QStringLiteral("AutoSaveInterval"), c.stored);
        EXPECT_EQ(EditorAutoSave::interval(), c.seconds) << c.stored.toInt();
    }

    defaults.setInteger(QStringLiteral("AutoSaveInterval"), 0);
    auto file = showFile(writeFile(QStringLiteral("off.txt"), "text\n"));
    type(QStringLiteral("kept "));
    EditorFeatures::of<EditorAutoSave>(*editor).tick();
    // The pass still runs with the interval at 0, but it leaves the named file alone and the
    // document stays modified.
    EXPECT_EQ(readFile(QStringLiteral("off.txt")), QByteArray("text\n"));
    EXPECT_TRUE(file->isModified);

    auto untitled = showText(QString());
    type(QStringLiteral("copy"));
    EditorFeatures::of<EditorAutoSave>(*editor).tick();
    EXPECT_EQ(recoveryCopy(untitled->tabID), QStringLiteral("copy"));
}

TEST_F(EditorWindowTest, AutosaveNeverOverwritesAFileChangedOnDisk)
{
    auto document = showFile(writeFile(QStringLiteral("race.txt"), "text\n"));
    type(QStringLiteral("mine "));
    // The file now has other bytes and a later date than the document knows, and no check has set
    // the flag. The autosave pass has to notice this by itself and put the text into the recovery
    // copy.
    rewriteFromOutside(path(QStringLiteral("race.txt")), "theirs\n");

    // Before any check noticed it, and again while the question waits.
    EditorFeatures::of<EditorAutoSave>(*editor).tick();
    EXPECT_EQ(readFile(QStringLiteral("race.txt")), QByteArray("theirs\n"));
    EXPECT_EQ(recoveryCopy(document->tabID), QStringLiteral("mine text\n"));
    // Builds the second situation by hand. With the known date made equal to the one on disk,
    // comparing dates finds nothing, so the flag alone has to hold autosave back.
    document->hasExternalChange = true;
    document->lastKnownModificationDate = QFileInfo(path(QStringLiteral("race.txt"))).lastModified();
    EditorFeatures::of<EditorAutoSave>(*editor).tick();
    EXPECT_EQ(readFile(QStringLiteral("race.txt")), QByteArray("theirs\n"));
    EXPECT_TRUE(document->isModified);

    // Once the user kept their version, autosave writes in place again.
    document->acceptFileOnDisk();
    // With the flag down and the document still modified, the next pass writes the file itself and
    // the recovery copy goes.
    document->hasExternalChange = false;
    EditorFeatures::of<EditorAutoSave>(*editor).tick();
    EXPECT_EQ(readFile(QStringLiteral("race.txt")), QByteArray("mine text\n"));
    EXPECT_FALSE(hasRecoveryCopy(document->tabID));
}

TEST_F(EditorWindowTest, AnOutsideChangeReloadsACleanDocumentSilently)
{
    auto document = showFile(writeFile(QStringLiteral("clean.txt"), "first line\nsecond line\n"));
    EditorFeatures::of<EditorFileWatchFeature>(*editor).checkForExternalChanges();  // learns the date when it had none
    // Offset 15 is in the second line and beyond the six characters that the reload brings, so the
    // caret is drawn back to 6, the end of the new text.
    view().setSelectedRange({15, 0});
    rewriteFromOutside(path(QStringLiteral("clean.txt")), "short\n");
    EditorFeatures::of<EditorFileWatchFeature>(*editor).checkForExternalChanges();
    EXPECT_EQ(view().string(), QStringLiteral("short\n"));
    EXPECT_EQ(view().selectedRange(), (Platform::TextRange{6, 0})) << "the caret is kept, within the new text";
    EXPECT_FALSE(document->isModified);
    EXPECT_TRUE(alertsShown.isEmpty());

    // Any other version is a change: half a second newer, or an older copy put
    // back by rename with its old time (a checkout, `cp -p`, rsync).
    QFile touched(path(QStringLiteral("clean.txt")));
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite | QIODevice::Truncate));
    touched.write("newer by half a second\n");
    touched.setFileTime(document->lastKnownModificationDate->addMSecs(500), QFileDevice::FileModificationTime);
    touched.close();
    EditorFeatures::of<EditorFileWatchFeature>(*editor).checkForExternalChanges();
    EXPECT_EQ(document->content(), QStringLiteral("newer by half a second\n"));

    // The copy gets its date under another name, so that it arrives at clean.txt already thirty
    // days old. A check that looked only for newer dates would pass over it.
    writeFile(QStringLiteral("older.tmp"), "an older copy\n");
    QFile older(path(QStringLiteral("older.tmp")));
    ASSERT_TRUE(older.open(QIODevice::ReadWrite));
    older.setFileTime(QDateTime::currentDateTime().addDays(-30), QFileDevice::FileModificationTime);
    older.close();
    // The C function replaces an existing target in one step, whereas QFile::rename refuses when
    // the target exists.
    ASSERT_EQ(::rename(QFile::encodeName(path(QStringLiteral("older.tmp"))).constData(),
                       QFile::encodeName(path(QStringLiteral("clean.txt"))).constData()), 0);
    EditorFeatures::of<EditorFileWatchFeature>(*editor).checkForExternalChanges();
    EXPECT_EQ(document->content(), QStringLiteral("an older copy\n"));
    EXPECT_TRUE(alertsShown.isEmpty());
}

TEST_F(EditorWindowTest, ChecksRightAfterASaveNeverReload)
{
    auto document = showFile(writeFile(QStringLiteral("saved.txt"), "text\n"));
    type(QStringLiteral("a"));
    editor->saveDocument();
    // After the save the document is clean, and the file differs from it in bytes and date. At
    // another time that means a silent reload, as in the test above; straight after a save the
    // text has to stay.
    rewriteFromOutside(path(QStringLiteral("saved.txt")), "outside\n");
    EditorFeatures::of<EditorFileWatchFeature>(*editor).checkForExternalChanges();
    EXPECT_EQ(document->content(), QStringLiteral("atext\n"));
}

TEST_F(EditorInWindowTest, AnOutsideChangeToAModifiedDocumentAsksWithThreeAnswers)
{
    // The first button takes the version on disk. The second keeps the edits and settles the
    // matter. The third keeps the edits too, but the document remains flagged as changed outside.
    const struct {
        int answer;
        QString text;
        bool modified;
        bool flagged;
    } cases[] = {{Platform::Alert::firstButtonReturn, QStringLiteral("outside\n"), false, false},
                 {Platform::Alert::secondButtonReturn, QStringLiteral("mine text\n"), true, false},
                 {Platform::Alert::thirdButtonReturn, QStringLiteral("mine text\n"), true, true}};
    int index = 0;
    for (const auto& c : cases) {
        // A new name for each case gives a fresh document, so no flag or date is carried over from
        // the case before.
        const QString name = QStringLiteral("asked%1.txt").arg(index++);
        auto document = showFile(writeFile(name, "text\n"));
        type(QStringLiteral("mine "));
        rewriteFromOutside(path(name), "outside\n");
        alertsShown.clear();
        // "Decide later" asks once more at the end of the same check, then waits.
        alertAnswers = {c.answer, c.answer};
        EditorFeatures::of<EditorFileWatchFeature>(*editor).clearSuppression();
        EditorFeatures::of<EditorFileWatchFeature>(*editor).checkForExternalChanges();
        ASSERT_FALSE(alertsShown.isEmpty());
        EXPECT_EQ(alertsShown.first(), QStringLiteral("「%1」已在磁碟上被修改").arg(name));
        EXPECT_EQ(document->content(), c.text);
        EXPECT_EQ(document->isModified, c.modified);
        EXPECT_EQ(document->hasExternalChange, c.flagged);
    }
}

// "Decide later" is not asked again by the window becoming key or by the next
// check; a newer file or coming back to the tab asks again.
TEST_F(EditorInWindowTest, DecideLaterWaitsForANewerFileOrTheTab)
{
    const int later = Platform::Alert::thirdButtonReturn;
    auto document = showFile(writeFile(QStringLiteral("later.txt"), "text\n"));
    type(QStringLiteral("mine "));
    rewriteFromOutside(path(QStringLiteral("later.txt")), "outside\n");
    alertAnswers = {later, later, later, later};
    EditorFeatures::of<EditorFileWatchFeature>(*editor).clearSuppression();
    EditorFeatures::of<EditorFileWatchFeature>(*editor).checkForExternalChanges();
    EXPECT_EQ(alertsShown.size(), 1);

    // The flag is still set at this point, so it cannot decide alone whether to ask: the same
    // version of the file has already been put off once.
    EditorFeatures::of<EditorFileWatchFeature>(*editor).resolveIfNeeded(document);  // the window became key again
    EditorFeatures::of<EditorFileWatchFeature>(*editor).clearSuppression();
    EditorFeatures::of<EditorFileWatchFeature>(*editor).checkForExternalChanges();
    EXPECT_EQ(alertsShown.size(), 1);
    EXPECT_TRUE(document->hasExternalChange);
    EXPECT_EQ(document->content(), QStringLiteral("mine text\n"));

    // Nine seconds ahead where the first rewrite used five, so the date is sure to be later than
    // that of the version put off above.
    rewriteFromOutside(path(QStringLiteral("later.txt")), "outside again\n", 9);
    EditorFeatures::of<EditorFileWatchFeature>(*editor).clearSuppression();
    EditorFeatures::of<EditorFileWatchFeature>(*editor).checkForExternalChanges();
    EXPECT_EQ(alertsShown.size(), 2);

    auto other = std::make_shared<Document>();
    ASSERT_TRUE(other->read(writeFile(QStringLiteral("other.txt"), "other\n")).has_value());
    // Nothing has changed on disk since the second question. Leaving the tab and returning is
    // enough for a third, which may come only through the event loop, hence the wait.
    editor->switchToDocument(other);
    editor->switchToDocument(document);
    EXPECT_TRUE(waitFor([&] { return alertsShown.size() == 3; })) << "coming back to the tab asks";
    EXPECT_EQ(document->content(), QStringLiteral("mine text\n"));
}

// The autosave timer fires while the question is open (the alert runs its own
// event loop): the outside version stays on disk until the user answers, and the
// typing goes to a recovery copy. Then each answer decides what the disk holds.
TEST_F(EditorInWindowTest, AutosaveInsideTheOpenQuestionNeverOverwritesTheOutsideChange)
{
    const struct {
        int answer;
        QByteArray onDiskAfterNextPass;
    } cases[] = {{Platform::Alert::secondButtonReturn, "mine text\n"},  // keep mine: autosave writes it
                 {Platform::Alert::thirdButtonReturn, "outside\n"}};    // decide later: still not overwritten
    int index = 0;
    for (const auto& c : cases) {
        const QString name = QStringLiteral("open-question%1.txt").arg(index++);
        auto document = showFile(writeFile(name, "text\n"));
        type(QStringLiteral("mine "));
        rewriteFromOutside(path(name), "outside\n");
        QByteArray onDiskDuringQuestion;
        bool flaggedDuringQuestion = false;
        int asked = 0;
        // The hook answers in the user's place while the question is open, so the autosave passes
        // run inside the very check that asked.
        Platform::Alert::answerHookForTesting = [&](const Platform::Alert&) {
            // Only the first question runs the passes and gets the answer of the case; a further
            // one is put off. The cast makes both returns an int, because a lambda without a
            // declared return type needs them to agree.
            if (asked++ > 0)
                return int(Platform::Alert::thirdButtonReturn);
            EditorFeatures::of<EditorAutoSave>(*editor).tick();
            EditorFeatures::of<EditorAutoSave>(*editor).tick();
            // Read before the answer is given, because the state afterwards would no longer show
            // whether a pass had overwritten the file in between.
            onDiskDuringQuestion = readFile(name);
            flaggedDuringQuestion = document->hasExternalChange;
            return c.answer;
        };
        EditorFeatures::of<EditorFileWatchFeature>(*editor).clearSuppression();
        EditorFeatures::of<EditorFileWatchFeature>(*editor).checkForExternalChanges();
        EXPECT_EQ(onDiskDuringQuestion, "outside\n");
        EXPECT_TRUE(flaggedDuringQuestion) << "the document counts as changed outside until the answer";
        EXPECT_EQ(recoveryCopy(document->tabID), QStringLiteral("mine text\n"));
        // After the second button nothing holds the pass back, and the edits replace the outside
        // text. After the third the file keeps its outside text.
        EditorFeatures::of<EditorAutoSave>(*editor).tick();
        EXPECT_EQ(readFile(name), c.onDiskAfterNextPass);
    }
}

TEST_F(EditorInWindowTest, KeysNobodyTookAreTypedUnlessACommandModifierIsHeld)
{
    showText(QString());
    auto* other = new QWidget(&window);
    other->setFocusPolicy(Qt::StrongFocus);
    other->show();
    other->setFocus();
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // True means that the key was taken. The text view also receives the focus, which is why the
    // focus is moved away again before the next case.
    EXPECT_TRUE(EditorFeatures::of<EditorWindowFrame>(*editor).handleUnfocusedKeyDown(&letter));
    EXPECT_EQ(view().string(), QStringLiteral("a"));
    EXPECT_TRUE(view().hasFocus());

    other->setFocus();
    // The event carries the text b, so it is the Control modifier, and not a lack of text, that
    // keeps it from being typed.
    QKeyEvent command(QEvent::KeyPress, Qt::Key_B, Qt::ControlModifier, QStringLiteral("b"));
    EXPECT_FALSE(EditorFeatures::of<EditorWindowFrame>(*editor).handleUnfocusedKeyDown(&command));
    EXPECT_EQ(view().string(), QStringLiteral("a"));
    // The text view's own keys are its own.
    view().setFocus();
    // The same event is refused once the text has the focus, so that the view's own key handling
    // does not lead to a second letter.
    EXPECT_FALSE(EditorFeatures::of<EditorWindowFrame>(*editor).handleUnfocusedKeyDown(&letter));

    // So are the editable Markdown page's. `inPage` stands in for the page's
    // own focus widget, which the web view keeps inside the preview.
    auto markdown = std::make_shared<Document>();
    markdown->fileURL = url(QStringLiteral("page.md"));
    markdown->setContent(QStringLiteral("# Title\n"));
    editor->setDocument(markdown);
    EditorFeatures::of<EditorMarkdownMode>(*editor).toggleEditablePreview();
    ASSERT_TRUE(EditorFeatures::of<EditorMarkdownMode>(*editor).state().editable);
    ASSERT_NE(EditorFeatures::of<EditorMarkdownMode>(*editor).preview(), nullptr);
    // A QPointer becomes null when its widget is deleted. If switching the page back to read-only
    // took the preview's children away, the ASSERT further down would stop the test before the
    // pointer is used.
    QPointer<QWidget> inPage = new QWidget(EditorFeatures::of<EditorMarkdownMode>(*editor).preview());
    inPage->setFocusPolicy(Qt::StrongFocus);
    inPage->show();
    inPage->setFocus();
    ASSERT_TRUE(inPage->hasFocus());
    EXPECT_FALSE(EditorFeatures::of<EditorWindowFrame>(*editor).handleUnfocusedKeyDown(&letter));
    editor->focusEditorIfNeeded();
    EXPECT_TRUE(inPage->hasFocus()) << "the editable page keeps the focus it has";
    EXPECT_EQ(view().string(), QStringLiteral("# Title\n"));
    // The read-only page types nothing: its keys go to the text.
    EditorFeatures::of<EditorMarkdownMode>(*editor).toggleEditablePreview();
    ASSERT_FALSE(EditorFeatures::of<EditorMarkdownMode>(*editor).state().editable);
    ASSERT_TRUE(inPage);
    inPage->setFocus();
    EXPECT_TRUE(EditorFeatures::of<EditorWindowFrame>(*editor).handleUnfocusedKeyDown(&letter));
    EXPECT_EQ(view().string(), QStringLiteral("a# Title\n"));
}

TEST_F(EditorWindowTest, TheQuestionWaitsForAnActiveKeyWindow)
{
    auto document = showFile(writeFile(QStringLiteral("later.txt"), "text\n"));
    type(QStringLiteral("mine "));
    rewriteFromOutside(path(QStringLiteral("later.txt")), "outside\n");
    // This test uses the plain fixture, without the active window that EditorInWindowTest
    // prepares. The change is still recorded in the flag; only the question waits.
    EditorFeatures::of<EditorFileWatchFeature>(*editor).checkForExternalChanges();
    EXPECT_TRUE(alertsShown.isEmpty());
    EXPECT_TRUE(document->hasExternalChange);
    EXPECT_EQ(document->content(), QStringLiteral("mine text\n"));
    // Meanwhile autosave keeps the edits in a recovery copy, not over the file.
    EditorFeatures::of<EditorAutoSave>(*editor).tick();
    EXPECT_EQ(readFile(QStringLiteral("later.txt")), QByteArray("outside\n"));
    EXPECT_EQ(recoveryCopy(document->tabID), QStringLiteral("mine text\n"));
}

TEST_F(EditorWindowTest, AWatcherFollowsAFileReplacedByRename)
{
    auto document = showFile(writeFile(QStringLiteral("watched.txt"), "one\n"));
    EditorFeatures::of<EditorFileWatchFeature>(*editor).start();
    ASSERT_EQ(EditorFeatures::of<EditorFileWatchFeature>(*editor).watchers().size(), 1u);
    // The reference is used again after the file was replaced. The watcher therefore has to stay
    // the same object and restart itself, not be exchanged for a new one.
    FileSystemWatcher& watcher = *EditorFeatures::of<EditorFileWatchFeature>(*editor).watchers().begin()->second;
    ASSERT_TRUE(watcher.isWatching());

    writeFile(QStringLiteral("replacement.tmp"), "two\n");
    // QFile::rename does not overwrite, so the old file is removed first. For a moment the path
    // names nothing, and the watcher has to get over that gap.
    QFile::remove(path(QStringLiteral("watched.txt")));
    ASSERT_TRUE(QFile::rename(path(QStringLiteral("replacement.tmp")), path(QStringLiteral("watched.txt"))));
    ASSERT_TRUE(waitFor([&] { return watcher.isWatching() && !watcher.isRestarting(); }));
    // and stays so: no second restart follows.
    pump(0.4);
    EXPECT_TRUE(watcher.isWatching());
    EXPECT_FALSE(watcher.isRestarting());
    EXPECT_NE(document, nullptr);
}

// Another program renames, then deletes, the file of an open document with
// unsaved edits, and autosave runs twice after each: the tab follows the rename,
// the deleted file is marked and left deleted, and no old name is written again.
TEST_F(EditorWindowTest, AFileMovedOrDeletedByAnotherProgramIsFollowedOrMarkedAndNeverWrittenAgain)
{
    auto document = showFile(writeFile(QStringLiteral("first.txt"), "text\n"));
    // The waits below depend on this start, because the test never calls a check by hand.
    EditorFeatures::of<EditorFileWatchFeature>(*editor).start();
    type(QStringLiteral("edit "));
    const auto autosaveTwice = [this] {
        EditorFeatures::of<EditorAutoSave>(*editor).tick();
        EditorFeatures::of<EditorAutoSave>(*editor).tick();
    };

    ASSERT_TRUE(QFile::rename(path(QStringLiteral("first.txt")), path(QStringLiteral("second.txt"))));
    // Before any check looked: autosave does not make the old name again.
    autosaveTwice();
    // A pass that simply wrote to the path the document knew would have made first.txt again
    // beside the renamed file.
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("first.txt"))));
    ASSERT_TRUE(waitFor([&] { return document->fileURL == QUrl::fromLocalFile(path(QStringLiteral("second.txt"))); }))
        << "the document did not follow the rename";
    EXPECT_FALSE(document->fileWasDeleted);
    EXPECT_TRUE(editor->view()->windowTitle().startsWith(QStringLiteral("second.txt")));
    // Now that the document names second.txt, the passes write the pending edits there.
    autosaveTwice();
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("first.txt"))));
    EXPECT_EQ(readFile(QStringLiteral("second.txt")), QByteArray("edit text\n"));

    // Deleted: marked as the sidebar's own delete marks it; the edits go to the recovery copy only.
    type(QStringLiteral("more "));
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("second.txt"))));
    ASSERT_TRUE(waitFor([&] { return document->fileWasDeleted; })) << "the deleted file was not noticed";
    EXPECT_TRUE(editor->view()->windowTitle().startsWith(QStringLiteral("second.txt（已刪除）")));
    autosaveTwice();
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("second.txt")))) << "autosave wrote the deleted file again";
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("first.txt"))));
    // The copy holds the whole text in memory: the edit that had reached second.txt before the
    // deletion and the word typed after it.
    EXPECT_EQ(recoveryCopy(document->tabID), QStringLiteral("edit more text\n"));
    EXPECT_TRUE(document->isModified);

    // An explicit Save asks where, and cancelled writes nothing.
    editor->saveDocument();
    // No path was queued for the save panel, so it counts as cancelled. The panel may open after
    // saveDocument has returned, hence the wait.
    ASSERT_TRUE(waitFor([&] { return savePanelsShown == 1; }));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("second.txt"))));
    EXPECT_TRUE(document->isModified);
}

} // namespace

// What the sidebar announces after it renamed or trashed an item.
TEST_F(EditorWindowTest, TabsFollowARenamedFileAndATrashedOneIsNotWrittenAgain)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("dir"))));
    auto file = showFile(writeFile(QStringLiteral("dir/old.txt"), "text\n"));
    type(QStringLiteral("edit "));
    ASSERT_TRUE(QDir().rename(path(QStringLiteral("dir")), path(QStringLiteral("moved"))));
    // No watcher is started in this test, so the notification alone carries the news. It names the
    // folder, and the document follows because its file lies inside: dir/old.txt becomes
    // moved/old.txt.
    Platform::NotificationCenter::defaultCenter().post(
        FileMoveNotifications::itemDidMove, nullptr,
        {{QStringLiteral("from"), path(QStringLiteral("dir"))}, {QStringLiteral("to"), path(QStringLiteral("moved"))}});
    EXPECT_EQ(file->fileURL, QUrl::fromLocalFile(path(QStringLiteral("moved/old.txt"))));
    EditorFeatures::of<EditorAutoSave>(*editor).tick();
    EXPECT_EQ(readFile(QStringLiteral("moved/old.txt")), QByteArray("edit text\n"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("dir"))));

    type(QStringLiteral("more "));
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("moved/old.txt"))));
    // Again the folder is named, and the document inside it is marked as deleted. On disk only the
    // file was removed; the folder remains, so the last save can write into it.
    Platform::NotificationCenter::defaultCenter().post(FileMoveNotifications::itemDidMoveToTrash, nullptr,
                                                       {{QStringLiteral("path"), path(QStringLiteral("moved"))}});
    EXPECT_TRUE(file->fileWasDeleted);
    EXPECT_TRUE(editor->view()->windowTitle().startsWith(QStringLiteral("old.txt（已刪除）")));
    EditorFeatures::of<EditorAutoSave>(*editor).tick();
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("moved/old.txt")))) << "autosave wrote the trashed file again";
    EXPECT_EQ(recoveryCopy(file->tabID), QStringLiteral("edit more text\n"));

    // Saving is the user's word, and the user says where: cancelled, nothing is
    // written; the old place chosen, the file is back and the mark goes.
    editor->saveDocument();
    ASSERT_TRUE(waitFor([&] { return savePanelsShown == 1; }));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("moved/old.txt"))));
    EXPECT_TRUE(file->fileWasDeleted);
    // With a path queued the panel is accepted. An explicit choice may bring the file back where
    // autosave may not, and it also takes the mark off the document and its title.
    saveAnswers = {QUrl::fromLocalFile(path(QStringLiteral("moved/old.txt")))};
    editor->saveDocument();
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(path(QStringLiteral("moved/old.txt"))); }));
    EXPECT_EQ(readFile(QStringLiteral("moved/old.txt")), QByteArray("edit more text\n"));
    EXPECT_FALSE(file->fileWasDeleted);
    EXPECT_FALSE(editor->view()->windowTitle().contains(QStringLiteral("已刪除")));
}
