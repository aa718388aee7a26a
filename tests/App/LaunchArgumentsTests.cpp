#include <Korvex/App/LaunchArguments.h>

#include <gtest/gtest.h>

namespace {

struct ItemsCase {
    QStringList arguments;
    QStringList items;
};

class OpenItemsTest : public testing::TestWithParam<ItemsCase> {};

TEST_P(OpenItemsTest, SwitchesAndTheirValuesAreNotItems)
{
    EXPECT_EQ(LaunchArguments::openItems(GetParam().arguments), GetParam().items);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, OpenItemsTest,
    testing::Values(
        ItemsCase{{"korvex"}, {}},
        ItemsCase{{}, {}},
        ItemsCase{{"korvex", "a.txt", "--bogus", "korvex://open?path=/x&line=3", "folder"},
                  {"a.txt", "korvex://open?path=/x&line=3", "folder"}},
        ItemsCase{{"korvex", "--compare", "left.c", "right.c", "x.txt"}, {"x.txt"}},
        // With one path after it the switch is ignored; the path is still a file to open.
        ItemsCase{{"korvex", "--compare", "left.c"}, {"left.c"}},
        ItemsCase{{"korvex", "--new-window", "", "b.txt"}, {"b.txt"}}));

TEST(LaunchArgumentsTest, ItemsBecomeFileUrlsOrStayLinks)
{
    EXPECT_EQ(LaunchArguments::urlForItem("notes/a.txt", "/home/u"), QUrl::fromLocalFile("/home/u/notes/a.txt"));
    EXPECT_EQ(LaunchArguments::urlForItem("/etc/hosts", "/home/u"), QUrl::fromLocalFile("/etc/hosts"));
    EXPECT_EQ(LaunchArguments::urlForItem("file:///tmp/x.txt", "/home/u"), QUrl::fromLocalFile("/tmp/x.txt"));
    EXPECT_EQ(LaunchArguments::urlForItem("https://example.org/a", "/home/u"), QUrl("https://example.org/a"));
    // Without "//" it is a file name that happens to hold a colon.
    EXPECT_EQ(LaunchArguments::urlForItem("notes:old.txt", "/w"), QUrl::fromLocalFile("/w/notes:old.txt"));
    // A file name with a "#" is a path, not a URL with a fragment.
    EXPECT_EQ(LaunchArguments::urlForItem("a#b.txt", "/w").toLocalFile(), QString("/w/a#b.txt"));

    const QUrl link = LaunchArguments::urlForItem("korvex://open?path=/x.txt&line=3", "/home/u");
    EXPECT_TRUE(LaunchArguments::isAppLink(link));
    EXPECT_EQ(link.host(), QString("open"));
    EXPECT_FALSE(LaunchArguments::isAppLink(QUrl::fromLocalFile("/home/u/korvex")));
}

} // namespace
