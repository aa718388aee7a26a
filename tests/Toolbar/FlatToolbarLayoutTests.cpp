#include <Korvex/Toolbar/FlatToolbarCatalog.h>
#include <Korvex/Toolbar/FlatToolbarLayout.h>

#include <gtest/gtest.h>

namespace {

using ID = FlatToolbarItemID;

FlatToolbarLayout::Result layout(int width, const QSet<QString>& hidden = {}, bool small = false)
{
    return FlatToolbarLayout::compute(FlatToolbarCatalog::defaultItems(), hidden, width, 30, small);
}

// Every item before the first hidden one is shown and every one after it hidden
// (pin aside, which sits on the right).
void expectOverflowIsASuffix(const FlatToolbarLayout::Result& result)
{
    bool overflowed = false;
    for (const ID id : FlatToolbarCatalog::defaultItemIDs()) {
        if (id == ID::pin)
            continue;
        overflowed = overflowed || result.hidden.contains(id);
        EXPECT_EQ(result.hidden.contains(id), overflowed) << FlatToolbarItemIDs::rawValue(id).toStdString();
    }
}

TEST(FlatToolbarLayoutTest, WideBarShowsTheWholeDefaultRow)
{
    const FlatToolbarLayout::Result result = layout(900);
    EXPECT_TRUE(result.hidden.isEmpty());
    EXPECT_EQ(result.moreFrame, QRect(864, 1, 28, 28));
    EXPECT_EQ(result.frames.value(ID::pin), QRect(827, 1, 28, 28));
    EXPECT_EQ(result.frames.value(ID::newTab), QRect(8, 1, 28, 28));
    // print, redo and goToLine close groups: 9 points after them, 1 elsewhere.
    EXPECT_EQ(result.frames.value(ID::cut).x(), 8 + 6 * 29 + 37);
    EXPECT_EQ(result.frames.value(ID::invisibles).x(), 8 + 16 * 29 + 3 * 37);
    EXPECT_EQ(result.separatorXs, (QList<qreal>{214.5, 367.5, 491.5}));
}

TEST(FlatToolbarLayoutTest, NarrowBarHidesFromTheFirstButtonThatDoesNotFit)
{
    const FlatToolbarLayout::Result result = layout(420);
    EXPECT_EQ(result.moreFrame.x(), 384);
    EXPECT_EQ(result.frames.value(ID::pin).x(), 347);
    EXPECT_EQ(result.frames.value(ID::undo), QRect(306, 1, 28, 28));
    EXPECT_TRUE(result.hidden.contains(ID::redo));
    EXPECT_TRUE(result.hidden.contains(ID::invisibles));
    expectOverflowIsASuffix(result);
    EXPECT_EQ(result.separatorXs, QList<qreal>{214.5});

    // redo's right edge lands exactly on the limit at 445 points, one point less hides it.
    EXPECT_TRUE(layout(445).frames.contains(ID::redo));
    EXPECT_FALSE(layout(445).frames.contains(ID::find));
    EXPECT_TRUE(layout(444).hidden.contains(ID::redo));
    // The last placed button closes a group but draws no separator.
    EXPECT_EQ(layout(445).separatorXs, QList<qreal>{214.5});
}

TEST(FlatToolbarLayoutTest, HiddenItemsTakeNoRoom)
{
    const FlatToolbarLayout::Result result = layout(900, {QStringLiteral("save"), QStringLiteral("print")});
    EXPECT_TRUE(result.hidden.contains(ID::save));
    EXPECT_EQ(result.frames.value(ID::saveAll).x(), 8 + 3 * 29);
    // print was the group's end: reload (not a group end) now sits just before cut.
    EXPECT_EQ(result.frames.value(ID::cut).x(), result.frames.value(ID::reload).x() + 29);
    EXPECT_EQ(result.separatorXs.size(), 2);

    // With pin hidden the flow runs up to the more button.
    const FlatToolbarLayout::Result noPin = layout(420, {QStringLiteral("pin")});
    EXPECT_TRUE(noPin.hidden.contains(ID::pin));
    EXPECT_TRUE(noPin.frames.contains(ID::redo));
    expectOverflowIsASuffix(noPin);
}

TEST(FlatToolbarLayoutTest, SmallAndDegenerateSizes)
{
    const FlatToolbarLayout::Result small = layout(900, {}, true);
    EXPECT_EQ(small.moreFrame, QRect(868, 3, 24, 24));
    EXPECT_EQ(small.frames.value(ID::open), QRect(33, 3, 24, 24));

    const FlatToolbarLayout::Result empty = FlatToolbarLayout::compute({}, {}, 10, 30, false);
    EXPECT_EQ(empty.moreFrame, QRect(8, 1, 28, 28));
    EXPECT_TRUE(empty.frames.isEmpty());
    const FlatToolbarLayout::Result tiny = layout(30);
    EXPECT_EQ(tiny.moreFrame.x(), 8);
    // The pin keeps its place beside more; nothing of the flow fits.
    EXPECT_EQ(tiny.frames.keys(), QList<ID>{ID::pin});
}

} // namespace
