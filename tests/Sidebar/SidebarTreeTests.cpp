#include "SidebarFixture.h"

#include <Platform/UI/OpenPanel.h>

#include <QPushButton>

#include <sys/stat.h>

namespace {

// root: docs/guide/readme.md, docs/intro.txt, src/main.cpp, photo.png, notes.txt
struct TreeSidebar {
    ScratchTree tree;
    FakeSidebarHost host;
    SidebarViewController sidebar{host};
    RecordingDelegate delegate;
    TreeSidebar()
    {
        tree.file(QStringLiteral("docs/guide/readme.md"));
        tree.file(QStringLiteral("docs/intro.txt"));
        tree.file(QStringLiteral("src/main.cpp"));
        tree.file(QStringLiteral("photo.png"));
        tree.file(QStringLiteral("notes.txt"));
        sidebar.delegate = &delegate;
        sidebar.setRoot(tree.url(), true);
    }
    QString rootName() const { return QFileInfo(tree.dir.path()).fileName(); }
};

} // namespace

TEST(SidebarTree, ShowsTheRootExpandedAndLoadsFoldersOnceWhenExpanded)
{
    TreeSidebar s;
    ASSERT_EQ(rowNames(s.sidebar), (QStringList{s.rootName(), "  docs", "  src", "  notes.txt", "  photo.png"}));
    const SidebarItemPtr docs = s.sidebar.rows[1].item;
    ASSERT_TRUE(s.sidebar.routeLink("korvex://row/1"));
    EXPECT_EQ(rowNames(s.sidebar).mid(1, 4), (QStringList{"  docs", "    guide", "    intro.txt", "  src"}));
    // Collapsing keeps what was read; a file created meanwhile shows after a refresh.
    s.tree.file(QStringLiteral("docs/later.txt"));
    s.sidebar.routeLink("korvex://row/1");
    s.sidebar.routeLink("korvex://row/1");
    EXPECT_EQ(rowIndex(s.sidebar, "later.txt"), -1);
    s.sidebar.contextRefresh();
    EXPECT_NE(rowIndex(s.sidebar, "later.txt"), -1);
    EXPECT_NE(rowIndex(s.sidebar, "guide"), -1);
}

TEST(SidebarTree, RowsCarryMarkersIconsAndLinksAndDimOnlyBinaryFiles)
{
    TreeSidebar s;
    const QString text = s.sidebar.textForTesting();
    EXPECT_TRUE(text.contains(QStringLiteral("\u25BE \U0001F4C1 ") + s.rootName() + "\n"));
    EXPECT_TRUE(text.contains(QStringLiteral("\n    \u25B8 \U0001F4C1 docs\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\n      \U0001F4C4 notes.txt\n")));
    EXPECT_EQ(s.sidebar.dimmedFileNamesForTesting(), QStringList{"photo.png"});
    EXPECT_TRUE(s.sidebar.rowHasLinkForTesting("photo.png"));
    EXPECT_TRUE(s.sidebar.rowHasLinkForTesting("notes.txt"));
    EXPECT_FALSE(s.sidebar.rowHasLinkForTesting("檔案總管"));
}

TEST(SidebarTree, ChoosingRowsOpensTextAsksAboutBinaryAndRefusesSpecialFiles)
{
    TreeSidebar s;
    ASSERT_EQ(::mkfifo(QFile::encodeName(s.tree.path("pipe")).constData(), 0600), 0);
    s.sidebar.contextRefresh();
    QList<QUrl> asked, opened;
    s.sidebar.externalFileConfirmationForTesting = [&](const QUrl& url) { asked.append(url); return false; };
    s.sidebar.externalFileOpenerForTesting = [&](const QUrl& url) { opened.append(url); return true; };
    AlertAnswers alerts;
    s.sidebar.routeLink(QStringLiteral("korvex://row/%1").arg(rowIndex(s.sidebar, "notes.txt")));
    s.sidebar.routeLink(QStringLiteral("korvex://row/%1").arg(rowIndex(s.sidebar, "photo.png")));
    s.sidebar.routeLink(QStringLiteral("korvex://row/%1").arg(rowIndex(s.sidebar, "pipe")));
    EXPECT_EQ(s.delegate.files, QList<QUrl>{s.tree.url("notes.txt")});
    EXPECT_EQ(asked, QList<QUrl>{s.tree.url("photo.png")});
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(alerts.messages, QStringList{"無法開啟「pipe」"});
}

TEST(SidebarTree, FilterShowsMatchesWithTheirFoldersAndClearingRestoresTheExpansion)
{
    TreeSidebar s;
    s.sidebar.setFilter(QStringLiteral("  READ "));
    EXPECT_EQ(s.sidebar.filterText, "READ");
    EXPECT_EQ(rowNames(s.sidebar), (QStringList{s.rootName(), "  docs", "    guide", "      readme.md"}));
    // A folder click in a filtered tree only toggles its marker.
    s.sidebar.routeLink("korvex://row/1");
    EXPECT_EQ(rowNames(s.sidebar).size(), 4);
    s.sidebar.setFilter(QString());
    EXPECT_EQ(rowNames(s.sidebar).mid(0, 3), (QStringList{s.rootName(), "  docs", "    guide"}));

    s.sidebar.setFilter(QStringLiteral("nothing-like-this"));
    EXPECT_TRUE(s.sidebar.rows.empty());
    EXPECT_TRUE(s.sidebar.textForTesting().contains("沒有符合的檔案"));
    EXPECT_FALSE(s.sidebar.emptyOpenButton);
}

TEST(SidebarTree, RevealExpandsTheFoldersDownToTheFileAndClearsTheFilter)
{
    TreeSidebar s;
    s.sidebar.setFilter(QStringLiteral("main"));
    s.sidebar.revealFile(s.tree.url("docs/guide/readme.md"));
    EXPECT_TRUE(s.sidebar.filterText.isEmpty());
    EXPECT_NE(rowIndex(s.sidebar, "readme.md"), -1);
    EXPECT_TRUE(s.sidebar.expandedPaths.contains(s.tree.path("docs/guide")));
    // The file's row, and only it, is drawn selected.
    const SidebarTextView& text = *s.sidebar.sidebarTextView();
    QStringList selected;
    for (qsizetype i = 0; i < text.lineCount(); ++i) {
        if (text.line(i).selected)
            selected.append(text.line(i).text().trimmed());
    }
    ASSERT_EQ(selected.size(), 1);
    EXPECT_TRUE(selected.first().endsWith(QStringLiteral("readme.md"))) << qPrintable(selected.first());
    // From the outline or the diagnostics the sidebar turns back to the files.
    for (const auto mode : {SidebarViewController::ContentMode::outline, SidebarViewController::ContentMode::diagnostics}) {
        s.sidebar.showMode(mode);
        s.sidebar.revealFile(s.tree.url("docs/guide/readme.md"));
        EXPECT_EQ(s.sidebar.contentMode, SidebarViewController::ContentMode::files);
        bool drawn = false;
        for (qsizetype i = 0; i < text.lineCount(); ++i)
            drawn = drawn || (text.line(i).selected && text.line(i).text().trimmed().endsWith(QStringLiteral("readme.md")));
        EXPECT_TRUE(drawn);
    }
    // Outside the root only the filter is cleared.
    s.sidebar.setFilter(QStringLiteral("main"));
    s.sidebar.revealFile(QUrl::fromLocalFile(QStringLiteral("/elsewhere/file.txt")));
    EXPECT_TRUE(s.sidebar.filterText.isEmpty());
}

TEST(SidebarEmptyState, ShowsTitleExplanationAndTwoWorkingButtons)
{
    FakeSidebarHost host;
    SidebarViewController sidebar{host};
    sidebar.view()->resize(260, 620);
    sidebar.view()->show();
    sidebar.rebuildRows();
    const QString text = sidebar.textForTesting();
    EXPECT_TRUE(text.contains("尚未開啟資料夾"));
    EXPECT_TRUE(text.contains("開啟資料夾以瀏覽檔案，或直接開啟單一檔案。"));
    ASSERT_TRUE(sidebar.emptyOpenButton);
    ASSERT_TRUE(sidebar.emptyOpenFileButton);
    EXPECT_EQ(sidebar.emptyOpenButton->toolTip(), "開啟資料夾…");
    EXPECT_EQ(sidebar.emptyOpenFileButton->toolTip(), "開啟檔案…");
    // Buttons are min(190, max(132, W - 60)) wide, plus 6 on each side for the click target.
    EXPECT_EQ(sidebar.emptyOpenButton->width(), 190 + 12);

    QStringList panels;
    Platform::OpenPanel::answerHookForTesting = [&](const Platform::OpenPanel& panel) -> std::optional<QList<QUrl>> {
        panels.append(panel.canChooseDirectories ? "folder" : "file");
        return std::nullopt;
    };
    sidebar.emptyOpenButton->click();
    sidebar.emptyOpenFileButton->click();
    Platform::OpenPanel::answerHookForTesting = {};
    EXPECT_EQ(panels, (QStringList{"folder", "file"}));

    const struct {
        int width;
        int buttonWidth;
    } widths[] = {{150, 132}, {220, 160}, {400, 190}};
    for (const auto& w : widths) {
        sidebar.view()->resize(w.width, 400);
        ASSERT_TRUE(sidebar.emptyOpenButton);
        EXPECT_EQ(sidebar.emptyOpenButton->width(), w.buttonWidth + 12) << w.width;
    }

    ScratchTree tree;
    sidebar.setRoot(tree.url(), true);
    EXPECT_FALSE(sidebar.emptyOpenButton);
    EXPECT_FALSE(sidebar.emptyOpenFileButton);
    EXPECT_FALSE(sidebar.textForTesting().contains("尚未開啟資料夾"));
}
