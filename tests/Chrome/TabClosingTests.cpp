#include "TabBarRecorder.h"

#include <gtest/gtest.h>

namespace {

void closeNamed(TabBarController& bar, const QString& title)
{
    for (const TabItem& item : bar.dataSource.items) {
        if (item.title == title) {
            bar.closeTab(item);
            return;
        }
    }
    ADD_FAILURE() << "no tab " << title.toStdString();
}

} // namespace

TEST(TabClosing, TheSelectionMovesToANeighbourAndTheEditorHearsOnlyWhenTheShownTabGoes)
{
    const struct {
        qsizetype selected;
        const char* closing;
        QStringList events;
        qsizetype selectedAfter;
    } cases[] = {
        {2, "C", {"ask C", "select B", "closed C"}, 1},
        {1, "B", {"ask B", "select C", "closed B"}, 1},
        {2, "A", {"ask A", "closed A"}, 1},
        {0, "C", {"ask C", "closed C"}, 0},
    };
    for (const auto& c : cases) {
        RecordedStrip strip({"A", "B", "C"}, c.selected);
        closeNamed(strip.bar, c.closing);
        EXPECT_EQ(strip.bar.documents().size(), 2) << c.closing;
        EXPECT_EQ(strip.recorder.events, c.events) << c.closing;
        EXPECT_EQ(strip.bar.selectedTabIndex, c.selectedAfter) << c.closing;
    }
}

TEST(TabClosing, ClosingTheLastTabShowsANewBlankTabBeforeReportingTheClose)
{
    RecordedStrip strip({"Only"}, 0);
    closeNamed(strip.bar, "Only");
    ASSERT_EQ(strip.bar.documents().size(), 1);
    EXPECT_EQ(strip.bar.selectedTabIndex, 0);
    EXPECT_FALSE(strip.bar.documents().first()->untitledName);
    EXPECT_EQ(strip.recorder.events, (QStringList{"ask Only", "select Untitled", "add Untitled", "closed Only"}));
}

TEST(TabClosing, TheOnlyPinnedTabRefusesSilentlyAmongAnyNumberOfTabs)
{
    RecordedStrip strip({"A", "B*", "C"}, 1);
    closeNamed(strip.bar, "B");
    EXPECT_EQ(titles(strip.bar), (QStringList{"A", "B", "C"}));
    EXPECT_TRUE(strip.recorder.events.isEmpty()) << "not even asked";

    strip.bar.pinTab(strip.bar.dataSource.items[0]);
    strip.recorder.events.clear();
    closeNamed(strip.bar, "B");
    EXPECT_EQ(titles(strip.bar), (QStringList{"A", "C"}));
    EXPECT_EQ(strip.recorder.events, (QStringList{"ask B", "select C", "closed B"}));

    strip.recorder.events.clear();
    closeNamed(strip.bar, "A");
    EXPECT_EQ(titles(strip.bar), (QStringList{"A", "C"}));
    EXPECT_TRUE(strip.recorder.events.isEmpty());
}

TEST(TabClosing, ACancelledCloseKeepsTheTabAndTheSelection)
{
    RecordedStrip strip({"A", "B"}, 1);
    strip.recorder.allowClose = false;
    closeNamed(strip.bar, "B");
    EXPECT_EQ(titles(strip.bar), (QStringList{"A", "B"}));
    EXPECT_EQ(strip.bar.selectedTabIndex, 1);
    EXPECT_EQ(strip.recorder.events, (QStringList{"ask B"}));
}

TEST(TabClosing, ClosingByDocumentAnswersWhetherTheTabIsGone)
{
    RecordedStrip strip({"A", "B*", "C"}, 0);
    const QList<std::shared_ptr<Document>> documents = strip.bar.documents();
    EXPECT_FALSE(strip.bar.closeTab(*documents[1])) << "pinned alone";
    EXPECT_TRUE(strip.bar.closeTab(*documents[2]));
    Document stranger;
    EXPECT_FALSE(strip.bar.closeTab(stranger));
    strip.recorder.allowClose = false;
    EXPECT_FALSE(strip.bar.closeTab(*documents[0]));
}

TEST(TabClosing, PinningWritesTheTabAndItsDocumentAndTogglesBack)
{
    RecordedStrip strip({"A", "B"}, 0);
    const std::shared_ptr<Document> a = strip.bar.documents()[0];
    strip.bar.pinTab(strip.bar.dataSource.items[0]);
    EXPECT_TRUE(strip.bar.dataSource.items[0].isPinned);
    EXPECT_TRUE(a->isPinned);
    strip.bar.pinTab(strip.bar.dataSource.items[0]);
    EXPECT_FALSE(strip.bar.dataSource.items[0].isPinned);
    EXPECT_FALSE(a->isPinned);
    EXPECT_EQ(titles(strip.bar), (QStringList{"A", "B"})) << "pinning does not reorder";
    EXPECT_EQ(strip.recorder.events, (QStringList{"pin A", "pin A"}));
}

TEST(TabClosing, OnlyASelectedLoneBlankTabMakesWayForAReopenedOne)
{
    const struct {
        const char* what;
        std::function<void(TabBarController&)> arrange;
        qsizetype remaining;
    } cases[] = {
        {"lone blank", [](TabBarController&) {}, 0},
        {"lone blank, pinned", [](TabBarController& bar) { bar.documents()[0]->isPinned = true; }, 0},
        {"with text", [](TabBarController& bar) { bar.documents()[0]->setContent(QStringLiteral("x")); }, 1},
        {"modified", [](TabBarController& bar) { bar.documents()[0]->isModified = true; }, 1},
        {"with a file",
         [](TabBarController& bar) { bar.documents()[0]->fileURL = QUrl::fromLocalFile(QStringLiteral("/tmp/a")); }, 1},
        {"not selected", [](TabBarController& bar) { bar.selectedTabIndex.reset(); }, 1},
        {"among others", [](TabBarController& bar) { bar.addTab(std::make_shared<Document>(), false, false); }, 2},
    };
    for (const auto& c : cases) {
        TabBarController bar;
        TabBarRecorder recorder;
        bar.addTab(std::make_shared<Document>(), false, true);
        bar.delegate = &recorder;
        c.arrange(bar);
        bar.removeEmptyTabForReopening();
        EXPECT_EQ(bar.documents().size(), c.remaining) << c.what;
        EXPECT_TRUE(recorder.events.isEmpty()) << c.what;
        if (c.remaining == 0)
            EXPECT_FALSE(bar.selectedTabIndex) << c.what;
    }
}
