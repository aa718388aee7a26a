#include "AppEditorHost.h"

#include "AppDelegate.h"
#include "DocumentWindow.h"
#include "TextContextMenu.h"

#include <QMenu>

AppEditorHost::AppEditorHost(AppDelegate& delegate)
    : m_delegate(delegate)
{
}

void AppEditorHost::openDocument(const QUrl& url)
{
    m_delegate.openDocument(url);
}

void AppEditorHost::openFile(const QString& path, int line)
{
    m_delegate.openFile(path, line);
}

void AppEditorHost::showUnsupportedFileAlert(const QUrl& url)
{
    m_delegate.showUnsupportedFileAlert(url);
}

void AppEditorHost::refreshRecentMenus()
{
    m_delegate.refreshRecentMenus();
}

void AppEditorHost::updateWorkspaceDiagnostics(const QUrl& url, const QList<WorkspaceDiagnostic>& diagnostics)
{
    m_diagnostics.update(url, diagnostics);
}

std::optional<QList<WorkspaceDiagnostic>> AppEditorHost::workspaceDiagnostics()
{
    return m_diagnostics.all();
}

void AppEditorHost::forgetDiagnostics(const QUrl& url)
{
    m_diagnostics.forget(url);
}

void AppEditorHost::newDocumentWindow()
{
    m_delegate.createNewDocumentWindow();
}

void AppEditorHost::openInNewWindow(const QUrl& url)
{
    m_delegate.openInNewWindow(url);
}

void AppEditorHost::autosaveDidRun()
{
    m_delegate.scheduleSessionSave();
}

QList<EditorViewController*> AppEditorHost::openEditors()
{
    QList<EditorViewController*> editors;
    for (DocumentWindow* window : m_delegate.windowControllers())
        editors.append(&window->editor());
    return editors;
}

QMenu* AppEditorHost::textContextMenu(QWidget* textView)
{
    return TextContextMenu::make(textView);
}
