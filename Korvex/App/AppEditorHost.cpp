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
    m_delegate.updateDockMenu();
    if (m_delegate.mainRecentMenu)
        m_delegate.populateRecentMenu(m_delegate.mainRecentMenu);
}

void AppEditorHost::updateWorkspaceDiagnostics(const QUrl& url, const QList<WorkspaceDiagnostic>& diagnostics)
{
    if (diagnostics.isEmpty()) {
        m_diagnostics.remove(url);
        return;
    }
    QList<CachedDiagnostic> cached;
    for (const WorkspaceDiagnostic& entry : diagnostics)
        cached.append({std::make_shared<const LSPDiagnostic>(entry.diagnostic), int(entry.line), int(entry.column)});
    m_diagnostics.insert(url, cached);
}

std::optional<QList<WorkspaceDiagnostic>> AppEditorHost::workspaceDiagnostics()
{
    QList<WorkspaceDiagnostic> list;
    for (auto file = m_diagnostics.cbegin(); file != m_diagnostics.cend(); ++file) {
        for (const CachedDiagnostic& entry : file.value())
            list.append({file.key(), *entry.diagnostic, entry.line, entry.column});
    }
    LanguageDecorations::sortWorkspaceDiagnostics(list);
    return list;
}

void AppEditorHost::forgetDiagnostics(const QUrl& url)
{
    m_diagnostics.remove(url);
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
    for (DocumentWindow* window : std::as_const(m_delegate.windowControllers))
        editors.append(&window->editor());
    return editors;
}

QMenu* AppEditorHost::textContextMenu(QWidget* textView)
{
    return TextContextMenu::make(textView);
}
