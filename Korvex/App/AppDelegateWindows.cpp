// Document windows: building and registering them, finding "the" editor for an
// operation, closing, and the window-wide commands.
#include "AppDelegate.h"

#include "AppEditorHost.h"
#include "AppSidebarHost.h"
#include "DocumentWindow.h"
#include "MainMenu.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/DocumentError.h>
#include <Korvex/Editor/EditorTabStrip.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Platform/UI/Alert.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace {

DocumentWindow* documentWindowOf(QWidget* widget)
{
    return widget ? qobject_cast<DocumentWindow*>(widget->window()) : nullptr;
}

} // namespace

DocumentWindow* AppDelegate::createDocumentWindowController()
{
    auto* window = new DocumentWindow(*m_editorHost, *m_sidebarHost);
    m_madeWindows.removeAll(nullptr);
    m_madeWindows.append(window);
    window->onClose = [this](DocumentWindow* closed) { closeWindowController(closed); };
    window->onShouldClose = [this](DocumentWindow* closing) { return windowShouldClose(closing); };
    MainMenu::attach(window);
    return window;
}

void AppDelegate::showDocumentWindow(DocumentWindow* window)
{
    if (!m_windowControllers.contains(window))
        m_windowControllers.append(window);
    window->show();
}

DocumentWindow* AppDelegate::createNewDocumentWindow()
{
    DocumentWindow* window = createDocumentWindowController();
    showDocumentWindow(window);
    if (m_currentWorkspaceURL)
        applyWorkspace(*m_currentWorkspaceURL, window->editor(), false);
    updateDockMenu();
    return window;
}

EditorViewController* AppDelegate::editorForNewTab() const
{
    // The key window is also the main one here.
    if (DocumentWindow* key = documentWindowOf(QApplication::activeWindow()); key && key->editor().tabBarController())
        return &key->editor();
    for (auto it = m_windowControllers.crbegin(); it != m_windowControllers.crend(); ++it) {
        if ((*it)->editor().tabBarController())
            return &(*it)->editor();
    }
    return nullptr;
}

EditorViewController* AppDelegate::activeEditorViewController() const
{
    if (DocumentWindow* key = documentWindowOf(QApplication::activeWindow()))
        return &key->editor();
    for (DocumentWindow* window : m_windowControllers) {
        if (window->isVisible() && !window->isMinimized())
            return &window->editor();
    }
    return m_windowControllers.isEmpty() ? nullptr : &m_windowControllers.first()->editor();
}

EditorViewController* AppDelegate::reusableLaunchEditor() const
{
    if (m_windowControllers.size() != 1)
        return nullptr;
    EditorViewController& editor = m_windowControllers.first()->editor();
    const std::shared_ptr<Document>& shown = editor.document();
    if (!shown || shown->fileURL || shown->isModified || !shown->content().isEmpty())
        return nullptr;
    if (editor.tabBarController() && editor.tabBarController()->documents().size() >= 2)
        return nullptr;
    return &editor;
}

bool AppDelegate::windowShouldClose(DocumentWindow* window)
{
    // The quit already asked about everything.
    if (m_isTerminating)
        return true;
    return window->windowShouldClose();
}

void AppDelegate::closeWindowController(DocumentWindow* window)
{
    // Windows that go away with the quit keep their recovery copies and sidecars:
    // the session just written names them.
    if (m_isTerminating)
        return;
    window->editor().prepareForWindowClose();
    m_windowControllers.removeAll(window);
    window->deleteLater();
    saveSession();
    updateDockMenu();
}

void AppDelegate::newDocument()
{
    createNewDocumentWindow();
}

void AppDelegate::closeAllWindows()
{
    const QList<DocumentWindow*> windows = m_windowControllers;
    for (DocumentWindow* window : windows)
        window->close();
}

void AppDelegate::saveAllDocuments()
{
    QStringList failed;
    for (DocumentWindow* window : std::as_const(m_windowControllers)) {
        EditorViewController& editor = window->editor();
        for (const std::shared_ptr<Document>& document : editor.windowDocuments()) {
            if (!document->isModified || !document->fileURL || !document->fileURL->isLocalFile())
                continue;
            // As Save writes it: never over another program's change unasked, nor
            // over a file deleted, moved, replaced by a link or never read (those
            // are listed as not saved).
            using InPlaceSave = EditorViewController::InPlaceSave;
            const auto saved = editor.saveInPlace(document);
            if (!saved || (*saved != InPlaceSave::saved && *saved != InPlaceSave::declined))
                failed.append(document->fileURL->toLocalFile());
        }
    }
    if (failed.isEmpty())
        return;
    // Reporting nothing would let the user believe everything is on disk.
    Platform::Alert alert;
    alert.messageText = Localization::string(QStringLiteral("全部儲存"));
    alert.informativeText = Localization::string(QStringLiteral("部分檔案發生錯誤：")) + u'\n' + failed.join(u'\n');
    alert.addButton(Localization::string(QStringLiteral("好")));
    alert.runModal();
}

void AppDelegate::openCurrentInSplitWindow()
{
    DocumentWindow* source = documentWindowOf(QApplication::activeWindow());
    if (!source || !source->editor().document())
        return;
    const std::shared_ptr<Document> document = source->editor().document();
    DocumentWindow* added = createDocumentWindowController();
    EditorViewController& editor = added->editor();
    if (!document->fileURL) {
        const std::shared_ptr<Document>& copy = editor.document();
        copy->untitledName = document->displayName();
        editor.displayGeneratedContent(document->content(), document->displayName());
        copy->isModified = document->isModified;
        editor.updateWindowTitle();
    } else {
        editor.openDocument(*document->fileURL);
    }
    showDocumentWindow(added);

    constexpr int gap = 12;
    constexpr int minimumWidth = 600;
    constexpr int offset = 6;
    const QRect sourceFrame = source->geometry();
    QRect visible = sourceFrame;
    if (const QScreen* screen = added->screen() ? added->screen() : QGuiApplication::primaryScreen())
        visible = screen->availableGeometry();
    const int width = std::min(std::max((visible.width() - gap) / 2, minimumWidth), sourceFrame.width());
    source->setGeometry(visible.left(), sourceFrame.top(), width, sourceFrame.height());
    added->setGeometry(visible.left() + width + offset, sourceFrame.top(), width, sourceFrame.height());
    updateDockMenu();
}
