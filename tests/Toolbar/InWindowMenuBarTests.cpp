#include <Korvex/Toolbar/InWindowMenuBar.h>

#include <QFontMetricsF>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(InWindowMenuBarTest, RepeatsTheMenusAfterTheApplicationMenu)
{
    QMenuBar mainMenu;
    mainMenu.addMenu(QStringLiteral("Korvex"));
    mainMenu.addMenu(QStringLiteral("檔案"));
    mainMenu.addAction(QStringLiteral("no submenu"));
    mainMenu.addMenu(QStringLiteral("&Edit"));

    InWindowMenuBar bar({});
    EXPECT_TRUE(bar.entries().isEmpty());
    bar.buildEntries(&mainMenu);
    ASSERT_EQ(bar.entries().size(), 2);
    QFont font = bar.font();
    font.setPixelSize(12);
    const QFontMetricsF metrics(font);
    const int fileWidth = int(std::ceil(metrics.horizontalAdvance(QStringLiteral("檔案")))) + 16;
    EXPECT_EQ(bar.entries()[0].rect, QRect(8, 0, fileWidth, 26));
    // The item without a submenu leaves no gap.
    EXPECT_EQ(bar.entries()[1].title, QStringLiteral("Edit"));
    EXPECT_EQ(bar.entries()[1].rect.x(), 8 + fileWidth);
    EXPECT_EQ(bar.entries()[1].menu, mainMenu.actions()[3]->menu());
    EXPECT_EQ(bar.findChildren<QLabel*>().size(), 2);

    // The boundary between two entries belongs to the right-hand one.
    EXPECT_EQ(bar.entryAt(QPoint(8 + fileWidth, 10)), &bar.entries()[1]);
    EXPECT_EQ(bar.entryAt(QPoint(8 + fileWidth - 1, 10)), &bar.entries()[0]);
    EXPECT_EQ(bar.entryAt(QPoint(7, 10)), nullptr);
    EXPECT_EQ(bar.entryAt(QPoint(10, 26)), nullptr);

    // A menu with only the application menu gives nothing, labels included.
    QMenuBar bare;
    bare.addMenu(QStringLiteral("Korvex"));
    bar.buildEntries(&bare);
    EXPECT_TRUE(bar.entries().isEmpty());
    EXPECT_TRUE(bar.findChildren<QLabel*>().isEmpty());
}

TEST(InWindowMenuBarTest, ReadsTheMainMenuItWasGivenWhenBuiltAndWhenRebuilt)
{
    QMenuBar first;
    first.addMenu(QStringLiteral("Korvex"));
    first.addMenu(QStringLiteral("File"));
    QMenuBar second;
    second.addMenu(QStringLiteral("Korvex"));
    second.addMenu(QStringLiteral("Edit"));
    second.addMenu(QStringLiteral("View"));
    const QMenuBar* installed = &first;

    InWindowMenuBar bar([&installed] { return installed; });
    ASSERT_EQ(bar.entries().size(), 1);
    EXPECT_EQ(bar.entries()[0].title, QStringLiteral("File"));
    // A replaced main menu (a new interface language) shows at the next rebuild.
    installed = &second;
    bar.buildEntries();
    ASSERT_EQ(bar.entries().size(), 2);
    EXPECT_EQ(bar.entries()[1].menu, second.actions()[2]->menu());
    installed = nullptr;
    bar.buildEntries();
    EXPECT_TRUE(bar.entries().isEmpty());
}

} // namespace
