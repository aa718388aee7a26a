#include "SidebarFixture.h"

#include <Korvex/Sidebar/SidebarItem.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QStringList childNames(const SidebarItem& item)
{
    QStringList names;
    for (const SidebarItemPtr& child : item.children)
        names.append(child->name + (child->isDirectory ? QStringLiteral("/") : QString()));
    return names;
}

} // namespace

TEST(SidebarItem, ListsFoldersFirstThenNamesInNaturalOrderWithoutHiddenEntries)
{
    ScratchTree tree;
    for (const char* name : {"b.txt", "a10.txt", "a2.txt", ".hidden", "B1.txt", "a1.TXT"})
        tree.file(QString::fromLatin1(name));
    tree.folder(QStringLiteral("z-folder"));
    tree.folder(QStringLiteral("A"));
    tree.folder(QStringLiteral(".git"));
    SidebarItem root(tree.url());
    ASSERT_TRUE(root.isDirectory);
    root.loadChildren();
    EXPECT_EQ(childNames(root), (QStringList{"A/", "z-folder/", "a1.TXT", "a2.txt", "a10.txt", "b.txt", "B1.txt"}));
}

TEST(SidebarItem, LinksAndSpecialFilesAreFilesAndOnlySpecialFilesAreMarked)
{
    ScratchTree tree;
    tree.folder(QStringLiteral("real"));
    tree.file(QStringLiteral("plain.txt"));
    ASSERT_TRUE(QFile::link(tree.path("real"), tree.path("link-to-folder")));
    ASSERT_TRUE(QFile::link(tree.path("gone"), tree.path("dangling")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(tree.path("pipe")).constData(), 0600), 0);
    SidebarItem root(tree.url());
    root.loadChildren();
    EXPECT_EQ(childNames(root), (QStringList{"real/", "dangling", "link-to-folder", "pipe", "plain.txt"}));
    for (const SidebarItemPtr& child : root.children) {
        SCOPED_TRACE(child->name.toStdString());
        EXPECT_EQ(child->isFile, !child->isDirectory);
        EXPECT_EQ(child->isSpecial, child->name == QLatin1String("pipe"));
    }
}

TEST(SidebarItem, EmptyMissingAndUnreadableFoldersHaveNoChildren)
{
    ScratchTree tree;
    tree.folder(QStringLiteral("empty"));
    tree.file(QStringLiteral("locked/inside.txt"));
    ::chmod(QFile::encodeName(tree.path("locked")).constData(), 0);
    SidebarItem empty(tree.url("empty"));
    empty.loadChildren();
    EXPECT_TRUE(empty.children.empty());
    SidebarItem missing(tree.url("missing"));
    EXPECT_FALSE(missing.isDirectory);
    EXPECT_TRUE(missing.isFile);
    missing.loadChildren();
    EXPECT_TRUE(missing.children.empty());
    if (::geteuid() != 0) {  // root reads every folder
        SidebarItem locked(tree.url("locked"));
        locked.loadChildren();
        EXPECT_TRUE(locked.children.empty());
    }
    ::chmod(QFile::encodeName(tree.path("locked")).constData(), 0700);
}

TEST(SidebarItem, LoadingAgainReadsTheFolderAgainIntoNewItems)
{
    ScratchTree tree;
    tree.file(QStringLiteral("one.txt"));
    SidebarItem root(tree.url());
    root.loadChildren();
    ASSERT_EQ(root.children.size(), 1u);
    const SidebarItem* first = root.children.front().get();
    tree.file(QStringLiteral("two.txt"));
    root.loadChildren();
    EXPECT_EQ(childNames(root), (QStringList{"one.txt", "two.txt"}));
    EXPECT_NE(root.children.front().get(), first);
}
