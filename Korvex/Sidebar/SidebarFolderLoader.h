#pragma once

#include "SidebarItem.h"

#include <QObject>

#include <chrono>
#include <memory>
#include <unordered_map>

// Lists folders off the interface thread, so a huge or slow (network) folder
// never freezes the window. The sidebar asks for a folder's children, waits for
// them only until a deadline of its own (small folders arrive within it and
// show at once), and gets `loaded` for every listing that came later, after it
// was put into its item. Main thread only.
class SidebarFolderLoader : public QObject {
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;
    using QObject::QObject;
    ~SidebarFolderLoader() override;

    // Starts listing the folder unless that is already under way.
    void request(const SidebarItemPtr& item);
    // Waits until `deadline` for the item's listing; true when its children are in.
    bool waitFor(const SidebarItemPtr& item, Clock::time_point deadline);
    // Whether the item's listing is still under way.
    bool isLoading(const SidebarItem& item) const;
    bool hasPending() const { return !m_pending.empty(); }
    // Forgets every listing under way (a new root); their results are dropped.
    void reset();

Q_SIGNALS:
    void loaded();

private:
    struct Pending;
    void apply(const SidebarItem* key);
    std::unordered_map<const SidebarItem*, std::shared_ptr<Pending>> m_pending;
};
