/*
 * Drives the tab strip's model and checks what it tells its delegate. As a rule a test builds a
 * controller that reports to a recorder, acts on it, then compares tab order, selected index and
 * the recorded events, whose order matters. An empty event list is a result too, since several
 * operations must stay silent. The last test leaves the controller out and counts the data
 * source's change callbacks.
 */
#include "TabBarRecorder.h"

#include <gtest/gtest.h>

TEST(TabModel, AddingWithSelectionTellsTheEditorToSelectThenToShowTheNewTab)
{
    TabBarController bar;
    TabBarRecorder recorder;
    bar.delegate = &recorder;
    // A null document makes the controller create an untitled one without a file. The delegate
    // hears of the selection before the addition, so it gets a select for a tab it has not yet
    // been told about.
    bar.addTab(nullptr, true, true);
    ASSERT_EQ(bar.documents().size(), 1);
    EXPECT_EQ(bar.selectedTabIndex, 0);
    EXPECT_FALSE(bar.documents().first()->fileURL);
    EXPECT_EQ(recorder.events, (QStringList{"select Untitled", "add Untitled"}));
}

TEST(TabModel, AddingWithoutSelectionKeepsTheSelectionAndTellsNobody)
{
    RecordedStrip strip({"A", "B"}, 1);
    // The second argument lets the delegate be told, the third selects the new tab. C may be
    // announced but is not selected, so no event comes; D below is selected, but silently.
    strip.bar.addTab(namedDocument("C"), true, false);
    EXPECT_EQ(titles(strip.bar), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(strip.bar.selectedTabIndex, 1);
    EXPECT_TRUE(strip.recorder.events.isEmpty());

    strip.bar.addTab(namedDocument("D"), false, true);
    EXPECT_EQ(strip.bar.selectedTabIndex, 3);
    EXPECT_TRUE(strip.recorder.events.isEmpty());
}

TEST(TabModel, MovingCountsTheTargetAmongThePositionsBeforeTheMove)
{
    // The target is a gap in the old order, so a move to the right loses one place when the tab is
    // taken out: {1, 3} puts B before D, at index 2, and C slides from 2 to 1. Targets from and
    // from + 1 both mean the tab's own place, 4 (the count) means the end, and a source or target
    // out of range changes nothing.
    const struct {
        qsizetype from, to;
        QStringList order;
        qsizetype selected;  // the selection starts on C (index 2)
    } cases[] = {
        {2, 0, {"C", "A", "B", "D"}, 0},
        {1, 2, {"A", "B", "C", "D"}, 2},
        {1, 1, {"A", "B", "C", "D"}, 2},
        {1, 3, {"A", "C", "B", "D"}, 1},
        {0, 4, {"B", "C", "D", "A"}, 1},
        {0, 5, {"A", "B", "C", "D"}, 2},
        {-1, 2, {"A", "B", "C", "D"}, 2},
        {4, 0, {"A", "B", "C", "D"}, 2},
        {2, 4, {"A", "B", "D", "C"}, 3},
    };
    for (const auto& c : cases) {
        RecordedStrip strip({"A", "B", "C", "D"}, 2);
        strip.bar.moveTab(c.from, c.to);
        EXPECT_EQ(titles(strip.bar), c.order) << c.from << " to " << c.to;
        EXPECT_EQ(strip.bar.selectedTabIndex, c.selected) << c.from << " to " << c.to;
        EXPECT_TRUE(strip.recorder.events.isEmpty()) << "a move does not change the shown document";
    }
}

TEST(TabModel, MovingTheSelectedTabLeftAndRightStopsAtTheEnds)
{
    RecordedStrip strip({"A", "B", "C"}, 0);
    strip.bar.moveSelectedTabLeft();
    EXPECT_EQ(titles(strip.bar), (QStringList{"A", "B", "C"}));
    strip.bar.moveSelectedTabRight();
    EXPECT_EQ(titles(strip.bar), (QStringList{"B", "A", "C"}));
    strip.bar.moveSelectedTabRight();
    strip.bar.moveSelectedTabRight();
    EXPECT_EQ(titles(strip.bar), (QStringList{"B", "C", "A"}));
    EXPECT_EQ(strip.bar.selectedTabIndex, 2);
    strip.bar.moveSelectedTabLeft();
    EXPECT_EQ(titles(strip.bar), (QStringList{"B", "A", "C"}));
}

TEST(TabModel, CyclingWrapsAroundAndStartsFromTheFirstTabWithoutASelection)
{
    RecordedStrip strip({"A", "B", "C"}, 0);
    strip.bar.selectPreviousTab();
    EXPECT_EQ(strip.bar.selectedTabIndex, 2);
    strip.bar.selectNextTab();
    EXPECT_EQ(strip.bar.selectedTabIndex, 0);
    EXPECT_EQ(strip.recorder.events, (QStringList{"select C", "select A"}));

    // Without a selection the cycle counts from index 0, so the next tab is 1.
    strip.bar.selectedTabIndex.reset();
    strip.bar.selectNextTab();
    EXPECT_EQ(strip.bar.selectedTabIndex, 1);

    TabBarController empty;
    empty.selectNextTab();
    empty.selectPreviousTab();
    EXPECT_FALSE(empty.selectedTabIndex);
}

TEST(TabModel, SelectingOutOfRangeIsIgnoredAndReselectingStillNotifies)
{
    RecordedStrip strip({"A", "B"}, 1);
    strip.bar.selectTab(-1);
    strip.bar.selectTab(2);
    EXPECT_EQ(strip.bar.selectedTabIndex, 1);
    EXPECT_TRUE(strip.recorder.events.isEmpty());
    strip.bar.selectTab(1);
    EXPECT_EQ(strip.recorder.events, (QStringList{"select B"}));
}

TEST(TabModel, DocumentsAreFoundByIdentityNotByEqualContent)
{
    TabBarController bar;
    auto first = namedDocument("Same");
    auto second = namedDocument("Same");
    bar.addTab(first, false, true);
    bar.addTab(second, false, true);
    bar.selectTab(*first);
    EXPECT_EQ(bar.selectedTabIndex, 0);
    bar.selectTab(*second);
    EXPECT_EQ(bar.selectedTabIndex, 1);
    // A document the bar does not hold leaves the selection as it was instead of clearing it.
    Document stranger;
    bar.selectTab(stranger);
    EXPECT_EQ(bar.selectedTabIndex, 1);
}

TEST(TabModel, SyncingCopiesNameAndMarksOfThatDocumentOnly)
{
    RecordedStrip strip({"A", "B"}, 0);
    const std::shared_ptr<Document> b = strip.bar.documents()[1];
    b->isModified = true;
    b->fileURL = QUrl::fromLocalFile(QStringLiteral("/tmp/renamed.txt"));
    b->isPinned = true;
    EXPECT_EQ(strip.bar.dataSource.items[1].title, "B") << "an item is a snapshot until synced";
    // Syncing finds the item by its document; the file's name now replaces the untitled name in
    // the title.
    strip.bar.syncTab(*b);
    const TabItem& item = strip.bar.dataSource.items[1];
    EXPECT_EQ(item.title, "renamed.txt");
    EXPECT_TRUE(item.isDirty);
    EXPECT_TRUE(item.isPinned);
    EXPECT_EQ(strip.bar.dataSource.items[0].title, "A");

    b->isModified = false;
    strip.bar.syncTab(*b);
    EXPECT_FALSE(strip.bar.dataSource.items[1].isDirty);
}

TEST(TabModel, ClearingEmptiesTheStripAndTheSelection)
{
    RecordedStrip strip({"A", "B"}, 1);
    strip.bar.clearTabs();
    EXPECT_TRUE(strip.bar.documents().isEmpty());
    EXPECT_FALSE(strip.bar.selectedTab());
    EXPECT_FALSE(strip.bar.selectedDocument());
    EXPECT_TRUE(strip.recorder.events.isEmpty());
}

TEST(TabModel, SelectingByFileFindsTheStandardizedPath)
{
    RecordedStrip strip({"A", "B"}, 0);
    strip.bar.documents()[1]->fileURL = QUrl::fromLocalFile(QStringLiteral("/tmp/dir/b.txt"));
    // Paths are normalised before they are compared: /tmp/dir/../dir/b.txt becomes /tmp/dir/b.txt.
    EXPECT_TRUE(strip.bar.selectTab(QUrl::fromLocalFile(QStringLiteral("/tmp/dir/../dir/b.txt"))));
    EXPECT_EQ(strip.bar.selectedTabIndex, 1);
    EXPECT_FALSE(strip.bar.selectTab(QUrl::fromLocalFile(QStringLiteral("/tmp/other.txt"))));
}

TEST(TabModel, TheDataSourceReportsOnlyChangesThatHappened)
{
    TabCollectionViewDataSource source;
    int reports = 0;
    source.onChange = [&] { ++reports; };
    source.addItem(TabItem::forDocument(namedDocument("A")));
    source.addItem(TabItem::forDocument(namedDocument("B")));
    EXPECT_EQ(reports, 2);
    // None of these five calls may report. With two items, 2 is already past the last index to
    // remove, and 3 is past the largest move target, which is the count.
    source.removeItem(2);
    source.removeItem(-1);
    source.updateItem(5, source.items[0]);
    source.moveItem(0, 0);
    source.moveItem(0, 3);
    EXPECT_EQ(reports, 2);
    // Moving to the count puts A last and reports once. Ids travel with their items, so indexOf
    // finds A in its new place.
    source.moveItem(0, 2);
    EXPECT_EQ(reports, 3);
    EXPECT_EQ(source.items[1].title, "A");
    EXPECT_EQ(source.indexOf(source.items[1].id), 1);
    EXPECT_EQ(source.indexOf(QUuid::createUuid()), -1);
}
