#include "SidebarItem.h"

#include <QDir>
#include <QFileInfo>

#include <unicode/ucol.h>

#include <algorithm>
#include <memory>

namespace {

SidebarItem::Entry entryFor(const QFileInfo& info)
{
    SidebarItem::Entry entry;
    entry.path = info.filePath();
    // Links count as files, as the file system reports the link itself.
    entry.isDirectory = !info.isSymLink() && info.isDir();
    entry.isSpecial = !info.isSymLink() && info.exists() && !info.isDir() && !info.isFile();
    return entry;
}

} // namespace

std::vector<SidebarItem::Entry> SidebarItem::listEntries(const QString& folderPath)
{
    QDir folder(folderPath);
    // System brings FIFOs, sockets, devices and broken links; Hidden stays out.
    const QFileInfoList infos = folder.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    std::vector<Entry> entries;
    entries.reserve(size_t(infos.size()));
    for (const QFileInfo& info : infos) {
        if (info.fileName().startsWith(QLatin1Char('.')))
            continue;
        entries.push_back(entryFor(info));
    }
    // The file manager's order: the locale's collation, letter case ignored
    // (secondary strength), runs of digits by their value.
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UCollator, decltype(&ucol_close)> collator(ucol_open("", &status), ucol_close);
    if (U_SUCCESS(status)) {
        ucol_setStrength(collator.get(), UCOL_SECONDARY);
        ucol_setAttribute(collator.get(), UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    }
    const auto nameOf = [](const Entry& entry) { return QStringView(entry.path).mid(entry.path.lastIndexOf(QLatin1Char('/')) + 1); };
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        if (a.isDirectory != b.isDirectory)
            return a.isDirectory;
        const QStringView left = nameOf(a);
        const QStringView right = nameOf(b);
        if (!collator)
            return left.compare(right, Qt::CaseInsensitive) < 0;
        return ucol_strcoll(collator.get(), reinterpret_cast<const UChar*>(left.utf16()), int32_t(left.size()),
                            reinterpret_cast<const UChar*>(right.utf16()), int32_t(right.size()))
               == UCOL_LESS;
    });
    return entries;
}

SidebarItem::SidebarItem(const QUrl& url)
    : url(url)
    , name(QFileInfo(url.toLocalFile()).fileName())
    , m_path(url.toLocalFile())
{
    const Entry entry = entryFor(QFileInfo(url.toLocalFile()));
    isDirectory = entry.isDirectory;
    isFile = !isDirectory;
    isSpecial = entry.isSpecial;
}

SidebarItem::SidebarItem(const Entry& entry)
    : url(QUrl::fromLocalFile(entry.path))
    , name(entry.path.mid(entry.path.lastIndexOf(QLatin1Char('/')) + 1))
    , isDirectory(entry.isDirectory)
    , isFile(!entry.isDirectory)
    , isSpecial(entry.isSpecial)
    , m_path(entry.path)
{
}

void SidebarItem::loadChildren()
{
    setChildren(isDirectory ? listEntries(path()) : std::vector<Entry>());
}

void SidebarItem::setChildren(const std::vector<Entry>& entries)
{
    std::vector<SidebarItemPtr> items;
    items.reserve(entries.size());
    for (const Entry& entry : entries)
        items.push_back(std::make_shared<SidebarItem>(entry));
    children = std::move(items);
}

void SidebarItem::reloadTree(const QSet<QString>& expandedPaths)
{
    if (!isDirectory)
        return;
    didLoadChildren = true;
    loadChildren();
    for (const SidebarItemPtr& child : children) {
        if (child->isDirectory && expandedPaths.contains(child->path()))
            child->reloadTree(expandedPaths);
    }
}
