#pragma once

#include <Korvex/Editor/EditorHost.h>

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <utility>

// An editor host for tests: it records what an editor asks of the application
// and does nothing more, as a program without document windows would. It keeps
// no application-wide diagnostics list and offers no right-click menu (it only
// notes the views that asked for one).
class FakeEditorHost final : public EditorHost {
public:
    void openDocument(const QUrl& url) override { openedDocuments.append(url); }
    void openFile(const QString& path, int line) override { openedFiles.append({path, line}); }
    void showUnsupportedFileAlert(const QUrl& url) override { unsupportedFiles.append(url); }
    void refreshRecentMenus() override { ++recentMenuRefreshes; }
    void updateWorkspaceDiagnostics(const QUrl& url, const QList<WorkspaceDiagnostic>& diagnostics) override
    {
        if (diagnostics.isEmpty())
            reportedDiagnostics.remove(url);
        else
            reportedDiagnostics.insert(url, diagnostics);
    }
    std::optional<QList<WorkspaceDiagnostic>> workspaceDiagnostics() override { return std::nullopt; }
    void forgetDiagnostics(const QUrl& url) override { forgottenDiagnostics.append(url); }
    void newDocumentWindow() override { ++newWindows; }
    void openInNewWindow(const QUrl& url) override { openedInNewWindow.append(url); }
    void autosaveDidRun() override { ++autosaveRuns; }
    QList<EditorViewController*> openEditors() override { return {}; }
    QMenu* textContextMenu(QWidget* textView) override
    {
        contextMenuViews.append(textView);
        return nullptr;
    }

    QList<QUrl> openedDocuments;
    QList<std::pair<QString, int>> openedFiles;
    QList<QUrl> unsupportedFiles;
    int recentMenuRefreshes = 0;
    // The newest list each file reported; an empty one removed the file.
    QHash<QUrl, QList<WorkspaceDiagnostic>> reportedDiagnostics;
    QList<QUrl> forgottenDiagnostics;
    int newWindows = 0;
    QList<QUrl> openedInNewWindow;
    int autosaveRuns = 0;
    QList<QWidget*> contextMenuViews;
};
