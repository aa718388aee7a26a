// Showing, hiding and sizing the window's sidebar.
#include "EditorViewController.h"

#include "EditorRootView.h"
#include "EditorSidebar.h"
#include "EditorTabStrip.h"

#include <Platform/Foundation/UserDefaults.h>

#include <QWidget>

void EditorViewController::setSidebarVisible(bool visible)
{
    sidebarIsVisible = visible;
    if (sidebarController) {
        if (QWidget* sidebar = sidebarController->sidebarView())
            sidebar->setVisible(visible);
        if (QWidget* handle = sidebarController->sidebarResizeHandle())
            handle->setVisible(visible);
    }
    if (tabBarController)
        tabBarController->setSidebarButtonActive(visible);
    layoutBareEditor(false);
    if (visible && sidebarController) {
        sidebarController->sidebarDidBecomeVisible();
        bringChromeToFront();
    }
}

void EditorViewController::toggleSidebarAction()
{
    setSidebarVisible(!sidebarIsVisible);
}

void EditorViewController::setSidebarWidth(double width)
{
    sidebarPreferredWidth = SidebarWidthRule::clamped(width);
    Platform::UserDefaults::standard().set(QStringLiteral("SidebarWidth"), sidebarPreferredWidth);
    layoutBareEditor(false);
}

void EditorViewController::layoutSidebar(double width, double bottom, double height)
{
    if (!sidebarController || !m_view)
        return;
    QWidget* sidebar = sidebarController->sidebarView();
    QWidget* handle = sidebarController->sidebarResizeHandle();
    if (sidebar && sidebarIsVisible)
        sidebar->setGeometry(m_view->frameFromBottomLeft(QRectF(0, bottom, width, height)));
    if (handle && sidebarIsVisible)
        handle->setGeometry(m_view->frameFromBottomLeft(
            QRectF(SidebarWidthRule::handleX(width), bottom, SidebarWidthRule::handleWidth, height)));
}

void EditorViewController::raiseSidebar()
{
    if (!sidebarController)
        return;
    if (QWidget* sidebar = sidebarController->sidebarView(); sidebar && sidebarIsVisible)
        sidebar->raise();
    if (QWidget* handle = sidebarController->sidebarResizeHandle(); handle && sidebarIsVisible)
        handle->raise();
}
