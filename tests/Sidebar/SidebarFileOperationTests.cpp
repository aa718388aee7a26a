#include "SidebarFixture.h"

#include <Korvex/Documents/FileMoveNotifications.h>
#include <Korvex/Sidebar/SidebarFileOperations.h>
#include <Korvex/Sidebar/SidebarTextView.h>
#include <Platform/Foundation/NotificationCenter.h>
#include <tests/support/EventWait.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QMenu>
#include <QTest>

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The centre of a row in the sidebar's view.
QPoint rowPoint(const SidebarViewController& sidebar, const QString& name)
{
    const SidebarTextView& view = *sidebar.sidebarTextView();
    const QString link = QStringLiteral("korvex://row/%1").arg(rowIndex(sidebar, name));
    for (qsizetype i = 0; i < view.lineCount(); ++i) {
        const SidebarLine line = view.line(i);
        if (!line.runs.empty() && line.runs.front().link == link)
            return view.lineRect(i).center().toPoint();
    }
    return {};
}

QStringList menuTitles(QMenu* menu)
{
    QStringList titles;
    for (QAction* action : menu->actions())
        titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    delete menu;
    return titles;
}

} // namespace

TEST(SidebarFileOperations, CreateMakesFilesAndNestedFoldersAndNeverReplacesAnything)
{
    ScratchTree tree;
    tree.file(QStringLiteral("kept.txt"), "precious");
    EXPECT_EQ(SidebarFileOperations::createItem(tree.dir.path(), "new.txt", false), std::nullopt);
    EXPECT_EQ(contents(tree.path("new.txt")), "");
    EXPECT_EQ(SidebarFileOperations::createItem(tree.dir.path(), "a/b", true), std::nullopt);
    EXPECT_TRUE(QFileInfo(tree.path("a/b")).isDir());

    EXPECT_EQ(SidebarFileOperations::createItem(tree.dir.path(), "kept.txt", false), SidebarFileOperations::alreadyExistsReason());
    EXPECT_EQ(SidebarFileOperations::createItem(tree.dir.path(), "kept.txt", true), SidebarFileOperations::alreadyExistsReason());
    EXPECT_EQ(contents(tree.path("kept.txt")), "precious");
    EXPECT_TRUE(SidebarFileOperations::createItem(tree.path("kept.txt"), "inside", false).has_value());
}

TEST(SidebarFileOperations, RenameRefusesATakenNameAndTrashMovesTheItemAway)
{
    ScratchTree tree;
    ScratchTree data;
    qputenv("XDG_DATA_HOME", data.dir.path().toLocal8Bit());  // the trash lives there
    tree.file(QStringLiteral("one.txt"), "1");
    tree.file(QStringLiteral("two.txt"), "2");
    EXPECT_EQ(SidebarFileOperations::rename(tree.path("one.txt"), "two.txt"), SidebarFileOperations::alreadyExistsReason());
    EXPECT_EQ(contents(tree.path("two.txt")), "2");
    EXPECT_EQ(SidebarFileOperations::rename(tree.path("one.txt"), "uno.txt"), std::nullopt);
    EXPECT_EQ(contents(tree.path("uno.txt")), "1");

    EXPECT_EQ(SidebarFileOperations::moveToTrash(tree.path("uno.txt")), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(tree.path("uno.txt")));
    EXPECT_TRUE(SidebarFileOperations::moveToTrash(tree.path("uno.txt")).has_value());
    qunsetenv("XDG_DATA_HOME");
}

TEST(SidebarFileOperations, TypedNamesNeverReachOutsideTheirFolder)
{
    ScratchTree outer;
    const QString inside = outer.path("work");
    ASSERT_TRUE(QDir().mkpath(inside));
    outer.file(QStringLiteral("work/item.txt"), "item");
    const QString refused = SidebarFileOperations::invalidNameReason();
    const struct {
        QString name;
        bool fileRefused;    // new file and rename
        bool folderRefused;  // new folder, which may name nested folders
    } cases[] = {
        {"../y.txt", true, true},
        {outer.path("abs.txt"), true, true},
        {"/abs", true, true},
        {".", true, true},
        {"..", true, true},
        {"a/b", true, false},
        {"a/../../z", true, true},
        {"a/./b", true, true},
        {"a//b", true, true},
        {"plain.txt", false, false},
        {" ", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(SidebarFileOperations::checkName(c.name, false) == refused, c.fileRefused);
        EXPECT_EQ(SidebarFileOperations::checkName(c.name, true) == refused, c.folderRefused);
    }
    EXPECT_EQ(SidebarFileOperations::createItem(inside, "../y.txt", false), refused);
    EXPECT_EQ(SidebarFileOperations::createItem(inside, outer.path("abs.txt"), false), refused);
    EXPECT_EQ(SidebarFileOperations::createItem(inside, "../up", true), refused);
    EXPECT_EQ(SidebarFileOperations::rename(outer.path("work/item.txt"), "../x.txt"), refused);
    EXPECT_EQ(SidebarFileOperations::rename(outer.path("work/item.txt"), ".."), refused);
    EXPECT_EQ(QDir(outer.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"work"});
    EXPECT_EQ(contents(outer.path("work/item.txt")), "item");
}

TEST(SidebarContextMenu, OffersWhatTheRowAllows)
{
    ScratchTree tree;
    tree.file(QStringLiteral("sub/notes.txt"));
    tree.file(QStringLiteral("PHOTO.PNG"));
    FakeSidebarHost host;
    SidebarViewController sidebar{host};
    sidebar.view()->resize(260, 620);
    sidebar.setRoot(tree.url(), true);
    const QStringList always{"新增檔案", "新增資料夾", "-", "重新命名…", "刪除", "-"};
    const QStringList tail{"在 Finder 中顯示", "-", "重新整理"};
    const QStringList compare{"以此檔案比對…", "與目前編輯器比對", "-"};
    EXPECT_EQ(menuTitles(sidebar.makeContextMenu(rowPoint(sidebar, "sub"))), always + tail);
    EXPECT_EQ(menuTitles(sidebar.makeContextMenu(rowPoint(sidebar, "PHOTO.PNG"))),
              (always + QStringList{"用預設應用程式開啟", "-"} + compare + tail));
    EXPECT_EQ(menuTitles(sidebar.makeContextMenu(QPoint(5, 5))), (QStringList{"開啟資料夾…", "-", "重新整理"}));
    EXPECT_FALSE(sidebar.contextRowIndex);
}

TEST(SidebarContextMenu, CompareItemsHandTheRowsFileToTheHost)
{
    ScratchTree tree;
    tree.file(QStringLiteral("sub/notes.txt"));
    tree.file(QStringLiteral("a.txt"));
    FakeSidebarHost host;
    SidebarViewController sidebar{host};
    sidebar.view()->resize(260, 620);
    sidebar.setRoot(tree.url(), true);

    delete sidebar.makeContextMenu(rowPoint(sidebar, "a.txt"));
    sidebar.contextCompareAsLeft();
    sidebar.contextCompareWithCurrent();
    const QStringList asked{QStringLiteral("a.txt")};
    const auto names = [](const QList<QUrl>& urls) {
        QStringList list;
        for (const QUrl& url : urls)
            list.append(url.fileName());
        return list;
    };
    EXPECT_EQ(names(host.comparedAsLeft), asked);
    EXPECT_EQ(names(host.comparedWithCurrent), asked);

    // A folder row compares nothing.
    delete sidebar.makeContextMenu(rowPoint(sidebar, "sub"));
    sidebar.contextCompareAsLeft();
    sidebar.contextCompareWithCurrent();
    EXPECT_EQ(names(host.comparedAsLeft), asked);
    EXPECT_EQ(names(host.comparedWithCurrent), asked);
}

TEST(SidebarContextMenu, CreatesRenamesAndReportsFailuresOnTheRowTheMenuWasBuiltFor)
{
    ScratchTree tree;
    tree.file(QStringLiteral("sub/notes.txt"), "keep");
    tree.file(QStringLiteral("other.txt"));
    FakeSidebarHost host;
    SidebarViewController sidebar{host};
    sidebar.view()->resize(260, 620);
    sidebar.setRoot(tree.url(), true);
    AlertAnswers alerts;

    // New file on a file row goes beside it; new folder on a folder row inside it.
    delete sidebar.makeContextMenu(rowPoint(sidebar, "other.txt"));
    alerts.typed = QStringLiteral("beside.txt");
    sidebar.contextNewFile();
    EXPECT_TRUE(QFileInfo::exists(tree.path("beside.txt")));
    EXPECT_NE(rowIndex(sidebar, "beside.txt"), -1);
    delete sidebar.makeContextMenu(rowPoint(sidebar, "sub"));
    alerts.typed = QStringLiteral("inner");
    sidebar.contextNewFolder();
    EXPECT_TRUE(QFileInfo(tree.path("sub/inner")).isDir());

    // A taken name: an alert, and the file keeps its contents.
    sidebar.routeLink(QStringLiteral("korvex://row/%1").arg(rowIndex(sidebar, "sub")));
    delete sidebar.makeContextMenu(rowPoint(sidebar, "notes.txt"));
    alerts.messages.clear();
    alerts.typed = QStringLiteral("notes.txt");
    sidebar.contextNewFile();
    EXPECT_EQ(alerts.messages, (QStringList{"新增檔案", "無法建立「notes.txt」"}));
    EXPECT_EQ(contents(tree.path("sub/notes.txt")), "keep");

    // The menu's row is taken when the menu is built: a filter that hides it
    // afterwards does not move the rename to another item.
    delete sidebar.makeContextMenu(rowPoint(sidebar, "other.txt"));
    sidebar.setFilter(QStringLiteral("beside"));
    alerts.typed = QStringLiteral("renamed.txt");
    // Open documents hear of the move (they follow it, see the editor's tests).
    QVariantMap moved;
    QObject observer;
    Platform::NotificationCenter::defaultCenter().addObserver(
        FileMoveNotifications::itemDidMove, &observer, [&moved](const Platform::Notification& note) { moved = note.userInfo; });
    sidebar.contextRename();
    EXPECT_TRUE(QFileInfo::exists(tree.path("renamed.txt")));
    EXPECT_TRUE(QFileInfo::exists(tree.path("beside.txt")));
    EXPECT_EQ(moved.value("from").toString(), tree.path("other.txt"));
    EXPECT_EQ(moved.value("to").toString(), tree.path("renamed.txt"));

    // A name that leaves the folder is refused with the reason, and nothing moves.
    sidebar.setFilter(QString());
    delete sidebar.makeContextMenu(rowPoint(sidebar, "renamed.txt"));
    alerts.messages.clear();
    alerts.typed = QStringLiteral("../out.txt");
    sidebar.contextRename();
    EXPECT_EQ(alerts.messages, (QStringList{"重新命名", "無法重新命名「renamed.txt」"}));
    EXPECT_TRUE(QFileInfo::exists(tree.path("renamed.txt")));

    // Cancelled or empty: nothing happens.
    alerts.button = 1;
    sidebar.contextNewFile();
    alerts.button = 0;
    alerts.typed.clear();
    sidebar.contextNewFile();
    EXPECT_EQ(QDir(tree.dir.path()).entryList(QDir::Files).size(), 2);
}

// Deleting to the trash drops the row before anyone hears of the deletion; a
// right click on the picture drawn before that (the deleted row still shown)
// opens no menu rather than one for the row that moved up under the pointer,
// and once drawn again the click acts on the row shown there.
TEST(SidebarContextMenu, AfterADeleteARightClickActsOnTheRowShownUnderThePointerOrOnNone)
{
    ScratchTree tree;
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        tree.file(QString::fromLatin1(name));
    FakeSidebarHost host;
    SidebarViewController sidebar{host};
    sidebar.view()->resize(260, 620);
    sidebar.view()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sidebar.view(), eventWaitLimitMs));
    sidebar.setRoot(tree.url(), true);
    SidebarTextView& view = *sidebar.sidebarTextView();
    QStringList menusFor;  // the item each shown menu was built for, "-" for none
    const auto buildMenu = view.contextMenuProvider;
    view.contextMenuProvider = [&](QPoint point) -> QMenu* {
        delete buildMenu(point);
        menusFor.append(sidebar.contextRowIndex ? sidebar.rows[size_t(*sidebar.contextRowIndex)].item->name
                                                : QStringLiteral("-"));
        return nullptr;
    };
    const auto rightClick = [&](QPoint point) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, view.mapToGlobal(point));
        QApplication::sendEvent(&view, &event);
    };
    const QPoint whereBWas = rowPoint(sidebar, "b.txt");
    view.repaint();
    rightClick(whereBWas);
    ASSERT_EQ(menusFor, QStringList{"b.txt"});

    AlertAnswers alerts;
    bool listedWhenHeard = true;
    QObject observer;
    Platform::NotificationCenter::defaultCenter().addObserver(
        FileMoveNotifications::itemDidMoveToTrash, &observer,
        [&](const Platform::Notification&) { listedWhenHeard = rowIndex(sidebar, "b.txt") >= 0; });
    sidebar.contextDelete();
    ASSERT_FALSE(QFileInfo::exists(tree.path("b.txt")));
    EXPECT_EQ(rowIndex(sidebar, "b.txt"), -1);
    EXPECT_FALSE(listedWhenHeard);

    rightClick(whereBWas);  // on the picture that still shows b.txt
    EXPECT_EQ(menusFor, QStringList{"b.txt"}) << "no menu for c.txt, which the user did not click";
    view.repaint();
    rightClick(whereBWas);
    EXPECT_EQ(menusFor, (QStringList{"b.txt", "c.txt"}));
}
