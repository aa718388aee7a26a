// The sidebar's context menu and the file operations behind it.
#include "SidebarViewController.h"

#include "SidebarFileOperations.h"
#include "SidebarLinks.h"
#include "SidebarHost.h"
#include "SidebarTextPrompt.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/FileMoveNotifications.h>
#include <Korvex/Documents/SecurityScopedBookmarks.h>
#include <Platform/Foundation/NotificationCenter.h>
#include <Platform/UI/Alert.h>
#include <Platform/UI/FileViewer.h>

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

SidebarItemPtr SidebarViewController::contextItem() const
{
    return m_contextItem;
}

QMenu* SidebarViewController::makeContextMenu(QPoint point)
{
    contextRowIndex.reset();
    m_contextItem.reset();
    if (m_textView) {
        const SidebarLinks::Link link = SidebarLinks::parse(m_textView->linkAt(point));
        if (link.host == SidebarLinks::Host::row) {
            contextRowIndex = SidebarLinks::index(link.path, qsizetype(rows.size()));
            // The item is taken now: the rows may be rebuilt before an item is chosen.
            if (contextRowIndex)
                m_contextItem = rows[size_t(*contextRowIndex)].item;
        }
    }
    auto* menu = new QMenu(m_textView);
    const auto add = [&](const char* title, void (SidebarViewController::*action)()) {
        QAction* item = menu->addAction(Localization::string(QString::fromUtf8(title)));
        connect(item, &QAction::triggered, this, action);
    };
    if (!m_contextItem) {
        add("開啟資料夾…", &SidebarViewController::contextChooseFolder);
        menu->addSeparator();
        add("重新整理", &SidebarViewController::contextRefresh);
        return menu;
    }
    const bool isFile = !m_contextItem->isDirectory;
    add("新增檔案", &SidebarViewController::contextNewFile);
    add("新增資料夾", &SidebarViewController::contextNewFolder);
    menu->addSeparator();
    add("重新命名…", &SidebarViewController::contextRename);
    add("刪除", &SidebarViewController::contextDelete);
    menu->addSeparator();
    if (isDimmed(*m_contextItem)) {
        add("用預設應用程式開啟", &SidebarViewController::contextOpenExternal);
        menu->addSeparator();
    }
    if (isFile) {
        add("以此檔案比對…", &SidebarViewController::contextCompareAsLeft);
        add("與目前編輯器比對", &SidebarViewController::contextCompareWithCurrent);
        menu->addSeparator();
    }
    add("在 Finder 中顯示", &SidebarViewController::contextShowInFinder);
    menu->addSeparator();
    add("重新整理", &SidebarViewController::contextRefresh);
    return menu;
}

std::optional<QString> SidebarViewController::askName(const QString& message, const QString& informative,
                                                      const QString& placeholder, const QString& initial,
                                                      const QString& button) const
{
    // The name is used as typed (no trimming); an empty one means nothing to do.
    const std::optional<QString> name = SidebarTextPrompt{message, informative, placeholder, initial, button}.run();
    return name && !name->isEmpty() ? name : std::nullopt;
}

void SidebarViewController::showFailure(const QString& message, const QString& detail) const
{
    Platform::Alert alert;
    alert.messageText = message;
    alert.informativeText = detail;
    alert.runModal();
}

void SidebarViewController::createItem(bool isDirectory)
{
    const SidebarItemPtr item = contextItem();
    if (!item)
        return;
    const QString folder = item->isDirectory ? item->path() : QFileInfo(item->path()).path();
    const std::optional<QString> name = askName(
        Localization::string(isDirectory ? QStringLiteral("新增資料夾") : QStringLiteral("新增檔案")),
        Localization::format(QStringLiteral("位置：%@"), {folder}),
        Localization::string(isDirectory ? QStringLiteral("資料夾名稱") : QStringLiteral("檔案名稱")), QString(),
        Localization::string(QStringLiteral("建立")));
    if (!name)
        return;
    if (const std::optional<QString> failure = SidebarFileOperations::createItem(folder, *name, isDirectory)) {
        showFailure(Localization::format(QStringLiteral("無法建立「%@」"), {*name}), *failure);
        return;
    }
    reloadTree();
}

void SidebarViewController::contextRename()
{
    const SidebarItemPtr item = contextItem();
    if (!item)
        return;
    const std::optional<QString> name = askName(Localization::string(QStringLiteral("重新命名")), QString(), QString(),
                                                item->name, Localization::string(QStringLiteral("重新命名")));
    if (!name)
        return;
    if (const std::optional<QString> failure = SidebarFileOperations::rename(item->path(), *name)) {
        showFailure(Localization::format(QStringLiteral("無法重新命名「%@」"), {item->name}), *failure);
        return;
    }
    // Open documents follow, so that nothing writes the old name again.
    Platform::NotificationCenter::defaultCenter().post(
        FileMoveNotifications::itemDidMove, this,
        {{QStringLiteral("from"), item->path()}, {QStringLiteral("to"), QFileInfo(item->path()).dir().filePath(*name)}});
    reloadTree();
}

void SidebarViewController::contextDelete()
{
    const SidebarItemPtr item = contextItem();
    if (!item)
        return;
    Platform::Alert alert;
    alert.messageText = Localization::format(QStringLiteral("刪除「%@」？"), {item->name});
    alert.informativeText = Localization::string(QStringLiteral("此操作會將項目移到垃圾桶。"));
    alert.addButton(Localization::string(QStringLiteral("刪除")));
    alert.addButton(Localization::string(QStringLiteral("取消")), true);
    if (alert.runModal() != Platform::Alert::firstButtonReturn)
        return;
    if (const std::optional<QString> failure = SidebarFileOperations::moveToTrash(item->path())) {
        showFailure(Localization::format(QStringLiteral("無法將「%@」移到垃圾桶"), {item->name}), *failure);
        return;
    }
    // The row goes first, before the open documents and other windows hear of it.
    reloadTree();
    Platform::NotificationCenter::defaultCenter().post(FileMoveNotifications::itemDidMoveToTrash, this,
                                                       {{QStringLiteral("path"), item->path()}});
}

void SidebarViewController::contextOpenExternal()
{
    if (const SidebarItemPtr item = contextItem(); item && !item->isDirectory)
        openExternally(item->url);
}

void SidebarViewController::contextCompareAsLeft()
{
    if (const SidebarItemPtr item = contextItem(); item && !item->isDirectory)
        m_host.compareAsLeft(item->url);
}

void SidebarViewController::contextCompareWithCurrent()
{
    if (const SidebarItemPtr item = contextItem(); item && !item->isDirectory)
        m_host.compareWithCurrent(item->url);
}

void SidebarViewController::contextShowInFinder()
{
    if (const SidebarItemPtr item = contextItem())
        Platform::FileViewer::activateSelecting({item->url});
}

void SidebarViewController::reloadTree()
{
    if (rootItems.empty())
        return;
    m_loader->reset();
    rootItems.front()->reloadTree(expandedPaths);
    rebuildRows();
}

void SidebarViewController::requestOpenExternally(const QUrl& url)
{
    if (externalFileConfirmationForTesting) {
        if (externalFileConfirmationForTesting(url))
            openExternally(url);
        return;
    }
    Platform::Alert alert;
    alert.alertStyle = Platform::Alert::Style::warning;
    alert.messageText = Localization::string(QStringLiteral("不支援的檔案類型"));
    alert.informativeText = Localization::format(QStringLiteral("「%@」不是 Korvex 支援的文字檔。要用預設應用程式開啟嗎？"),
                                                 {url.fileName()});
    alert.addButton(Localization::string(QStringLiteral("用預設應用程式開啟")));
    alert.addButton(Localization::string(QStringLiteral("取消")), true);
    if (alert.runModal() == Platform::Alert::firstButtonReturn)
        openExternally(url);
}

void SidebarViewController::openExternally(const QUrl& url)
{
    SecurityScopedBookmarks::shared().activate(url);
    if (externalFileOpenerForTesting) {
        externalFileOpenerForTesting(url);
        return;
    }
    if (!QDesktopServices::openUrl(url)) {
        Platform::Alert alert;
        alert.alertStyle = Platform::Alert::Style::warning;
        alert.messageText = Localization::string(QStringLiteral("無法開啟檔案"));
        alert.informativeText = Localization::format(QStringLiteral("找不到可以開啟「%@」的應用程式。"), {url.fileName()});
        alert.addButton(Localization::string(QStringLiteral("好")));
        alert.runModal();
    }
}
