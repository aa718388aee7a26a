#include <CompareUI/CompareChromeButton.h>
#include <CompareUI/CompareGutterHeaderView.h>
#include <CompareUI/ComparePaneHeaderView.h>

#include <Platform/UI/ElidingLabel.h>

#include <QTest>

#include <gtest/gtest.h>

TEST(ComparePaneHeaderView, ReloadNeedsAPathAndTheDotFollowsModified)
{
    struct Case {
        QString path;
        bool modified;
        bool reloadEnabled;
    };
    const std::vector<Case> cases{
        {QString(), false, false},
        {QStringLiteral("/home/u/a.txt"), false, true},
        {QString(), true, false},
        {QStringLiteral("/home/u/a.txt"), true, true},
    };
    ComparePaneHeaderView header;
    header.resize(500, 30);
    for (const Case& c : cases) {
        header.update(QStringLiteral("a.txt"), c.path, c.modified, true);
        EXPECT_EQ(header.reloadButton()->isEnabled(), c.reloadEnabled) << c.path.toStdString();
        EXPECT_EQ(header.modifiedDot()->isVisibleTo(&header), c.modified);
        EXPECT_TRUE(header.menuButton()->isEnabled());
        EXPECT_EQ(header.nameLabel()->fullText(), QStringLiteral("a.txt"));
        EXPECT_EQ(header.pathLabel()->fullText(), c.path);
    }
}

TEST(ComparePaneHeaderView, TheDotSitsRightAfterThePathInEveryTheme)
{
    for (const CompareTheme& theme : {CompareTheme::light(), CompareTheme::dark()}) {
        ComparePaneHeaderView header;
        header.setTheme(theme);
        header.resize(600, 30);
        header.update(QStringLiteral("a.txt"), QStringLiteral("/tmp/a.txt"), true, false);
        EXPECT_EQ(header.modifiedDot()->x(), header.pathLabel()->geometry().right() + 1 + 6);
        const QImage image = header.grab().toImage();
        EXPECT_EQ(image.pixelColor(header.modifiedDot()->geometry().center()), ComparePaneHeaderView::modifiedColor());
        EXPECT_EQ(image.pixelColor(300, 29), theme.separator);
        EXPECT_EQ(image.pixelColor(300, 2), theme.headerBackground);
    }
}

TEST(ComparePaneHeaderView, ThePathIsShortenedBeforeTheName)
{
    const QString name = QStringLiteral("a-rather-long-file-name.txt");
    const QString path = QStringLiteral("/home/someone/projects/deeply/nested/folder/structure/") + name;
    ComparePaneHeaderView header;
    header.show();
    header.update(name, path, false, false);
    const auto shown = [](const Platform::ElidingLabel* label) { return label->text(); };

    header.resize(1000, 30);
    EXPECT_EQ(shown(header.nameLabel()), name);
    EXPECT_EQ(shown(header.pathLabel()), path);

    header.resize(420, 30);
    EXPECT_EQ(shown(header.nameLabel()), name);
    EXPECT_NE(shown(header.pathLabel()), path);
    EXPECT_TRUE(shown(header.pathLabel()).contains(QStringLiteral("…")));
    EXPECT_TRUE(shown(header.pathLabel()).startsWith(QStringLiteral("/h")));  // cut in the middle

    header.resize(150, 30);
    EXPECT_EQ(header.pathLabel()->width(), 0);
    EXPECT_NE(shown(header.nameLabel()), name);
    // Nothing runs into the buttons.
    EXPECT_LE(header.modifiedDot()->geometry().right() + 6, header.menuButton()->x());
}

TEST(ComparePaneHeaderView, ButtonsCallTheirCallbacksWhenSet)
{
    ComparePaneHeaderView header;
    header.resize(400, 30);
    header.update(QStringLiteral("a.txt"), QStringLiteral("/tmp/a.txt"), false, false);
    QTest::mouseClick(header.menuButton(), Qt::LeftButton);  // no callback: nothing
    QTest::mouseClick(header.reloadButton(), Qt::LeftButton);

    QAbstractButton* anchor = nullptr;
    int reloads = 0;
    header.onMenu = [&](QAbstractButton* button) { anchor = button; };
    header.onReload = [&] { ++reloads; };
    QTest::mouseClick(header.menuButton(), Qt::LeftButton);
    QTest::mouseClick(header.reloadButton(), Qt::LeftButton);
    EXPECT_EQ(anchor, header.menuButton());
    EXPECT_EQ(reloads, 1);

    header.update(QStringLiteral("new"), QString(), false, false);
    QTest::mouseClick(header.reloadButton(), Qt::LeftButton);
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(header.reloadButton()->x(), 400 - 6 - 22);
    EXPECT_EQ(header.menuButton()->x(), 400 - 6 - 22 - 2 - 22);
}

TEST(CompareGutterHeaderView, DrawsTheThemeGivenLast)
{
    CompareGutterHeaderView header;
    header.resize(64, 30);
    for (const CompareTheme& theme : {CompareTheme::dark(), CompareTheme::light()}) {
        header.setTheme(theme);
        const QImage image = header.grab().toImage();
        EXPECT_EQ(image.pixelColor(32, 10), theme.gutterBackground);
        EXPECT_EQ(image.pixelColor(32, 29), theme.separator);
        EXPECT_EQ(image.pixelColor(0, 10), theme.separator);
        EXPECT_EQ(image.pixelColor(63, 10), theme.separator);
    }
}
