// Self-tests of what a window gives back: its tabs, undo histories, recovery
// copies, sidecars and minimap picture when it closes, its place in the saved
// session, and the minimap picture when the minimap is hidden.
#include "CompareSelfTestSupport.h"
#include "MemoryAuditRunner.h"
#include "RunnerOutput.h"
#include "SavedDefaults.h"
#include "ScratchFolder.h"
#include "ScratchStores.h"
#include "SelfTestHosts.h"
#include "SelfTestRunner.h"

#include <Korvex/App/AppDelegate.h>
#include <Korvex/App/DocumentWindow.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/RecentItemsManager.h>
#include <Korvex/Documents/RecoveryStore.h>
#include <Korvex/Documents/SessionFileStore.h>
#include <Korvex/Documents/SessionState.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/Editor/Minimap/EditorMinimapFeature.h>
#include <Korvex/Editor/EditorTabStrip.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Editor/Minimap/MinimapImageView.h>
#include <Korvex/Editor/ViewSwitches.h>
#include <Platform/Foundation/UndoManager.h>

#include <QFile>
#include <QLayout>

namespace {

// Reads the store's entries afresh on each call, so the same question can be put before the close,
// where the answer must be yes, and after it, where it must be no.
bool hasRecoveryCopy(const QUuid& tabID)
{
    const QList<RecoveryStore::Entry> entries = RecoveryStore::entries();
    return std::ranges::any_of(entries, [&tabID](const RecoveryStore::Entry& entry) { return entry.tabID == tabID; });
}

// False both when the minimap has no view and when its view holds a null image. A false answer
// therefore proves a release only if the answer was true earlier in the same test.
bool holdsMinimapImage(const EditorViewController& editor)
{
    const MinimapImageView* view = EditorFeatures::of<EditorMinimapFeature>(editor).view();
    return view && !view->image().isNull();
}

} // namespace

void SelfTestRunner::testWindowCloseCleanup()
{
    // Locals are destroyed in reverse order: the window goes first, while the scratch stores still
    // exist, and the folder goes last. Keep the window declared after them.
    const ScratchFolder scratch(QStringLiteral("close"));
    const ScratchStores stores(scratch.path());
    const SavedDefaults savedRecents({RecentItemsManager::documentsKey});
    DocumentWindow window(SelfTestHosts::editor(), SelfTestHosts::sidebar());  // never shown
    EditorViewController& editor = window.editor();
    for (const char* name : {"first", "second"}) {
        const QString path = scratch.filePath(QString::fromLatin1(name) + QStringLiteral(".txt"));
        CompareSelfTestSupport::writeBytes(path, name);
        editor.openDocumentInTab(QUrl::fromLocalFile(path));
    }
    EditorTabStrip* strip = editor.tabBarController();
    // A copy of the list with its shared pointers: it keeps both documents alive after the strip
    // has dropped them, so their undo managers and tab IDs can still be asked below.
    const QList<std::shared_ptr<Document>> tabs = strip ? strip->documents() : QList<std::shared_ptr<Document>>();
    // An empty list must not get further, because the none_of checks below would pass on it. In
    // the message, -1 means there was no strip at all, while 0 or 1 means files failed to open in
    // tabs of their own.
    if (tabs.size() != 2) {
        ++failures;
        RunnerOutput::line(QStringLiteral("FAIL Two files open in two tabs: tabs=%1").arg(strip ? tabs.size() : -1));
        return;
    }

    // What the close must give back; the checks below hold only when it was there.
    bool everythingWritten = true;
    QList<QUrl> sidecars;
    for (const std::shared_ptr<Document>& tab : tabs) {
        Platform::UndoManager& undo = tab->undoManager();
        undo.beginUndoGrouping();
        // The action may be empty: the test only asks whether something can be undone and never
        // performs the undo.
        undo.registerUndo([] {});
        undo.endUndoGrouping();
        RecoveryStore::write(QStringLiteral("recovered"), tab->tabID);
        const std::optional<QUrl> sidecar = SessionFileStore::writeSidecar(QStringLiteral("sidecar"), tab->tabID);
        if (sidecar)
            sidecars << *sidecar;
        // One missing item on either tab keeps this false for good, whatever the other tab yields.
        everythingWritten = everythingWritten && undo.canUndo() && hasRecoveryCopy(tab->tabID) && sidecar;
    }
    MinimapImageView* minimap = EditorFeatures::of<EditorMinimapFeature>(editor).view();
    if (minimap) {
        // The window is never shown, so the test installs a picture itself instead of waiting for
        // one to be drawn. Any non-null image satisfies holdsMinimapImage; the fill is there
        // because a new QImage of a given size starts with undefined pixels.
        QImage placeholder(16, 16, QImage::Format_ARGB32_Premultiplied);
        placeholder.fill(Qt::gray);
        minimap->setImage(placeholder, editor.document() ? std::optional(editor.document()->tabID) : std::nullopt);
    }
    if (!everythingWritten || !holdsMinimapImage(editor)) {
        ++failures;
        RunnerOutput::line(QStringLiteral("FAIL Window close fixtures are in place"));
        return;
    }

    // Called directly, with no event loop run afterwards: the checks below expect all the cleanup
    // to be done when this returns.
    editor.prepareForWindowClose();
    check(editor.tabBarController() && editor.tabBarController()->documents().isEmpty(),
          QStringLiteral("Closing a window drops all tabs"));
    check(std::ranges::none_of(tabs, [](const auto& tab) { return tab->undoManager().canUndo(); }),
          QStringLiteral("Closing a window releases every undo stack"));
    check(std::ranges::none_of(tabs, [](const auto& tab) { return hasRecoveryCopy(tab->tabID); }),
          QStringLiteral("Closing a window removes recovery copies"));
    check(std::ranges::none_of(sidecars, [](const QUrl& url) { return QFile::exists(url.toLocalFile()); }),
          QStringLiteral("Closing a window removes session sidecars"));
    check(!holdsMinimapImage(editor), QStringLiteral("Closing a window releases the minimap bitmap"));
}

void SelfTestRunner::testWindowCloseSession()
{
    // The close saves a session and may remove sidecars: into scratch stores, never the user's.
    const ScratchFolder scratch(QStringLiteral("session"));
    const ScratchStores stores(scratch.path());

    AppDelegate* delegate = AppDelegate::shared();
    if (!delegate) {
        RunnerOutput::line(QStringLiteral("FAIL App delegate is available for window close test"));
        ++failures;
        return;
    }
    // Windows may already be open, so everything is measured against this count: with 2 before,
    // the test expects 3 after opening, then 2 again, and 2 in the saved file.
    const qsizetype before = delegate->windowControllers().size();
    DocumentWindow* window = delegate->createNewDocumentWindow();
    check(delegate->windowControllers().size() == before + 1, QStringLiteral("New window is tracked in the session"));

    if (window)
        window->close();
    // Runs until the window has left the list. The outcome is not read here; the check that
    // follows decides.
    MemoryAuditRunner::pumpUntil([&] { return delegate->windowControllers().size() == before; });
    check(delegate->windowControllers().size() == before, QStringLiteral("Closing a window removes it from the session"), [&] {
        return QStringLiteral("count=%1 expected=%2").arg(delegate->windowControllers().size()).arg(before);
    });

    // No window count is -1, so a session file that is missing, unreadable or undecodable fails
    // the check even when `before` is 0.
    qsizetype saved = -1;
    if (QFile file(stores.sessionFile()); file.open(QIODevice::ReadOnly)) {
        if (const auto state = SessionState::decode(file.readAll()))
            saved = state->windows.size();
    }
    check(saved == before, QStringLiteral("Closing a window rewrites the persisted session"),
          [&] { return QStringLiteral("saved=%1 expected=%2").arg(saved).arg(before); });
}

void SelfTestRunner::testMinimapRelease()
{
    const SavedDefaults savedSetting({QStringLiteral("ShowMinimap")});
    DocumentWindow window(SelfTestHosts::editor(), SelfTestHosts::sidebar());  // never shown
    EditorViewController& editor = window.editor();
    auto document = std::make_shared<Document>();
    document->setContent(QStringLiteral("one\ntwo\nthree\n"));
    if (editor.tabBarController())
        editor.tabBarController()->addTab(document, true, true);
    // Qt holds back resize events and layout for a hidden widget, so the size is set, the layout
    // activated and the editor laid out by hand to give the minimap its geometry.
    window.resize(900, 620);
    if (window.layout())
        window.layout()->activate();
    editor.relayout();

    // Shown through the view switch, which draws a short text at once.
    ViewSwitches::setMinimap(editor, true);
    MemoryAuditRunner::pumpUntil([&editor] { return holdsMinimapImage(editor); });
    // The detail tells two failures apart: a view that exists but has no picture, given with its
    // size because an empty area could be the reason, and no view at all.
    check(holdsMinimapImage(editor), QStringLiteral("Minimap bitmap is installed"), [&] {
        const MinimapImageView* view = EditorFeatures::of<EditorMinimapFeature>(editor).view();
        return view ? QStringLiteral("view %1x%2, no image").arg(view->width()).arg(view->height()) : QStringLiteral("no view");
    });
    ViewSwitches::setMinimap(editor, false);
    // Checked without pumping events, unlike the showing above: the picture must be gone by the
    // time the switch returns.
    check(!holdsMinimapImage(editor), QStringLiteral("Hiding the minimap releases its bitmap"));
}
