#include "SidebarFolderLoader.h"

#include <Platform/Foundation/Dispatch.h>

#include <QPointer>

#include <condition_variable>
#include <mutex>
#include <optional>

struct SidebarFolderLoader::Pending {
    std::weak_ptr<SidebarItem> item;
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<std::vector<SidebarItem::Entry>> entries;
};

SidebarFolderLoader::~SidebarFolderLoader() = default;

void SidebarFolderLoader::request(const SidebarItemPtr& item)
{
    if (!item || !item->isDirectory || m_pending.contains(item.get()))
        return;
    auto pending = std::make_shared<Pending>();
    pending->item = item;
    m_pending.emplace(item.get(), pending);
    const QString path = item->path();
    const SidebarItem* key = item.get();
    Platform::Dispatch::globalAsync([pending, path, key, self = QPointer<SidebarFolderLoader>(this)] {
        std::vector<SidebarItem::Entry> entries = SidebarItem::listEntries(path);
        {
            std::lock_guard lock(pending->mutex);
            pending->entries = std::move(entries);
        }
        pending->ready.notify_all();
        Platform::Dispatch::mainAsync([pending, key, self] {
            if (!self)
                return;
            const auto found = self->m_pending.find(key);
            if (found == self->m_pending.end() || found->second != pending)
                return;
            self->apply(key);
            Q_EMIT self->loaded();
        });
    });
}

bool SidebarFolderLoader::waitFor(const SidebarItemPtr& item, Clock::time_point deadline)
{
    const auto found = m_pending.find(item.get());
    if (found == m_pending.end())
        return true;
    const std::shared_ptr<Pending> pending = found->second;
    {
        std::unique_lock lock(pending->mutex);
        if (!pending->ready.wait_until(lock, deadline, [&] { return pending->entries.has_value(); }))
            return false;
    }
    apply(item.get());
    return true;
}

bool SidebarFolderLoader::isLoading(const SidebarItem& item) const
{
    return m_pending.contains(&item);
}

void SidebarFolderLoader::reset()
{
    m_pending.clear();
}

void SidebarFolderLoader::apply(const SidebarItem* key)
{
    const auto found = m_pending.find(key);
    if (found == m_pending.end())
        return;
    const std::shared_ptr<Pending> pending = found->second;
    m_pending.erase(found);
    const SidebarItemPtr item = pending->item.lock();
    std::lock_guard lock(pending->mutex);
    if (item && pending->entries)
        item->setChildren(*pending->entries);
}
