/*
 * Runs the application delegate's find-in-files support against real files in a test folder and
 * documents open over them in windows and tabs. Open documents are searched and changed in memory,
 * while a closed file is rewritten on disk, and one undo has to bring back both kinds. Work that
 * finishes through the event loop is pumped or waited for before its result is checked. Replies to
 * alerts are put in `answers` before the step that raises them; `alerts` keeps growing through a
 * test, so its indexes run on from step to step.
 */
#include <tests/support/EventWait.h>
#include "AppTestSupport.h"

#include <Korvex/Documents/Document.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/FindInFiles/FindInFilesController.h>
#include <Korvex/Search/BufferReplaceJournal.h>
#include <Korvex/Search/FindInFilesEngine.h>
#include <Korvex/Search/ReplaceJournal.h>
#include <Platform/Foundation/UndoManager.h>

#include <QLineEdit>
#include <QTest>

namespace {

class FindInFilesBridgeTest : public AppShellTest {
protected:
    // The override is set after the base set-up and cleared before the base tear-down. Changes
    // still held by the shared buffer journal are taken and dropped, so an undo here concerns only
    // replaces made by the test itself.
    void SetUp() override
    {
        AppShellTest::SetUp();
        ReplaceJournal::baseDirectoryOverride = path(QStringLiteral("Backups"));
        (void)BufferReplaceJournal::shared().takeChanges();
    }
    void TearDown() override
    {
        ReplaceJournal::baseDirectoryOverride.reset();
        AppShellTest::TearDown();
    }
    static QUrl standardized(const QUrl& url) { return FindInFilesEngine::standardizedFileURL(url); }
    // Gives the first match in the window's own document order, or null when there is none.
    // Documents without a file are passed over before their URL is read, and both URLs are
    // standardized so that two spellings of one path compare equal.
    static std::shared_ptr<Document> documentOf(DocumentWindow* window, const QUrl& url)
    {
        for (const auto& document : window->editor().windowDocuments()) {
            if (document->fileURL && standardized(*document->fileURL) == standardized(url))
                return document;
        }
        return nullptr;
    }
};

// The text searched and the text replaced belong to one document, the first in
// window order, so a second document of the same file keeps its own edits.
TEST_F(FindInFilesBridgeTest, AFileInTwoDocumentsIsReadAndWrittenThroughTheFirst)
{
    AppDelegate& launched = launch();
    const QUrl file = writeFile(QStringLiteral("work/shared.txt"), "on disk");
    launched.openInNewWindow(file);
    launched.openInNewWindow(file);
    // The wait's own result is not used: if it runs out, the size check on `documents` below
    // reports it.
    MemoryAuditRunner::pumpUntil([&] {
        qsizetype windowsShowingIt = 0;
        for (DocumentWindow* window : std::as_const(launched.windowControllers()))
            windowsShowingIt += documentOf(window, file) ? 1 : 0;
        return windowsShowingIt >= 2;
    });
    QList<std::shared_ptr<Document>> documents;
    // Collects in window order, so index 0 is the document that the delegate has to pick. as_const
    // keeps the loop from detaching the shared Qt list.
    for (DocumentWindow* window : std::as_const(launched.windowControllers())) {
        if (const auto document = documentOf(window, file))
            documents.append(document);
    }
    ASSERT_EQ(documents.size(), 2);
    ASSERT_NE(documents[0], documents[1]);
    // Three different texts now exist for one file, the third being "on disk", so the value read
    // back tells which source was used.
    documents[0]->setContent(QStringLiteral("first edits"));
    documents[1]->setContent(QStringLiteral("second edits"));

    // The buffers are keyed by standardized URL. A missing key would give an empty string and fail
    // here too.
    EXPECT_EQ(launched.openDocumentBuffers().value(standardized(file)), QStringLiteral("first edits"));
    EXPECT_TRUE(launched.applyBufferText(QStringLiteral("replaced"), file));
    EXPECT_EQ(documents[0]->content(), QStringLiteral("replaced"));
    EXPECT_EQ(documents[1]->content(), QStringLiteral("second edits"));
    // No document shows this path, so there is no buffer to write to and the call has to report
    // false.
    EXPECT_FALSE(launched.applyBufferText(QStringLiteral("x"), QUrl::fromLocalFile(path(QStringLiteral("none.txt")))));
}

// A replace from the window changes a file on disk, the shown document and a
// document in another tab; the shell's undo gives all three back.
TEST_F(FindInFilesBridgeTest, TheUndoOfAReplaceGivesBackFilesAndOpenDocuments)
{
    AppDelegate& launched = launch();
    // One file for each route: closed.txt is never opened, shown.txt becomes the current document,
    // and tab.txt stays open behind it.
    const QUrl closedFile = writeFile(QStringLiteral("work/closed.txt"), "needle on disk");
    const QUrl shownFile = writeFile(QStringLiteral("work/shown.txt"), "needle saved");
    const QUrl tabFile = writeFile(QStringLiteral("work/tab.txt"), "needle saved");
    launched.openInNewWindow(tabFile);
    MemoryAuditRunner::pumpUntil([&] { return documentOf(launched.windowControllers().last(), tabFile) != nullptr; });
    DocumentWindow* window = launched.windowControllers().last();
    window->editor().openDocumentInTab(shownFile);
    // The tab switch is complete only when the current document has the new URL; until then
    // document() may be null or still the earlier one.
    MemoryAuditRunner::pumpUntil([&] {
        const auto document = window->editor().document();
        return document && document->fileURL && standardized(*document->fileURL) == standardized(shownFile);
    });
    const auto shown = window->editor().document();
    const auto tab = documentOf(window, tabFile);
    ASSERT_TRUE(shown && tab);
    ASSERT_EQ(standardized(*shown->fileURL), standardized(shownFile));
    ASSERT_NE(shown, tab);
    // Differs from the "needle saved" on disk, so "unsaved pin" later proves that the replace
    // worked on the text in memory.
    tab->setContent(QStringLiteral("unsaved needle"));
    tab->isModified = true;

    launched.presentFindInFiles(FindInFilesController::Mode::replace, false);
    FindInFilesController* panel = launched.findInFilesController();
    ASSERT_TRUE(panel);
    panel->folderField()->setText(path(QStringLiteral("work")));
    panel->findField()->setText(QStringLiteral("needle"));
    panel->replaceField()->setText(QStringLiteral("pin"));
    // Both replies must be ready before the button is pressed: the run raises two alerts, and the
    // second, at index 1, announces that it is complete.
    answers = {Platform::Alert::firstButtonReturn, Platform::Alert::firstButtonReturn};
    panel->replacePressed();
    // Waits for the end of the search as well as the alerts. Being an assertion, it also guards
    // the access to alerts[1] below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.size() >= 2 && !panel->isSearching(); }, eventWaitLimitMs));
    MemoryAuditRunner::pumpUntil([&] { return shown->content() == QStringLiteral("pin saved") && tab->content() == QStringLiteral("unsaved pin"); });
    ASSERT_EQ(alerts[1].message, QStringLiteral("跨檔取代完成"));

    EXPECT_EQ(readFile(closedFile.toLocalFile()), "pin on disk");
    EXPECT_EQ(readFile(shownFile.toLocalFile()), "needle saved") << "open documents change in memory";
    EXPECT_EQ(shown->content(), QStringLiteral("pin saved"));
    EXPECT_EQ(tab->content(), QStringLiteral("unsaved pin"));
    EXPECT_TRUE(shown->isModified);
    EXPECT_TRUE(tab->isModified);

    // Each document can also step back on its own: the replace is one undo step.
    ASSERT_TRUE(tab->undoManager().canUndo());

    // The file the run wrote is listed and asked about first.
    answers = {Platform::Alert::firstButtonReturn, Platform::Alert::firstButtonReturn};
    launched.undoLastReplaceInFiles();
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.size() >= 4; }, eventWaitLimitMs));
    ASSERT_EQ(alerts.size(), 4u);
    EXPECT_EQ(alerts[2].message, QStringLiteral("復原上次跨檔取代"));
    // Only the closed file is listed, since the other two were never written. The path is compared
    // in canonical form, with symbolic links resolved.
    EXPECT_EQ(alerts[2].accessoryText, QFileInfo(closedFile.toLocalFile()).canonicalFilePath());
    EXPECT_EQ(alerts[3].message, QStringLiteral("已復原跨檔取代"));
    // One file is closed.txt; two tabs are shown.txt and tab.txt.
    EXPECT_EQ(alerts[3].informative, QStringLiteral("已還原 1 個檔案、2 個分頁。"));
    EXPECT_EQ(readFile(closedFile.toLocalFile()), "needle on disk");
    EXPECT_EQ(shown->content(), QStringLiteral("needle saved"));
    EXPECT_EQ(tab->content(), QStringLiteral("unsaved needle"));

    // Nothing left to undo: the journal is gone and the documents stay.
    answers = {Platform::Alert::firstButtonReturn};
    // A single alert is expected this time, the fifth in all: with nothing to restore, there is no
    // question before the message.
    launched.undoLastReplaceInFiles();
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.size() >= 5; }, eventWaitLimitMs));
    ASSERT_EQ(alerts.size(), 5u);
    EXPECT_EQ(alerts[4].message, QStringLiteral("無法復原跨檔取代"));
    EXPECT_EQ(tab->content(), QStringLiteral("unsaved needle"));

    // A new request replaces the window.
    const QPointer<FindInFilesController> old(panel);
    launched.presentFindInFiles(FindInFilesController::Mode::find, true);
    // Both halves matter: the old controller must be destroyed and a new one in place. From here
    // `panel` dangles, and only the QPointer may be asked about the old one.
    MemoryAuditRunner::pumpUntil([&] { return !old && launched.findInFilesController(); });
    EXPECT_FALSE(old);
    ASSERT_TRUE(launched.findInFilesController());
    launched.findInFilesController()->close();
    MemoryAuditRunner::pumpUntil([&] { return launched.findInFilesController() == nullptr; });
    EXPECT_EQ(launched.findInFilesController(), nullptr);
}

} // namespace
