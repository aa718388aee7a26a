#include "SidebarFixture.h"

#include <Korvex/Sidebar/SidebarLinks.h>

namespace {

LSPDocumentSymbol symbol(const QString& name, qsizetype location, QList<LSPDocumentSymbol> children = {})
{
    return LSPDocumentSymbol{name, std::nullopt, 5, {location, 10}, {location + 1, 3}, std::move(children)};
}

struct RoutedSidebar {
    FakeSidebarHost host;
    SidebarViewController sidebar{host};
    RecordingDelegate delegate;
    RoutedSidebar() { sidebar.delegate = &delegate; }
};

} // namespace

TEST(SidebarLinks, ReadsIndexesOnlyWhenTheyAreInRange)
{
    const struct {
        const char* path;
        qsizetype count;
        std::optional<qsizetype> index;
    } cases[] = {
        {"/3", 5, 3}, {"//3//", 5, 3}, {"/+2", 5, 2}, {"/0", 1, 0},
        {"/5", 5, std::nullopt}, {"/-1", 5, std::nullopt}, {"/abc", 5, std::nullopt},
        {"/", 5, std::nullopt},  {"/2x", 5, std::nullopt}, {"/3", 0, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SidebarLinks::index(QString::fromLatin1(c.path), c.count), c.index) << c.path;
}

TEST(SidebarRouting, OutlineLinksToggleParentsAndJumpToLeaves)
{
    RoutedSidebar s;
    s.sidebar.setOutline({symbol("Top", 0, {symbol("inner", 20)}), symbol("leaf", 40), symbol("Other", 60, {symbol("deep", 70)})});
    // The first outline opens its top level.
    ASSERT_EQ(s.sidebar.outlineRows.size(), 5u);
    EXPECT_EQ(s.sidebar.outlineRows[1].identifier, "/0-Top/0-inner");

    EXPECT_TRUE(s.sidebar.routeLink("korvex://outline/2"));
    EXPECT_TRUE(s.sidebar.routeLink("korvex://outline/1"));
    EXPECT_EQ(s.delegate.ranges, (QStringList{"41,3 - -", "21,3 - -"}));

    EXPECT_TRUE(s.sidebar.routeLink("korvex://outline/0"));
    EXPECT_EQ(s.sidebar.outlineRows.size(), 4u);
    // A later outline with the same first symbol keeps it collapsed.
    s.sidebar.setOutline({symbol("Top", 5, {symbol("other", 9)})});
    EXPECT_EQ(s.sidebar.outlineRows.size(), 1u);

    for (const char* invalid : {"korvex://outline/1", "korvex://outline/-1", "korvex://outline/x"})
        EXPECT_FALSE(s.sidebar.routeLink(QString::fromLatin1(invalid))) << invalid;
    EXPECT_EQ(s.delegate.ranges.size(), 2);
}

TEST(SidebarRouting, DiagnosticLinksGoToTheirFileAndLine)
{
    RoutedSidebar s;
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/project/notes.md"));
    std::vector<SidebarViewController::WorkspaceDiagnostic> items;
    for (int i = 0; i < 5; ++i)
        items.push_back({file, LSPDiagnostic{{0, 1}, i == 0 ? 1 : 2, QStringLiteral("problem %1").arg(i)}, 10 + i, 3});
    s.sidebar.setDiagnostics(items);
    EXPECT_EQ(s.sidebar.diagnosticRows[2].detail, "notes.md:12:3");

    EXPECT_TRUE(s.sidebar.routeLink("korvex://diagnostic/2"));
    EXPECT_FALSE(s.sidebar.routeLink("korvex://diagnostic/7"));
    EXPECT_EQ(s.delegate.ranges, (QStringList{"0,0 12 notes.md"}));
}

TEST(SidebarRouting, ModeLinksSwitchAndUnknownLinksAreNotTheSidebars)
{
    RoutedSidebar s;
    const struct {
        const char* link;
        bool handled;
        SidebarViewController::ContentMode mode;
    } cases[] = {
        {"korvex://mode/outline", true, SidebarViewController::ContentMode::outline},
        {"korvex://mode/diagnostics", true, SidebarViewController::ContentMode::diagnostics},
        {"korvex://mode/anything", true, SidebarViewController::ContentMode::files},
        {"korvex://elsewhere/1", false, SidebarViewController::ContentMode::files},
        {"not a link at all", false, SidebarViewController::ContentMode::files},
        // A row link is the sidebar's even when its index is not.
        {"korvex://row/99", true, SidebarViewController::ContentMode::files},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s.sidebar.routeLink(QString::fromLatin1(c.link)), c.handled) << c.link;
        EXPECT_EQ(s.sidebar.contentMode, c.mode) << c.link;
    }
    EXPECT_TRUE(s.delegate.files.isEmpty());
}

TEST(SidebarRouting, OtherModesRenderTheirRowsOrTheirMessage)
{
    FakeSidebarHost host;
    SidebarViewController sidebar{host};
    sidebar.showMode(SidebarViewController::ContentMode::outline);
    EXPECT_TRUE(sidebar.textForTesting().contains("沒有可顯示的符號"));
    sidebar.setOutline({symbol("Greeter", 0)});
    EXPECT_TRUE(sidebar.textForTesting().contains("Greeter"));
    sidebar.showMode(SidebarViewController::ContentMode::diagnostics);
    EXPECT_TRUE(sidebar.textForTesting().contains("沒有診斷"));
    sidebar.setDiagnostics({{QUrl::fromLocalFile("/tmp/a.swift"), LSPDiagnostic{{0, 1}, 2, "careful"}, 3, 2},
                            {QUrl::fromLocalFile("/tmp/a.swift"), LSPDiagnostic{{0, 1}, 1, "broken"}, 4, 1}});
    const QString text = sidebar.textForTesting();
    EXPECT_TRUE(text.contains(QStringLiteral("\u25B2 careful\n   a.swift:3:2\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\u25CF broken\n   a.swift:4:1\n"))) << text.toStdString();
}
