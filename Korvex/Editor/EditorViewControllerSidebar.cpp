// Showing, hiding and sizing the window's sidebar.
#include "EditorViewController.h"

#include "EditorRootView.h"
#include "EditorSidebar.h"
#include "EditorTabStrip.h"

#include <Platform/Foundation/UserDefaults.h>

#include <QWidget>

void EditorViewController::setSidebarVisible(bool visible)
{
    m_sidebarIsVisible = visible;
    if (m_sidebarController) {
        if (QWidget* sidebar = m_sidebarController->sidebarView())
            sidebar->setVisible(visible);
        if (QWidget* handle = m_sidebarController->sidebarResizeHandle())
            handle->setVisible(visible);
    }
    if (m_tabBarController)
        m_tabBarController->setSidebarButtonActive(visible);
    relayout();
    if (visible && m_sidebarController) {
        m_sidebarController->sidebarDidBecomeVisible();
        bringChromeToFront();
    }
}

void EditorViewController::toggleSidebarAction()
{
    setSidebarVisible(!m_sidebarIsVisible);
}

void EditorViewController::setSidebarWidth(double width)
{
    m_sidebarPreferredWidth = SidebarWidthRule::clamped(width);
    Platform::UserDefaults::standard().set(QStringLiteral("SidebarWidth"), m_sidebarPreferredWidth);
    relayout();
}

void EditorViewController::raiseSidebar()
{
    if (!m_sidebarController)
        return;
    if (QWidget* sidebar = m_sidebarController->sidebarView(); sidebar && m_sidebarIsVisible)
        sidebar->raise();
    if (QWidget* handle = m_sidebarController->sidebarResizeHandle(); handle && m_sidebarIsVisible)
        handle->raise();
}
