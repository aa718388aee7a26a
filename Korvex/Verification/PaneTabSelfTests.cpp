// Self-tests of tabs and panes in one window: the tab commands sent while an
// extra pane has the focus, and the undo histories that switching tabs keeps.
#include "SelfTestHosts.h"
#include "SelfTestRunner.h"

#include "CompareSelfTestSupport.h"
#include "MemoryAuditRunner.h"
#include "RunnerOutput.h"
#include "SavedDefaults.h"
#include "ScratchFolder.h"
#include "ScratchStores.h"

#include <Korvex/App/CommandRouter.h>
#include <Korvex/App/DocumentWindow.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/RecentItemsManager.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/Editor/MarkdownMode/EditorMarkdownMode.h>
#include <Korvex/Editor/EditorPaneHost.h>
#include <Korvex/Editor/EditorTabStrip.h>
#include <Korvex/Editor/EditorTextView.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Editor/EditorPaneTree.h>
#include <Platform/Foundation/UndoManager.h>

#include <QApplication>
#include <QDir>

#include <memory>

namespace {

// The action does nothing: the tests only ask canUndo(). The explicit group opens and closes
// around it, so the entry is complete when this returns.
void registerUndoEntry(Document& document)
{
    Platform::UndoManager& undo = document.undoManager();
    undo.beginUndoGrouping();
    undo.registerUndo([] {});
    undo.endUndoGrouping();
}

// Detail text for a failed check. A missing tab bar gives tabs=-1, which stays distinct from
// tabs=0 for an empty strip.
QString tabCountOf(const EditorViewController& editor)
{
    return QStringLiteral("tabs=%1").arg(editor.tabBarController() ? editor.tabBarController()->documents().size() : -1);
}

} // namespace

// Works on one window in stages: put a second document into an extra pane, send new-tab and
// close-tab from there, then send the Markdown commands. The later stages reuse the pane and pane
// editor found in the first, so they depend on its early return when either is missing.
void SelfTestRunner::testPaneWindowChromeCommands()
{
    // Closing a tab removes its recovery copy and sidecar: in scratch stores.
    const ScratchFolder scratch(QStringLiteral("panes"));
    // Declared after the scratch folder and before the window. Destruction runs in reverse, so the
    // window goes while the stores still point into scratch, then the old locations return, and
    // the folder is deleted last.
    const ScratchStores stores(scratch.path());
    DocumentWindow window(SelfTestHosts::editor(), SelfTestHosts::sidebar());
    EditorViewController& editor = window.editor();
    EditorTabStrip* strip = editor.tabBarController();
    if (!strip || !editor.document()) {
        ++failures;
        RunnerOutput::line(QStringLiteral("FAIL Tab bar exists for pane chrome command test"));
        return;
    }
    editor.document()->untitledName = QStringLiteral("Main");
    // The test keeps its own reference, so the comparisons with paneDocument further down still
    // name a live document after its tab is closed.
    auto paneDocument = std::make_shared<Document>();
    paneDocument->untitledName = QStringLiteral("PaneDoc");
    strip->addTab(paneDocument, false, false);
    // The active window, as when the user presses the keys; shown where nothing is drawn.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(1000, 700);
    window.show();
    QApplication::setActiveWindow(&window);
    editor.relayout();
    MemoryAuditRunner::pump(0.2);
    // The two-pane layout is expected to show the background tab, PaneDoc, in the first extra
    // pane. The wait also covers the pane's text view, because the commands below need it to take
    // the focus.
    editor.panes().setLayout(EditorPaneLayout::two);
    MemoryAuditRunner::pumpUntil([&] {
        const std::shared_ptr<EditorPaneHost> pane = editor.panes().hosts().value(0);
        return pane && pane->document() == paneDocument && pane->editor() && pane->editor()->editorTextView();
    });

    // The pane is fetched and tested again because the result of the wait is not looked at. On an
    // empty host list value(0) gives a null pointer, which ends up in the failure branch.
    const std::shared_ptr<EditorPaneHost> pane = editor.panes().hosts().value(0);
    EditorViewController* paneEditor = pane ? pane->editor() : nullptr;
    if (!pane || pane->document() != paneDocument || !paneEditor || !paneEditor->editorTextView()) {
        ++failures;
        RunnerOutput::line(QStringLiteral("FAIL Pane host is ready for chrome command test"));
        return;
    }
    // The commands take the route of a key or toolbar press of this window: the
    // router picks the receiver from where the focus is.
    const auto sendFromPane = [&](const char* selector) {
        // Focus goes back to the pane before each command, since new-tab and close-tab are both
        // expected to move it to the main editor. Without this the next command would start from
        // the main editor instead.
        paneEditor->editorTextView()->setFocus(Qt::OtherFocusReason);
        CommandRouter::send(QString::fromLatin1(selector), nullptr, editor);
    };
    // focusWidget() tells which child of this window holds its focus, even if the window is not
    // the active one.
    const auto mainHasFocus = [&] { return window.focusWidget() == editor.editorTextView(); };

    sendFromPane("newTabAction:");
    // Main and PaneDoc are open already, so the new tab makes three. The wait takes in the focus
    // too, as that may follow the tab.
    MemoryAuditRunner::pumpUntil([&] { return strip->documents().size() == 3 && mainHasFocus(); });
    check(strip->documents().size() == 3, QStringLiteral("⌘T from a pane opens a tab in the main window"),
          [&] { return tabCountOf(editor); });
    check(mainHasFocus(), QStringLiteral("⌘T from a pane moves focus to the new main tab"));

    // The tab just opened is now the main one, yet the close must hit PaneDoc, the document of the
    // focused pane. The pane itself stays and only loses its document.
    sendFromPane("closeCurrentTabAction:");
    // Waits for all three effects together, then checks them one by one so that a failure names
    // the effect that is missing.
    MemoryAuditRunner::pumpUntil([&] { return !strip->documents().contains(paneDocument) && !pane->document() && mainHasFocus(); });
    check(!strip->documents().contains(paneDocument), QStringLiteral("⌘W from a pane closes the pane's tab, not the window"),
          [&] { return tabCountOf(editor); });
    check(!pane->document(), QStringLiteral("⌘W from a pane clears the pane"));
    check(mainHasFocus(), QStringLiteral("⌘W from a pane returns focus to the main editor"));

    // Never read or written: only its name makes it Markdown.
    auto markdown = std::make_shared<Document>();
    markdown->fileURL = QUrl::fromLocalFile(QDir::temp().filePath(QStringLiteral("PanePreview.md")));
    markdown->setContent(QStringLiteral("# Pane"));
    strip->addTab(markdown, false, false);
    // Closing PaneDoc left the pane empty, so the Markdown document is put there directly. Both
    // commands then meet a document they could apply to.
    pane->setDocument(markdown);
    sendFromPane("menuToggleMarkdownWYSIWYG:");
    sendFromPane("menuToggleMarkdownPreviewOnly:");
    // A pane has no Markdown mode, and the window's preview does not open in its stead.
    check(!EditorFeatures::find<EditorMarkdownMode>(*paneEditor) && !EditorFeatures::of<EditorMarkdownMode>(editor).preview(),
          QStringLiteral("Markdown preview stays out of secondary panes"));
}

// Shows that only the current tab and the one just left keep their undo histories. With doc0 to
// doc2 open, going from doc2 to doc0 drops doc1's history; going on from doc0 to doc1 drops
// doc2's.
void SelfTestRunner::testBackgroundUndoPruning()
{
    const ScratchFolder scratch(QStringLiteral("undo"));
    // Declared before the window, so the recent items are put back only after the window is gone.
    const SavedDefaults savedRecents({RecentItemsManager::documentsKey});
    DocumentWindow window(SelfTestHosts::editor(), SelfTestHosts::sidebar());  // never shown
    EditorViewController& editor = window.editor();
    for (int i = 0; i < 3; ++i) {
        const QString path = scratch.filePath(QStringLiteral("doc%1.txt").arg(i));
        CompareSelfTestSupport::writeBytes(path, QStringLiteral("value %1").arg(i).toUtf8());
        editor.openDocumentInTab(QUrl::fromLocalFile(path));
    }
    EditorTabStrip* strip = editor.tabBarController();
    // A copy of the list: the indexes keep meaning doc0, doc1 and doc2 whatever the strip does
    // while tabs are switched.
    const QList<std::shared_ptr<Document>> tabs = strip ? strip->documents() : QList<std::shared_ptr<Document>>();
    if (tabs.size() != 3) {
        ++failures;
        RunnerOutput::line(QStringLiteral("FAIL Three files open in three tabs: ") + tabCountOf(editor));
        return;
    }
    // Entries are added only after every file is open, because opening a file also switches tabs
    // and could already release a history.
    for (const std::shared_ptr<Document>& tab : tabs)
        registerUndoEntry(*tab);

    // doc2 was shown last, so it is the tab just left.
    strip->selectTab(*tabs[0]);
    check(!tabs[1]->undoManager().canUndo(), QStringLiteral("Distant background tab releases its undo stack"));
    check(tabs[0]->undoManager().canUndo() && tabs[2]->undoManager().canUndo(),
          QStringLiteral("Active and previous tabs keep their undo stacks"));
    strip->selectTab(*tabs[1]);
    check(!tabs[2]->undoManager().canUndo(), QStringLiteral("Another switch releases the next old undo stack"));
}
