#pragma once

#include <QSet>
#include <QString>
#include <QUrl>

#include <memory>
#include <vector>

// One file or folder of the sidebar's tree. A folder's children are read only
// when the sidebar first needs them; hidden entries are left out and children
// come folders first, then by name in the file manager's order (case ignored,
// runs of digits by value: a2 before a10). Items are shared between the tree and
// the rows that show them.
//
// `isDirectory` comes from the file system once, at creation; a symbolic link,
// an entry that cannot be read and anything else that is not a folder counts as a
// file. FIFOs, sockets and devices are files that are `isSpecial`: the sidebar
// lists them but never opens them (reading one may block for ever).
//
// listEntries() may run on any thread; everything else is main thread only.
class SidebarItem {
public:
    struct Entry {
        QString path;
        bool isDirectory = false;
        bool isSpecial = false;
    };
    // The sorted, visible entries of a folder; empty when it cannot be listed.
    static std::vector<Entry> listEntries(const QString& folderPath);

    explicit SidebarItem(const QUrl& url);
    SidebarItem(const Entry& entry);

    QUrl url;
    QString name;
    bool isDirectory = false;
    bool isFile = true;
    bool isSpecial = false;
    std::vector<std::shared_ptr<SidebarItem>> children;
    // Set by whoever asks for the children first, so they are read once.
    bool didLoadChildren = false;

    // The file-system path of `url` (kept: rows ask for it on every rebuild).
    const QString& path() const { return m_path; }
    // Reads the folder again (synchronously) and replaces the children with new items.
    void loadChildren();
    // Replaces the children with items for a listing made elsewhere.
    void setChildren(const std::vector<Entry>& entries);
    // Reads this folder again and, recursively, its child folders whose paths are expanded.
    void reloadTree(const QSet<QString>& expandedPaths);

private:
    QString m_path;
};

using SidebarItemPtr = std::shared_ptr<SidebarItem>;
