#include "AppSidebarHost.h"

#include "AppDelegate.h"

AppSidebarHost::AppSidebarHost(AppDelegate& delegate)
    : m_delegate(delegate)
{
}

void AppSidebarHost::compareAsLeft(const QUrl& url)
{
    m_delegate.presentComparePicker(url);
}

void AppSidebarHost::compareWithCurrent(const QUrl& url)
{
    m_delegate.compareFileWithCurrentFromSidebar(url);
}
