#pragma once

#include <QUrl>

#include <functional>

// What the sidebar asks of the application shell, which installs these when it
// starts; a hook that is not installed does nothing. Main thread only.
struct SidebarShell {
    // The compare window with the file on its left side.
    static inline std::function<void(const QUrl& url)> compareAsLeft;
    // The current tab's file on the left, this file on the right.
    static inline std::function<void(const QUrl& url)> compareWithCurrent;
};
