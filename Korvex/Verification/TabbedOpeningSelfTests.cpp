// Self-test of files opening into tabs: the blank tab taken over, new tabs,
// an open file only selected, blank and template tabs, clicks on a tab's title
// and dot, and the quit question seeing a modified background tab.
#include "SelfTestHosts.h"
#include "SelfTestRunner.h"

#include "CompareSelfTestSupport.h"
#include "MemoryAuditRunner.h"
#include "RunnerOutput.h"
#include "SavedDefaults.h"
#include "ScratchFolder.h"

#include <Korvex/App/AppDelegate.h>
#include <Korvex/App/DocumentWindow.h>
#include <Korvex/Chrome/TabBarController.h>
#include <Korvex/Chrome/TabCollectionViewItem.h>
#include <Korvex/Chrome/TabItemSubviews.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/RecentItemsManager.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/Editor/MarkdownMode/EditorMarkdownMode.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Editor/MarkdownMode/MarkdownToolbarView.h>

#include <memory>

namespace {

// What a click at the centre of `part` lands on inside its tab item: the
// item itself when the part lets clicks through. Empty when it does.
QString hitDetail(const TabCollectionViewItem& item, const QWidget* part)
{
    // childAt passes over hidden children, so without this test a hidden part would give the empty
    // answer that means clicks go through.
    if (!part || part->isHidden())
        return QStringLiteral("not shown");
    // The part's geometry is in its parent's coordinates, which are the item's own when the part
    // is a direct child. Qt leaves widgets that are transparent for mouse events out of childAt,
    // so null means the item gets the click.
    const QWidget* hit = item.childAt(part->geometry().center());
    return hit ? QString::fromLatin1(hit->metaObject()->className()) : QString();
}

} // namespace

// Runs as one long session on a single window. Later steps count on the tab order built by earlier
// ones: first at 0, second at 1, the blank tab at 2, then the template tab and the modified one.
void SelfTestRunner::testTabbedOpening()
{
    // The folder and the saved recents are declared before the window, so they are destroyed after
    // it and outlast the editor that uses them.
    const ScratchFolder scratch(QStringLiteral("tabs"));
    const SavedDefaults savedRecents({RecentItemsManager::documentsKey});
    const QUrl first = QUrl::fromLocalFile(scratch.filePath(QStringLiteral("first.txt")));
    const QUrl second = QUrl::fromLocalFile(scratch.filePath(QStringLiteral("second.txt")));
    CompareSelfTestSupport::writeBytes(first.toLocalFile(), "first");
    CompareSelfTestSupport::writeBytes(second.toLocalFile(), "second");

    // A new window's editor: one blank tab.
    auto window = std::make_unique<DocumentWindow>(SelfTestHosts::editor(), SelfTestHosts::sidebar());  // never shown
    EditorViewController& editor = window->editor();
    // Null when the editor has no strip or one of another type. The helpers below allow for that,
    // since the explicit test comes only after the first openings.
    auto* tabBar = dynamic_cast<TabBarController*>(editor.tabBarController());
    // Minus one equals none of the counts expected below, so a missing strip fails the checks
    // instead of crashing them.
    const auto tabCount = [tabBar] { return tabBar ? qsizetype(tabBar->dataSource.items.size()) : -1; };
    const auto selectedIndex = [tabBar] { return tabBar ? tabBar->selectedTabIndex.value_or(-1) : -1; };
    // fileURL is optional, and an unset one never equals a URL, so an untitled document does not
    // count as showing the file.
    const auto shows = [&editor](const QUrl& url) {
        return editor.document() && editor.document()->fileURL == url;
    };

    // The count has to stay at 1, because the file takes over the blank tab the window started
    // with.
    editor.openDocumentInTab(first);
    check(tabCount() == 1, QStringLiteral("First file reuses the blank tab"),
          [&] { return QStringLiteral("tabs=%1").arg(tabCount()); });
    check(shows(first), QStringLiteral("First file becomes the active document"));
    editor.openDocumentInTab(second);
    check(tabCount() == 2, QStringLiteral("Second file opens in a new tab"),
          [&] { return QStringLiteral("tabs=%1").arg(tabCount()); });
    check(shows(second), QStringLiteral("New file tab becomes active"));
    // Asks the strip which file its selected tab holds, where shows asks the editor. The two could
    // disagree if a switch reached only one of them.
    const auto selectedURL = [tabBar]() -> std::optional<QUrl> {
        const std::optional<TabItem> tab = tabBar ? tabBar->selectedTab() : std::nullopt;
        return tab && tab->document ? tab->document->fileURL : std::nullopt;
    };
    check(selectedIndex() == 1 && selectedURL() == second, QStringLiteral("New tab is the selected tab"),
          [&] { return QStringLiteral("index=%1").arg(selectedIndex()); });
    editor.openDocumentInTab(first);
    check(tabCount() == 2 && shows(first), QStringLiteral("Opening an already-open file selects its tab"));

    // From here on tabBar is used without further tests, so the test has to end if it is missing.
    if (!tabBar) {
        ++failures;
        RunnerOutput::line(QStringLiteral("FAIL Tab bar exists for tab switching test"));
        return;
    }
    tabBar->addTab(nullptr, true, true);
    // The strip's selected index and the collection view's selection are separate values, so the
    // wait asks for both to reach 2, the third tab.
    MemoryAuditRunner::pumpUntil([&] {
        const NonFocusingCollectionView* shown = tabBar->collectionView();
        return tabCount() == 3 && selectedIndex() == 2 && shown && shown->selectedIndex() == 2;
    });
    check(tabCount() == 3 && selectedIndex() == 2, QStringLiteral("A new blank tab is appended and selected"),
          [&] { return QStringLiteral("tabs=%1 index=%2").arg(tabCount()).arg(selectedIndex()); });
    const NonFocusingCollectionView* collection = tabBar->collectionView();
    // Kept as an optional, so having no selection at all differs from having item 0 selected.
    const std::optional<qsizetype> shownSelection = collection ? collection->selectedIndex() : std::nullopt;
    check(shownSelection == 2, QStringLiteral("Collection selection follows a newly added tab"),
          [&] { return shownSelection ? QStringLiteral("item %1").arg(*shownSelection) : QStringLiteral("none"); });

    // The template menu's own path: "Untitled." and the extension.
    tabBar->newFromTemplate(QStringLiteral("markdown"));
    MemoryAuditRunner::pumpUntil([&editor] {
        return editor.document() && editor.document()->untitledName == QStringLiteral("Untitled.markdown");
    });
    // Returns the name by value, so it does not depend on the document staying the active one.
    const auto untitledName = [&editor] {
        return editor.document() ? editor.document()->untitledName : std::nullopt;
    };
    check(untitledName() == QStringLiteral("Untitled.markdown"),
          QStringLiteral("Template tabs carry their extension in the untitled name"),
          [&] { return untitledName().value_or(QStringLiteral("nil")); });
    const MarkdownToolbarView* markdownBar = EditorFeatures::of<EditorMarkdownMode>(editor).toolbar();
    // The window is never shown, so isVisible would be false whatever the toolbar's state.
    // isVisibleTo asks whether the toolbar would appear if the window did.
    check(markdownBar && markdownBar->isVisibleTo(window.get()),
          QStringLiteral("Markdown template enables the Markdown toolbar before saving"));

    {
        // A tab item as the strip makes it, for a modified document; laid out by
        // showing it where nothing is drawn.
        TabCollectionViewItem item;
        item.setAttribute(Qt::WA_DontShowOnScreen);
        item.resize(168, 36);
        TabItem tab;
        tab.title = QStringLiteral("Tab");
        tab.document = std::make_shared<Document>();
        tab.isDirty = true;
        // Configured before it is shown, so the title and the dirty state are in place when
        // showing lays the item out. hitDetail needs the final geometry of both parts.
        item.configure(tab);
        item.show();
        const QString title = hitDetail(item, item.titleLabel());
        check(title.isEmpty(), QStringLiteral("Tab title does not swallow the selecting click"), [&] { return title; });
        const QString dot = hitDetail(item, item.dirtyIndicator());
        check(dot.isEmpty(), QStringLiteral("Dirty dot does not swallow the selecting click"), [&] { return dot; });
        item.hide();
    }

    // The wait wants the strip and the editor to agree, since a click has to change both the
    // selected index and the active document.
    tabBar->simulateUserSelectionForTesting(0);
    MemoryAuditRunner::pumpUntil([&] { return selectedIndex() == 0 && shows(first); });
    check(selectedIndex() == 0 && shows(first), QStringLiteral("Clicking the first tab after adding selects it"),
          [&] { return QStringLiteral("index=%1").arg(selectedIndex()); });
    tabBar->simulateUserSelectionForTesting(2);
    // The tab at index 2 was opened without a file, so the editor's document is compared by
    // pointer with the selected tab's, not by URL.
    MemoryAuditRunner::pumpUntil([&] {
        const std::optional<TabItem> now = tabBar->selectedTab();
        return selectedIndex() == 2 && editor.document() == (now ? now->document : nullptr);
    });
    const std::optional<TabItem> selected = tabBar->selectedTab();
    check(selectedIndex() == 2 && editor.document() == (selected ? selected->document : nullptr),
          QStringLiteral("Clicking the new tab again selects it"));

    auto dirty = std::make_shared<Document>();
    dirty->untitledName = QStringLiteral("Dirty");
    dirty->setContent(QStringLiteral("unsaved"));
    dirty->isModified = true;
    // The modified document goes into a tab that must stay in the background. The next check
    // confirms it, because with a modified active document the quit question would prove nothing
    // about the other tabs.
    tabBar->addTab(dirty, false, false);
    check(editor.document() && !editor.document()->isModified,
          QStringLiteral("The active document is clean for the quit-prompt check"));
    {
        // The application's own quit decision over this one window; the answer
        // "cancel" stops it before anything is saved.
        QStringList asked;
        // Records the name of each document asked about and refuses, so the question is answered
        // without a dialog.
        editor.setCloseConfirmationHandlerForTesting([&asked](const Document& document) {
            asked << document.displayName();
            return false;
        });
        AppDelegate delegate;
        // The delegate gets a plain pointer while the unique_ptr keeps owning the window, and its
        // list is emptied again before it goes away.
        delegate.setWindowControllersForTesting({window.get()});
        const bool quits = delegate.applicationShouldTerminate();
        delegate.setWindowControllersForTesting({});
        // The handler refers to asked, which ends with this block while the editor lives on, so it
        // has to be removed here.
        editor.setCloseConfirmationHandlerForTesting({});
        // The list must hold exactly "Dirty": a question about one of the unmodified tabs fails
        // the check just as a missing question does.
        check(!quits && asked == QStringList{QStringLiteral("Dirty")},
              QStringLiteral("The quit prompt sees modified background tabs"),
              [&] { return QStringLiteral("asked=[%1]").arg(asked.join(QStringLiteral(", "))); });
    }
}
