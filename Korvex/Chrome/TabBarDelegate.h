#pragma once

struct TabItem;
class TabBarController;

// What a tab bar tells its editor. Every call comes on the main thread, after
// the strip's own model has changed.
class TabBarDelegate {
public:
    virtual ~TabBarDelegate() = default;

    // A tab became the selected one: the editor shows its document.
    virtual void tabBarDidSelectTab(TabBarController& tabBar, const TabItem& tab) = 0;
    // Right after tabBarDidSelectTab() for a tab added with selection and notification.
    virtual void tabBarDidAddTab(TabBarController& tabBar, const TabItem& tab) = 0;
    // Asked before a tab closes; false keeps it.
    virtual bool tabBarShouldCloseTab(TabBarController& tabBar, const TabItem& tab) = 0;
    // The tab has left the strip.
    virtual void tabBarDidCloseTab(TabBarController& tabBar, const TabItem& tab) = 0;
    // The tab was pinned or unpinned.
    virtual void tabBarDidTogglePinOf(TabBarController& tabBar, const TabItem& tab) = 0;
};

// Sent by a tab's own close and pin buttons.
class TabCollectionViewItemDelegate {
public:
    virtual ~TabCollectionViewItemDelegate() = default;
    virtual void closeTab(const TabItem& tab) = 0;
    virtual void pinTab(const TabItem& tab) = 0;
};
