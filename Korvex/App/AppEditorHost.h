#pragma once

#include "WorkspaceDiagnosticCache.h"

#include <Korvex/Editor/EditorHost.h>

class AppDelegate;

// The application's side of every document window's editor: opening goes
// through the delegate's one open path, saves refill its recent menus, and the
// diagnostics every editor reports are kept here, one list for the whole
// application. Lives as long as its delegate. Main thread only.
class AppEditorHost final : public EditorHost {
public:
    explicit AppEditorHost(AppDelegate& delegate);

    void openDocument(const QUrl& url) override;
    void openFile(const QString& path, int line) override;
    void showUnsupportedFileAlert(const QUrl& url) override;
    void refreshRecentMenus() override;
    void updateWorkspaceDiagnostics(const QUrl& url, const QList<WorkspaceDiagnostic>& diagnostics) override;
    // Always a list, possibly empty.
    std::optional<QList<WorkspaceDiagnostic>> workspaceDiagnostics() override;
    void forgetDiagnostics(const QUrl& url) override;
    void newDocumentWindow() override;
    void openInNewWindow(const QUrl& url) override;
    void autosaveDidRun() override;
    QList<EditorViewController*> openEditors() override;
    QMenu* textContextMenu(QWidget* textView) override;

private:
    AppDelegate& m_delegate;
    WorkspaceDiagnosticCache m_diagnostics;
};
