#include "OffscreenEditorWindow.h"

#include "MemoryAuditRunner.h"
#include "SelfTestHosts.h"

#include <Korvex/App/CommandRouter.h>
#include <Korvex/App/DocumentWindow.h>
#include <Korvex/Chrome/TabBarController.h>
#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/RecoveryStore.h>
#include <Korvex/Documents/SessionFileStore.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/EditorTabStrip.h>
#include <Korvex/Editor/EditorViewController.h>

#include <QLayout>

namespace {

std::optional<QUrl> folderIn(const ScratchFolder& scratch, const QString& name)
{
    return QUrl::fromLocalFile(scratch.filePath(name));
}

} // namespace

OffscreenEditorWindow::OffscreenEditorWindow(const QString& topic, QSize contentSize, std::shared_ptr<Document> first)
    : m_settings({QStringLiteral("RecentDocuments"), QStringLiteral("SecurityScopedBookmarks"), QStringLiteral("SidebarWidth")})
    , m_scratch(topic)
    , m_recovery(RecoveryStore::overrideDirectory, folderIn(m_scratch, QStringLiteral("Autosave")))
    , m_sidecars(SessionFileStore::overrideDirectory, folderIn(m_scratch, QStringLiteral("Session")))
    , m_window(std::make_unique<DocumentWindow>(SelfTestHosts::editor(), SelfTestHosts::sidebar()))
{
    m_window->setAttribute(Qt::WA_DontShowOnScreen);
    EditorViewController& editor = m_window->editor();
    // The window came with a blank document of its own: `first` takes its place as the only tab.
    if (editor.tabBarController())
        editor.tabBarController()->clearTabs();
    editor.setDocument(std::move(first));
    editor.ensureInitialTab();
    m_window->resize(contentSize);
    m_window->show();
    resize(contentSize, 0);
}

OffscreenEditorWindow::~OffscreenEditorWindow()
{
    close();
}

EditorViewController& OffscreenEditorWindow::editor() const
{
    return m_window->editor();
}

TabBarController* OffscreenEditorWindow::tabBar() const
{
    return m_window ? dynamic_cast<TabBarController*>(editor().tabBarController()) : nullptr;
}

qsizetype OffscreenEditorWindow::tabCount() const
{
    const TabBarController* strip = tabBar();
    return strip ? strip->dataSource.items.size() : 0;
}

void OffscreenEditorWindow::perform(const char* selector, QObject* item) const
{
    CommandContext context;
    context.selector = QString::fromLatin1(selector);
    context.sender = item;
    // As from a menu: the window's own commands reach its editor, the others its focused pane's.
    context.editor = CommandRouter::receivingEditor(context.selector, editor());
    CommandRegistry::shared().perform(context);
}

std::shared_ptr<Document> OffscreenEditorWindow::untitled(const std::optional<QString>& name)
{
    auto document = std::make_shared<Document>();
    document->untitledName = name;
    return document;
}

void OffscreenEditorWindow::resize(QSize contentSize, double seconds)
{
    if (!m_window)
        return;
    m_window->resize(contentSize);
    if (QLayout* layout = m_window->layout())
        layout->activate();
    editor().relayout();
    MemoryAuditRunner::pump(seconds);
}

void OffscreenEditorWindow::close()
{
    if (!m_window)
        return;
    EditorViewController& editor = m_window->editor();
    editor.setCloseConfirmationHandlerForTesting([](const Document&) { return true; });
    m_window->close();
    // What the application's own window close does after the window agreed to close.
    editor.prepareForWindowClose();
    m_window.reset();
}
