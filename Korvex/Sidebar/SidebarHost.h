#pragma once

#include <QUrl>

// What the sidebar asks of the application that shows it. A sidebar gets one at
// construction and keeps it for its life, so the host outlives it. Main thread only.
class SidebarHost {
public:
    virtual ~SidebarHost() = default;

    // The compare window with the file on its left side.
    virtual void compareAsLeft(const QUrl& url) = 0;
    // The current tab's file on the left, this file on the right.
    virtual void compareWithCurrent(const QUrl& url) = 0;
};
