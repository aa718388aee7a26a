// The workspace folder every new window shows, and the start-up question about
// the folder of the last run.
#include "AppDelegate.h"

#include "DocumentWindow.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/SecurityScopedBookmarks.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Sidebar/SidebarViewController.h>
#include <Platform/Foundation/Dispatch.h>
#include <Platform/Foundation/UserDefaults.h>
#include <Platform/UI/Alert.h>
#include <Platform/UI/OpenPanel.h>

#include <QPointer>

namespace {

const QString recentWorkspaceKey = QStringLiteral("RecentWorkspace");
constexpr double startupPromptDelay = 0.35;

} // namespace

void AppDelegate::rememberWorkspace(const QUrl& url)
{
    Platform::UserDefaults::standard().setUrl(recentWorkspaceKey, url);
}

void AppDelegate::applyWorkspace(const QUrl& url, EditorViewController& editor, bool showSidebar)
{
    SecurityScopedBookmarks::shared().activate(url);
    rememberWorkspace(url);
    if (SidebarViewController* sidebar = SidebarViewController::of(editor))
        sidebar->openFolder(url);
    if (showSidebar)
        editor.setSidebarVisible(true);
}

void AppDelegate::applyWorkspaceToAllWindows(const QUrl& url)
{
    m_currentWorkspaceURL = url;
    rememberWorkspace(url);
    for (DocumentWindow* window : std::as_const(m_windowControllers)) {
        EditorViewController& editor = window->editor();
        SecurityScopedBookmarks::shared().activate(url);
        rememberWorkspace(url);
        if (SidebarViewController* sidebar = SidebarViewController::of(editor))
            sidebar->setRoot(url, true);
        editor.setSidebarVisible(true);
    }
}

void AppDelegate::scheduleStartupWorkspacePrompt()
{
    if (m_externalOpenReceived)
        return;
    const std::optional<QUrl> remembered = Platform::UserDefaults::standard().url(recentWorkspaceKey);
    if (!remembered) {
        m_currentWorkspaceURL.reset();
        return;
    }
    m_startupWorkspacePromptPending = true;
    Platform::Dispatch::mainAsyncAfter(startupPromptDelay, [self = QPointer<AppDelegate>(this), folder = *remembered] {
        if (!self || !self->m_startupWorkspacePromptPending)
            return;
        self->m_startupWorkspacePromptPending = false;
        self->promptForStartupWorkspace(folder);
    });
}

void AppDelegate::promptForStartupWorkspace(const QUrl& url)
{
    if (m_startupWorkspacePromptHandlerForTesting) {
        if (const std::optional<QUrl> chosen = m_startupWorkspacePromptHandlerForTesting(url))
            applyWorkspaceToAllWindows(*chosen);
        return;
    }
    Platform::Alert alert;
    alert.alertStyle = Platform::Alert::Style::informational;
    alert.messageText = Localization::string(QStringLiteral("要開啟上次的資料夾嗎？"));
    alert.informativeText = Localization::format(QStringLiteral("上次開啟的資料夾：%@"), {url.toLocalFile()});
    alert.addButton(Localization::string(QStringLiteral("使用上次資料夾")));
    alert.addButton(Localization::string(QStringLiteral("選擇其他資料夾…")));
    alert.addButton(Localization::string(QStringLiteral("不使用")), true);
    const int answer = alert.runModal();
    if (answer == Platform::Alert::firstButtonReturn) {
        applyWorkspaceToAllWindows(url);
        return;
    }
    if (answer == Platform::Alert::secondButtonReturn) {
        Platform::OpenPanel panel;
        panel.canChooseFiles = false;
        panel.canChooseDirectories = true;
        panel.prompt = Localization::string(QStringLiteral("開啟"));
        panel.message = Localization::string(QStringLiteral("選擇要在側邊欄顯示的資料夾"));
        panel.directory = url.toLocalFile();
        if (panel.runModal() == Platform::ModalResponse::ok && !panel.url().isEmpty())
            applyWorkspaceToAllWindows(panel.url());
        return;
    }
    m_currentWorkspaceURL.reset();
}
