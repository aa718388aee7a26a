/*
 * Checks that saving and closing keep the user's text and the form of its file. Most tests drive
 * the fixture's editor: they show a document, type into it, save, and compare the bytes on disk
 * with the modified mark, the alerts and the recovery copies. The test of the close question
 * builds a real DocumentWindow instead. Answers for save panels and alerts are queued before the
 * call that asks for them.
 */
#include "EditorWindowFixture.h"

#include <tests/support/FakeSidebarHost.h>

#include <Korvex/App/DocumentWindow.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/Editor/EditorRootView.h>

namespace {

// The bytes a text takes in a file of this encoding and line ending.
QByteArray fileBytes(const TextEncoding& encoding, QString text, const QString& lineEnd)
{
    // Line ends are replaced in the text, not in the encoded bytes: in UTF-16LE the pair CR LF is
    // 0D 00 0A 00, which a replacement of single bytes would break.
    text.replace(QStringLiteral("\n"), lineEnd);
    // An encoding without a mark adds nothing in front.
    return encoding.bom.value_or(QByteArray()) + encoding.encode(text).value_or(QByteArray());
}

TEST_F(EditorWindowTest, SavingKeepsTheFilesEncodingAndLineEnding)
{
    const struct {
        const TextEncoding& encoding;
        const char* lineEnd;
    } cases[] = {{TextEncoding::utf8(), "\n"},
                 {TextEncoding::utf8WithBOM(), "\r\n"},
                 {TextEncoding::utf16LE(), "\r\n"},
                 {TextEncoding::utf16(), "\r"}};
    int index = 0;
    for (const auto& c : cases) {
        const QString lineEnd = QString::fromLatin1(c.lineEnd);
        const QString name = QStringLiteral("kept%1.txt").arg(index++);
        const QString text = QStringLiteral("第一行 naïve\nsecond\n");
        auto document = showFile(writeFile(name, fileBytes(c.encoding, text, lineEnd)));
        // The encoding has to be recognised on opening before the save can be judged, so a wrong
        // guess ends the test here.
        ASSERT_EQ(document->encoding.name, c.encoding.name) << qPrintable(name);
        // The edit goes in at the very start, right behind any byte order mark, so a mark that is
        // lost, doubled or pushed behind the text shows in the comparison.
        view().setSelectedRange({0, 0});
        type(QStringLiteral("> "));
        editor->saveDocument();
        EXPECT_EQ(readFile(name), fileBytes(c.encoding, QStringLiteral("> ") + text, lineEnd)) << qPrintable(name);
        EXPECT_FALSE(document->isModified);
        EXPECT_TRUE(alertsShown.isEmpty());
    }
}

TEST_F(EditorWindowTest, UndoingBackToTheSavedTextClearsTheModifiedMarkAndRedoSetsIt)
{
    auto document = showFile(writeFile(QStringLiteral("marks.txt"), "saved\n"));
    // Offset 5 lies between "saved" and its line feed, so typing gives "saved text\n".
    view().setSelectedRange({5, 0});
    type(QStringLiteral(" text"));
    EXPECT_TRUE(document->isModified);
    view().undo();
    EXPECT_EQ(document->content(), QStringLiteral("saved\n"));
    EXPECT_FALSE(document->isModified);
    view().redo();
    EXPECT_TRUE(document->isModified);

    // After a save the saved text is the new one: undo leads away from it.
    editor->saveDocument();
    EXPECT_FALSE(document->isModified);
    view().undo();
    EXPECT_TRUE(document->isModified);
    view().redo();
    EXPECT_FALSE(document->isModified);
    // Typing right after the save is a step of its own, so undo comes back to it.
    type(QStringLiteral("!"));
    view().undo();
    EXPECT_EQ(document->content(), QStringLiteral("saved text\n"));
    EXPECT_FALSE(document->isModified);
}

TEST_F(EditorWindowTest, SaveAsWritesToAnotherFolderAndFollowsTheNewFile)
{
    auto document = showFile(writeFile(QStringLiteral("here.txt"), "text\n"));
    type(QStringLiteral("more "));
    QDir().mkpath(path(QStringLiteral("elsewhere/deeper")));
    const QUrl target = url(QStringLiteral("elsewhere/deeper/there.txt"));
    // The answer the save panel will give; it must be there before saveDocumentAs() asks.
    saveAnswers = {target};
    editor->saveDocumentAs();
    // The old file must keep "text\n": the edit belongs to the new one alone.
    EXPECT_TRUE(waitFor([&] { return readFile(QStringLiteral("elsewhere/deeper/there.txt")) == "more text\n"; }));
    EXPECT_EQ(readFile(QStringLiteral("here.txt")), QByteArray("text\n"));
    EXPECT_EQ(document->fileURL, target);
    EXPECT_FALSE(document->isModified);
    EXPECT_EQ(editor->view()->window()->windowTitle(), QStringLiteral("there.txt"));
    // One watcher, on the new address: the watcher of here.txt must be gone, or changes to the old
    // file would still reach this document.
    ASSERT_EQ(EditorFeatures::of<EditorFileWatchFeature>(*editor).watchers().size(), 1u);
    EXPECT_EQ(EditorFeatures::of<EditorFileWatchFeature>(*editor).watchers().begin()->second->url, target);
    // The application refills its recent menus, and drops the file's diagnostics
    // once the editor is gone.
    EXPECT_EQ(host.recentMenuRefreshes, 1);
    // Destroys the editor, so nothing after this may use it or its view. The diagnostics dropped
    // are those of the new file, once.
    editor.reset();
    EXPECT_EQ(host.forgottenDiagnostics, QList<QUrl>{target});
}

TEST_F(EditorWindowTest, SavingAnUntitledDocumentAsksWhereAndACancelKeepsEverything)
{
    auto document = showText(QString());
    type(QStringLiteral("draft"));
    // Runs the auto-save step by hand instead of waiting for its timer, so that a recovery copy
    // exists before the save is tried.
    EditorFeatures::of<EditorAutoSave>(*editor).tick();
    ASSERT_TRUE(hasRecoveryCopy(document->tabID));

    // No answer is queued, so the panel counts as cancelled. The recovery copy is then still the
    // only copy of the draft on disk and must stay.
    editor->saveDocument();
    EXPECT_TRUE(waitFor([&] { return savePanelsShown == 1; }));
    EXPECT_TRUE(document->isModified);
    EXPECT_TRUE(hasRecoveryCopy(document->tabID));

    saveAnswers = {url(QStringLiteral("named.txt"))};
    editor->saveDocument();
    EXPECT_TRUE(waitFor([&] { return readFile(QStringLiteral("named.txt")) == "draft"; }));
    // Once the text is in a named file the recovery copy has no more use, and it may go a little
    // later than the file appears.
    EXPECT_TRUE(waitFor([&] { return !hasRecoveryCopy(document->tabID); }));
}

TEST_F(EditorWindowTest, AFailedWriteShowsOneAlertAndKeepsTheEdits)
{
    auto document = showFile(writeFile(QStringLiteral("file.txt"), "text\n"));
    type(QStringLiteral("x"));
    // A folder where the file was: no write can succeed, whoever runs the test.
    QFile::remove(path(QStringLiteral("file.txt")));
    QDir().mkpath(path(QStringLiteral("file.txt")));
    editor->saveDocument();
    EXPECT_EQ(alertsShown.size(), 1);
    EXPECT_TRUE(document->isModified);
    EXPECT_EQ(document->content(), QStringLiteral("xtext\n"));
    // Comes after the alert count was checked, so it tests only the returned result.
    EXPECT_FALSE(editor->persist(document));
}

// Closing a real window with unsaved text asks, and each answer does what it says.
TEST_F(EditorWindowTest, ClosingAWindowWithUnsavedTextAsksAndHonoursEachAnswer)
{
    // The first button saves and closes, the second closes without saving, and the third keeps the
    // window open. Only the first may change the file.
    const struct {
        int answer;
        bool closes;
        QByteArray onDisk;
    } cases[] = {{Platform::Alert::firstButtonReturn, true, "typed text\n"},
                 {Platform::Alert::secondButtonReturn, true, "text\n"},
                 {Platform::Alert::thirdButtonReturn, false, "text\n"}};
    for (const auto& c : cases) {
        // Written anew for each answer, so that text saved in one pass does not reach the next.
        const QUrl file = writeFile(QStringLiteral("close.txt"), "text\n");
        // Declared before the window that uses it, so it is destroyed after it.
        FakeSidebarHost sidebarHost;
        DocumentWindow window(host, sidebarHost);
        bool closed = false;
        window.onClose = [&closed](DocumentWindow*) { closed = true; };
        window.editor().openDocument(file);
        window.show();
        window.editor().editorTextView()->insertText(QStringLiteral("typed "));
        alertsShown.clear();
        alertAnswers = {c.answer};
        EXPECT_EQ(window.close(), c.closes);
        EXPECT_EQ(closed, c.closes);
        EXPECT_EQ(alertsShown, QStringList{QStringLiteral("要儲存「close.txt」的變更嗎？")});
        EXPECT_EQ(readFile(QStringLiteral("close.txt")), c.onDisk);
    }
}

TEST_F(EditorWindowTest, CloseQuestionTestHandlerDecidesWithoutAnAlert)
{
    auto document = showText(QStringLiteral("x"));
    document->isModified = true;
    // The handler stands in for the question, so its false is the answer and no alert appears.
    editor->setCloseConfirmationHandlerForTesting([](const Document&) { return false; });
    EXPECT_FALSE(editor->confirmClose(*document));
    // With the handler removed, an unmodified document may close without being asked about.
    editor->setCloseConfirmationHandlerForTesting({});
    document->isModified = false;
    EXPECT_TRUE(editor->confirmClose(*document));
    EXPECT_TRUE(alertsShown.isEmpty());
}

TEST_F(EditorWindowTest, ClosingTheWindowLeavesNoRecoveryCopyNoSidecarAndNoText)
{
    auto document = showText(QString());
    type(QStringLiteral("unsaved"));
    EditorFeatures::of<EditorAutoSave>(*editor).tick();
    // Sidecar and closed-tab entry are put there by hand, so that finding them gone later proves a
    // removal.
    SessionFileStore::writeSidecar(QStringLiteral("big"), document->tabID);
    ASSERT_TRUE(hasRecoveryCopy(document->tabID));
    EditorFeatures::of<EditorClosedTabsFeature>(*editor).remember(*document);

    editor->prepareForWindowClose();
    // The local pointer keeps the document alive, so its tabID can still be used after the editor
    // has let go of it.
    EXPECT_FALSE(hasRecoveryCopy(document->tabID));
    EXPECT_TRUE(QDir(path(QStringLiteral("Session"))).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(editor->document(), nullptr);
    EXPECT_TRUE(view().string().isEmpty());
    EXPECT_TRUE(EditorFeatures::of<EditorClosedTabsFeature>(*editor).stack().isEmpty());
    EXPECT_FALSE(EditorFeatures::of<EditorAutoSave>(*editor).timer());
    EXPECT_TRUE(EditorFeatures::of<EditorFileWatchFeature>(*editor).watchers().empty());
}

} // namespace
