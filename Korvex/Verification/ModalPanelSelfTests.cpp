// Self-test of what would otherwise ask the user: the close question of a
// document window, the compare window's discard question, the compare and
// sidebar panels (built, never run) and the compare window's shortcuts.
#include "SelfTestHosts.h"
#include "SelfTestRunner.h"

#include "CompareSelfTestSupport.h"
#include "MemoryAuditRunner.h"
#include "SavedDefaults.h"
#include "ScratchFolder.h"

#include <CompareUI/CompareTextPane.h>
#include <CompareUI/CompareViewController.h>
#include <CompareUI/CompareWindowController.h>
#include <CompareCore/CompareDocument.h>
#include <Korvex/App/DocumentWindow.h>
#include <Korvex/Appearance/Localization.h>
#include <Korvex/CompareHost/EditorCompareFileService.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/RecentItemsManager.h>
#include <Korvex/Editor/EditorTabStrip.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Sidebar/SidebarViewController.h>
#include <Platform/Text/TextView.h>
#include <Platform/UI/OpenPanel.h>
#include <Platform/UI/SavePanel.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>

#include <memory>

using namespace CompareSelfTestSupport;

namespace {

bool sameFolder(const QString& a, const QString& b)
{
    return !a.isEmpty() && !b.isEmpty() && QDir(a).canonicalPath() == QDir(b).canonicalPath();
}

// The compare window of one phase, with its pair installed and compared.
struct ComparePhase {
    std::unique_ptr<CompareWindowController> window = std::make_unique<CompareWindowController>(makeApplicationHost());
    CompareViewController* view = window->compareViewController();

    // False (with its line printed) when a side cannot be read.
    bool install(const QString& leftPath, const QString& rightPath)
    {
        EditorCompareFileService files;
        const auto left = files.loadCompareFile(QUrl::fromLocalFile(leftPath));
        const auto right = files.loadCompareFile(QUrl::fromLocalFile(rightPath));
        if (!left || !right) {
            directFailure(QStringLiteral("Compare fixture loads"), (!left ? left : right).error().description);
            return false;
        }
        view->install(*left, *right);
        MemoryAuditRunner::pumpUntil([this] { return !view->isComparingForTesting(); });
        return true;
    }
    ~ComparePhase()
    {
        view->releaseDocuments();
        if (window->window())
            window->window()->close();
    }
};

void writeFixture(const QString& path, const QByteArray& text)
{
    writeBytes(path, text);
}

QString firstSourceLine(const CompareTextPane* pane)
{
    return pane->document().sourceLines().value(0);
}

} // namespace

void SelfTestRunner::testModalPanelsAndShortcuts()
{
    const ScratchFolder scratch(QStringLiteral("modal"));
    if (!scratch.isValid()) {
        directFailure(QStringLiteral("Modal/panel test directory"), scratch.path());
        return;
    }
    // Reading the fixtures records them as recent documents.
    const SavedDefaults savedRecents({RecentItemsManager::workspaceKey, RecentItemsManager::documentsKey});
    const auto path = [&scratch](const char* name) { return scratch.filePath(QString::fromLatin1(name)); };

    // ---- the close question of a document window, answered by the hook
    {
        DocumentWindow window(SelfTestHosts::editor(), SelfTestHosts::sidebar());  // never shown
        EditorViewController& editor = window.editor();
        const std::shared_ptr<Document> main = editor.document();  // the window's first tab
        if (!editor.tabBarController() || !main) {
            check(false, QStringLiteral("Editor tab bar exists for close-confirmation test"));
            return;
        }
        main->untitledName = QStringLiteral("Main");
        auto background = std::make_shared<Document>();
        background->untitledName = QStringLiteral("Background");
        background->setContent(QStringLiteral("unsaved"));
        background->isModified = true;
        editor.tabBarController()->addTab(background, false, false);

        // The window's own close decision, as its close button and the quit run it.
        QStringList asked;
        editor.setCloseConfirmationHandlerForTesting([&asked](const Document& document) {
            asked << document.displayName();
            return false;
        });
        const bool closesWhenCancelled = window.windowShouldClose();
        check(!main->isModified && asked == QStringList{QStringLiteral("Background")},
              QStringLiteral("Quit/close logic sees a modified background tab"),
              [&] { return QStringLiteral("asked=[%1]").arg(asked.join(QStringLiteral(", "))); });
        check(!closesWhenCancelled, QStringLiteral("Cancelling the close prompt keeps the window open"));
        editor.setCloseConfirmationHandlerForTesting([](const Document&) { return true; });
        check(window.windowShouldClose(), QStringLiteral("Confirming the close prompt allows the window to close"));
        check(background->isModified, QStringLiteral("The confirmation seam does not silently clear dirty state"));
        editor.setCloseConfirmationHandlerForTesting({});
    }

    writeFixture(path("modal-left.txt"), "alpha\nbeta\n");
    writeFixture(path("modal-right.txt"), "alpha\nBETA\n");
    writeFixture(path("modal-new-left.txt"), "one\ntwo\n");
    writeFixture(path("modal-new-right.txt"), "one\nTWO\n");
    const QUrl modalLeft = QUrl::fromLocalFile(path("modal-left.txt"));

    // ---- the compare window's discard question
    {
        ComparePhase phase;
        if (phase.install(path("modal-left.txt"), path("modal-right.txt"))) {
            CompareViewController* view = phase.view;
            view->leftPane()->document().replaceSourceLines(IndexRange{0, 1}, {QStringLiteral("dirty")});
            check(view->hasUnsavedChanges(), QStringLiteral("Compare reports the dirty side"));
            int prompts = 0;
            view->confirmDiscardHandlerForTesting = [&prompts] {
                ++prompts;
                return false;
            };
            if (phase.window->window()) {
                // The window's own close decision.
                check(!phase.window->windowShouldClose(),
                      QStringLiteral("Cancelling the compare close prompt keeps the window open"));
            } else {
                check(false, QStringLiteral("Compare window exists for the discard prompt"));
            }
            phase.window->compare(QUrl::fromLocalFile(path("modal-new-left.txt")),
                                  QUrl::fromLocalFile(path("modal-new-right.txt")));
            check(prompts == 2, QStringLiteral("Opening another comparison asks before discarding changes"),
                  [&] { return QStringLiteral("prompts=%1").arg(prompts); });
            check(view->leftURL() == modalLeft && view->hasUnsavedChanges(),
                  QStringLiteral("Cancelling the discard prompt leaves the old pair loaded"));
            view->confirmDiscardHandlerForTesting = [] { return true; };
            if (phase.window->window())
                check(phase.window->windowShouldClose(), QStringLiteral("Confirming the compare close prompt allows closing"));
        }
    }

    // ---- the compare window's open panel
    {
        std::unique_ptr<QFileDialog> panel(EditorCompareFileService().makeOpenPanel(modalLeft, nullptr));
        check(panel->fileMode() == QFileDialog::ExistingFile,
              QStringLiteral("Compare open panel chooses one file, not folders"));
        const QStringList filters = panel->nameFilters();
        check(std::ranges::any_of(filters, [](const QString& filter) { return filter.endsWith(u"(*)"); }),
              QStringLiteral("Compare open panel allows ambiguous text extensions"),
              [&] { return filters.join(QStringLiteral(";; ")); });
        check(!panel->mimeTypeFilters().contains(QStringLiteral("inode/directory"))
                  && !panel->testOption(QFileDialog::ShowDirsOnly),
              QStringLiteral("Compare open panel excludes folders from allowed types"));
        check(sameFolder(panel->directory().path(), scratch.path()),
              QStringLiteral("Compare open panel starts in the current file's folder"),
              [&] { return panel->directory().path(); });
        check(panel->labelText(QFileDialog::Accept) == Localization::string(QStringLiteral("比對")),
              QStringLiteral("Compare open panel uses the compare prompt"),
              [&] { return panel->labelText(QFileDialog::Accept); });
    }

    // ---- the compare window's Save As panel
    {
        ComparePhase phase;
        phase.install(path("modal-left.txt"), path("modal-right.txt"));
        const std::optional<Platform::SavePanel> panel = phase.view->makeSavePanelForTesting(DiffSide::left);
        check(panel && panel->nameFieldStringValue == QStringLiteral("modal-left.txt"),
              QStringLiteral("Compare Save As panel starts with the pane filename"),
              [&] { return panel ? panel->nameFieldStringValue : QStringLiteral("nil"); });
        check(panel && panel->canCreateDirectories, QStringLiteral("Compare Save As panel can create folders"));
        check(panel && !panel->title.isEmpty() && panel->title == Localization::string(QStringLiteral("另存新檔…")),
              QStringLiteral("Compare Save As panel uses the localized title"),
              [&] { return panel ? panel->title : QStringLiteral("nil"); });
    }

    // ---- the sidebar's Open Folder panel
    {
        RecentItemsManager::shared().setRecentWorkspaceURL(QUrl::fromLocalFile(scratch.path()));
        SidebarViewController sidebar(SelfTestHosts::sidebar());
        sidebar.view();
        Platform::OpenPanel panel;
        sidebar.makeFolderPanel(panel);
        check(!panel.canChooseFiles && panel.canChooseDirectories && !panel.allowsMultipleSelection,
              QStringLiteral("Sidebar Open Folder panel chooses exactly one folder"));
        check(sameFolder(panel.directory, scratch.path()), QStringLiteral("Sidebar Open Folder panel starts at the recent workspace"),
              [&] { return panel.directory; });
        check(panel.prompt == Localization::string(QStringLiteral("開啟")),
              QStringLiteral("Sidebar Open Folder panel uses the open prompt"), [&] { return panel.prompt; });
    }

    // ---- the compare window's shortcuts
    writeFixture(path("keys-left.txt"), "a a a\nX\nsame\na a a\nd\n");
    writeFixture(path("keys-right.txt"), "a a a\nY\nsame\na a b\nd\n");
    ComparePhase phase;
    if (!phase.install(path("keys-left.txt"), path("keys-right.txt")))
        return;
    CompareWindowController& window = *phase.window;
    CompareViewController& view = *phase.view;
    CompareTextPane* left = view.leftPane();
    CompareTextPane* right = view.rightPane();
    check(view.diffResult().hunks.size() == 2, QStringLiteral("Keyboard fixture has two hunks"),
          [&] { return QStringLiteral("hunks=%1").arg(view.diffResult().hunks.size()); });
    const auto press = [&window](int key, Qt::KeyboardModifiers modifiers, const QString& text,
                                 const QWidget* target = nullptr) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        return window.handleKeyEventForTesting(&event, target);
    };
    const Qt::KeyboardModifiers command = Qt::ControlModifier;
    const Qt::KeyboardModifiers shiftCommand = Qt::ControlModifier | Qt::ShiftModifier;
    const Qt::KeyboardModifiers optionCommand = Qt::ControlModifier | Qt::AltModifier;

    QWidget otherWindow;
    check(!press(Qt::Key_F, command, QStringLiteral("f"), &otherWindow),
          QStringLiteral("Shortcut handler ignores events for other windows"));
    check(press(Qt::Key_F, command, QStringLiteral("f")), QStringLiteral("⌘F is handled by the compare window"));
    check(view.findBarVisibleForTesting(), QStringLiteral("⌘F opens the compare find bar"));
    check(press(Qt::Key_G, command, QStringLiteral("g")), QStringLiteral("⌘G is handled with the find bar open"));
    const CompareViewController::SearchCount found = view.searchForTesting(QStringLiteral("a"), false, false);
    check(found.count >= 2, QStringLiteral("Keyboard fixture finds multiple matches"),
          [&] { return QStringLiteral("(%1, %2)").arg(found.count).arg(found.index); });
    const qsizetype searchIndex = left->searchIndex();
    press(Qt::Key_G, command, QStringLiteral("g"));
    check(left->searchIndex() != searchIndex, QStringLiteral("⌘G advances the find result when the find bar is open"));
    check(press(Qt::Key_G, shiftCommand, QStringLiteral("g")), QStringLiteral("⇧⌘G is handled"));
    check(left->searchIndex() == searchIndex, QStringLiteral("⇧⌘G moves back to the previous find result"));
    check(press(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b")),
          QStringLiteral("Escape is handled while the find bar is open"));
    check(!view.findBarVisibleForTesting(), QStringLiteral("Escape closes the find bar"));
    check(!press(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b")),
          QStringLiteral("Escape passes through when the find bar is closed"));

    std::optional<qsizetype> hunk = view.currentHunk();
    press(Qt::Key_G, command, QStringLiteral("g"));
    check(view.currentHunk() != hunk, QStringLiteral("⌘G navigates hunks when the find bar is closed"));
    hunk = view.currentHunk();
    check(press(Qt::Key_Down, optionCommand, QString()), QStringLiteral("⌘⌥↓ is handled"));
    check(view.currentHunk() != hunk, QStringLiteral("⌘⌥↓ moves to the next hunk"));
    hunk = view.currentHunk();
    check(press(Qt::Key_Up, optionCommand, QString()), QStringLiteral("⌘⌥↑ is handled"));
    check(view.currentHunk() != hunk, QStringLiteral("⌘⌥↑ moves to the previous hunk"));

    left->document().replaceSourceLines(IndexRange{0, 1}, {QStringLiteral("undo me")});
    left->syncFromDocument(true);
    if (window.window())
        left->textView()->setFocus(Qt::OtherFocusReason);
    check(press(Qt::Key_Z, command, QStringLiteral("z")), QStringLiteral("⌘Z is handled in a compare text view"));
    check(firstSourceLine(left) == QStringLiteral("a a a"), QStringLiteral("⌘Z undoes the pane edit"),
          [&] { return firstSourceLine(left); });
    check(press(Qt::Key_Z, shiftCommand, QStringLiteral("z")), QStringLiteral("⇧⌘Z is handled in a compare text view"));
    check(firstSourceLine(left) == QStringLiteral("undo me"), QStringLiteral("⇧⌘Z redoes the pane edit"),
          [&] { return firstSourceLine(left); });

    right->document().replaceSourceLines(IndexRange{0, 1}, {QStringLiteral("saved")});
    view.focusPaneForTesting(DiffSide::right);
    check(press(Qt::Key_S, command, QStringLiteral("s")), QStringLiteral("⌘S is handled"));
    const QString saved = readText(path("keys-right.txt"));
    check(saved.startsWith(QStringLiteral("saved\n")), QStringLiteral("⌘S writes the active compare side"),
          [&] { return saved.left(20); });
}
