// Self-tests of an editor window's tabs closing and coming back: closing every
// tab of a two-pane window releases its recovery copies, pane editors and
// per-document caches; Reopen Closed Tab brings back a file tab and a modified one.
#include "FailureDetails.h"
#include "MemoryAuditRunner.h"
#include "OffscreenEditorWindow.h"
#include "SelfTestRunner.h"

#include <Korvex/Chrome/TabBarController.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/RecoveryStore.h>
#include <Korvex/Documents/UUIDText.h>
#include <Korvex/EditorFeatureTable/EditorFeatureTable.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Editor/EditorPaneTree.h>

#include <Platform/Foundation/AtomicFile.h>

#include <QDir>
#include <QFileInfo>

// Drives an editor window through its tab strip and checks what is left after tabs close. The
// first test opens four tabs in two panes, closes them one at a time, and looks for leftover
// recovery copies, pane editors and caches. The second closes a file tab and then an edited tab,
// each time sending the window's reopen action and comparing the document's text with what it
// should be. Both let the event loop run before reading results, because closing and reopening may
// finish in a later turn.
void SelfTestRunner::testCloseAllTabsReleasesPanes()
{
    const std::shared_ptr<Document> first = OffscreenEditorWindow::untitled(QStringLiteral("One"));
    OffscreenEditorWindow window(QStringLiteral("tabclose"), QSize(900, 600), first);
    EditorViewController& editor = window.editor();
    TabBarController* strip = window.tabBar();
    // With the first document this makes four tabs, One and Tab 2 to Tab 4. A window without a
    // strip adds none.
    for (int i = 2; i <= 4; ++i) {
        if (strip)
            strip->addTab(OffscreenEditorWindow::untitled(QStringLiteral("Tab %1").arg(i)), false, false);
    }
    window.resize(QSize(900, 600), 0.2);
    editor.panes().setLayout(EditorPaneLayout::two);
    // Pane editors must exist first, or the later check that they are gone would pass without any
    // having been built.
    MemoryAuditRunner::pumpUntil([&editor] { return !editor.panes().hosts().isEmpty(); });
    check(!editor.panes().hosts().isEmpty(), QStringLiteral("Pane editors exist before closing tabs"));

    // The copy is written directly under the first document's tabID, and its path is rebuilt from
    // the same id, so the test does not wait for the editor to save one.
    RecoveryStore::write(QStringLiteral("unsaved draft"), first->tabID);
    const QString recoveryCopy = QDir(RecoveryStore::directory().toLocalFile()).filePath(tabFileName(first->tabID));
    // Shows that the computed path is the file really written. With a wrong path, the later check
    // for its absence would pass for nothing.
    check(QFileInfo::exists(recoveryCopy), QStringLiteral("A crash-recovery copy exists before the tab closes"));

    if (strip) {
        // The size is read again on each pass, so four tabs take three passes. The last tab is
        // closed apart from the loop: a blank one is expected in its place, so a loop down to zero
        // would not end.
        while (strip->dataSource.items.size() >= 2) {
            const std::optional<TabItem> selected = strip->selectedTab();
            if (!selected)
                break;
            // The item passed is a local copy, so it outlives the removal of its entry from the
            // strip's list.
            strip->closeTab(*selected);
            MemoryAuditRunner::pump(0.1);
        }
        if (strip->dataSource.items.size() == 1) {
            if (const std::optional<TabItem> selected = strip->selectedTab())
                strip->closeTab(*selected);
        }
    }
    // One wait covers these conditions together. The checks below repeat them separately, so a
    // failure names the part that is still held.
    MemoryAuditRunner::pumpUntil([&] {
        return !QFileInfo::exists(recoveryCopy) && window.tabCount() == 1 && editor.panes().layout() == EditorPaneLayout::single
            && editor.panes().hosts().isEmpty() && EditorFeatureTable::transientCachesEmptyForTesting(editor);
    });
    check(!QFileInfo::exists(recoveryCopy), QStringLiteral("Closing a tab removes its crash-recovery copy"));
    check(window.tabCount() == 1, QStringLiteral("Closing all documents leaves one blank tab"),
          [&] { return QStringLiteral("tabs=%1").arg(window.tabCount()); });
    check(editor.document() && editor.document()->content().isEmpty(), QStringLiteral("The remaining blank tab is empty"));
    check(editor.panes().layout() == EditorPaneLayout::single && editor.panes().hosts().isEmpty(),
          QStringLiteral("Closing all documents releases pane editors"));
    check(EditorFeatureTable::transientCachesEmptyForTesting(editor), QStringLiteral("Closing all documents clears parse, find and minimap caches"));
    const EditorTextView* view = editor.editorTextView();
    // A missing view or storage fails here instead of counting as empty.
    check(view && view->textStorage() && view->textStorage()->length() == 0,
          QStringLiteral("Closing all documents leaves an empty text storage"));
}

void SelfTestRunner::testReopenClosedTab()
{
    OffscreenEditorWindow window(QStringLiteral("reopen"), QSize(900, 600), OffscreenEditorWindow::untitled(std::nullopt));
    // The fixture file lives in this folder, so without it one failed check carrying the path
    // stands for the whole test.
    if (!window.scratch().isValid()) {
        check(false, QStringLiteral("Reopen-closed-tab fixtures"), [&] { return window.scratch().path(); });
        return;
    }
    const QString fixture = window.scratch().filePath(QStringLiteral("reopen.txt"));
    (void)Platform::writeFileAtomically(fixture, QByteArrayLiteral("before\n"));
    EditorViewController& editor = window.editor();
    TabBarController* strip = window.tabBar();
    if (!strip) {
        check(false, QStringLiteral("Reopen test tab bar exists"));
        return;
    }
    editor.openDocumentInTab(QUrl::fromLocalFile(fixture));
    const std::shared_ptr<Document> fileDocument = editor.document();
    if (!fileDocument || !fileDocument->fileURL) {
        check(false, QStringLiteral("Reopen test file opens"));
        return;
    }
    const auto shownText = [&editor] {
        return editor.document() ? FailureDetails::quoted(editor.document()->content()) : QStringLiteral("nil");
    };

    // The shared pointer held here keeps the document alive while the strip lets go of its tab.
    strip->closeTab(*fileDocument);
    check(window.tabCount() == 1, QStringLiteral("Closing the file leaves the blank tab"));
    (void)Platform::writeFileAtomically(fixture, QByteArrayLiteral("after\n"));
    window.perform("reopenClosedTabAction:");
    // The file went from "before" to "after" while its tab was closed, so only a fresh read can
    // satisfy this wait. Text remembered from the closed tab would still say "before".
    MemoryAuditRunner::pumpUntil([&] { return editor.document() && editor.document()->content() == QLatin1String("after\n"); });
    check(window.tabCount() == 1, QStringLiteral("Reopen Closed Tab reuses the blank tab"),
          [&] { return QStringLiteral("tabs=%1").arg(window.tabCount()); });
    const std::shared_ptr<Document> reopened = editor.document();
    // Canonical paths resolve symbolic links, so two spellings of the same scratch folder still
    // compare equal.
    check(reopened && reopened->fileURL
              && QFileInfo(reopened->fileURL->toLocalFile()).canonicalFilePath() == QFileInfo(fixture).canonicalFilePath(),
          QStringLiteral("Reopen Closed Tab restores the file tab"));
    check(reopened && reopened->content() == QLatin1String("after\n"),
          QStringLiteral("Reopen Closed Tab re-reads an unmodified file"), shownText);

    // The empty range at 0 replaces nothing, so "dirty " goes in front of "after". The edit enters
    // through the text view, as typing does, and has to reach the document from there.
    if (EditorTextView* view = editor.editorTextView())
        view->insertText(QStringLiteral("dirty "), {0, 0});
    // Gives the edit time to arrive before the document's text is captured as the value to compare
    // with after reopening.
    MemoryAuditRunner::pump(0.2);
    const QString edited = editor.document() ? editor.document()->content() : QString();
    // Answers the close question in the user's place, so the modified tab can close without anyone
    // at the screen.
    editor.setCloseConfirmationHandlerForTesting([](const Document&) { return true; });
    if (editor.document())
        strip->closeTab(*editor.document());
    window.perform("reopenClosedTabAction:");
    MemoryAuditRunner::pumpUntil([&] { return editor.document() && editor.document()->content() == edited; });
    check(editor.document() && editor.document()->content() == edited,
          QStringLiteral("Reopen Closed Tab restores unsaved edits"), shownText);
    // Matching text alone would also fit edits that had been saved to the file. The modified flag
    // shows that they are still unsaved.
    check(editor.document() && editor.document()->isModified, QStringLiteral("Reopen Closed Tab keeps the restored document dirty"));
}
