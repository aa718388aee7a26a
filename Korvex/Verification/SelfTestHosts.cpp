#include "SelfTestHosts.h"

#include <Korvex/App/AppDelegate.h>
#include <Korvex/Editor/EditorHost.h>
#include <Korvex/Sidebar/SidebarHost.h>

namespace {

class NoEditorHost final : public EditorHost {
public:
    void openDocument(const QUrl&) override {}
    void openFile(const QString&, int) override {}
    void showUnsupportedFileAlert(const QUrl&) override {}
    void refreshRecentMenus() override {}
    void updateWorkspaceDiagnostics(const QUrl&, const QList<WorkspaceDiagnostic>&) override {}
    std::optional<QList<WorkspaceDiagnostic>> workspaceDiagnostics() override { return std::nullopt; }
    void forgetDiagnostics(const QUrl&) override {}
    void newDocumentWindow() override {}
    void openInNewWindow(const QUrl&) override {}
    void autosaveDidRun() override {}
    QList<EditorViewController*> openEditors() override { return {}; }
    QMenu* textContextMenu(QWidget*) override { return nullptr; }
};

class NoSidebarHost final : public SidebarHost {
public:
    void compareAsLeft(const QUrl&) override {}
    void compareWithCurrent(const QUrl&) override {}
};

} // namespace

namespace SelfTestHosts {

EditorHost& editor()
{
    static NoEditorHost none;
    return AppDelegate::shared() ? AppDelegate::shared()->editorHost() : none;
}

SidebarHost& sidebar()
{
    static NoSidebarHost none;
    return AppDelegate::shared() ? AppDelegate::shared()->sidebarHost() : none;
}

} // namespace SelfTestHosts
