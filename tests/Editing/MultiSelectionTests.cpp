#include <Korvex/Editing/MultiSelection.h>

#include <gtest/gtest.h>

using Platform::TextRange;

TEST(MultiSelectionRules, EditRangesRunHighestFirstAndClashesKeepThePrimary)
{
    struct Case {
        const char* name;
        MultiSelection selection;
        std::vector<TextRange> expected;
    };
    const Case cases[] = {
        {"carets only", {{5, 0}, {1, 9}, {}}, {{9, 0}, {5, 0}, {1, 0}}},
        {"caret inside the primary selection goes", {{2, 4}, {3}, {}}, {{2, 4}}},
        {"caret at the primary's end stays", {{2, 4}, {6}, {}}, {{6, 0}, {2, 4}}},
        {"overlapping extra selections: the higher wins", {{0, 0}, {}, {{4, 4}, {6, 4}}}, {{6, 4}, {0, 0}}},
        {"a caret equal to an extra selection's start is kept", {{0, 0}, {4}, {{4, 2}}}, {{4, 2}, {4, 0}, {0, 0}}},
        {"extra selection equal to the primary goes", {{3, 2}, {}, {{3, 2}}}, {{3, 2}}},
        {"caret on the primary caret goes", {{3, 0}, {3}, {}}, {{3, 0}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.selection.editRanges(), c.expected) << c.name;
}

TEST(MultiSelectionRules, MergedCursorsAreSortedAndUnique)
{
    EXPECT_EQ(MultiSelection::mergedCursors({9, 2, 9, 4, 2}), (std::vector<qsizetype>{2, 4, 9}));
}
