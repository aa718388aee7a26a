#pragma once

#include <Korvex/Sidebar/SidebarHost.h>

class AppDelegate;

// The application's side of every document window's sidebar: its compare
// commands open the delegate's compare window. Lives as long as its delegate.
// Main thread only.
class AppSidebarHost final : public SidebarHost {
public:
    explicit AppSidebarHost(AppDelegate& delegate);

    void compareAsLeft(const QUrl& url) override;
    void compareWithCurrent(const QUrl& url) override;

private:
    AppDelegate& m_delegate;
};
