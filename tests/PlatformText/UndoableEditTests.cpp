/*
 * Edits a TextStorage through UndoableEdit with no view involved and checks that the undo manager
 * can take each edit back and repeat it. Single replacements can be grouped or coalesced into one
 * step, while replaceMany applies a whole list as one step with one announcement. Refused edits
 * must leave both the text and the history as they were.
 */
#include <Platform/Foundation/UndoManager.h>
#include <Platform/Text/Storage/UndoableEdit.h>

#include <gtest/gtest.h>

#include <memory>

using Platform::TextChange;
using Platform::TextRange;
using Platform::TextStorage;
using Platform::UndoableEdit;
using Platform::UndoManager;

TEST(UndoableEdit, EditsWithoutAViewUndoAndRedoInOneHistory)
{
    auto storage = std::make_shared<TextStorage>(QStringLiteral("alpha beta alpha"));
    UndoManager history;
    // A replace-all: two edits, one step.
    history.beginUndoGrouping();
    // The later match goes first, so the offset of the earlier one would hold even with a
    // replacement of another length.
    ASSERT_TRUE(UndoableEdit::replace(storage, &history, TextRange{11, 5}, QStringLiteral("omega")));
    ASSERT_TRUE(UndoableEdit::replace(storage, &history, TextRange{0, 5}, QStringLiteral("omega")));
    history.endUndoGrouping();
    // Stored as "!\n", two characters for the three passed in. Undo has to remove the length that
    // was stored, or it would also take the space after it.
    ASSERT_TRUE(UndoableEdit::replace(storage, &history, TextRange{5, 0}, QStringLiteral("!\r\n")));
    EXPECT_EQ(storage->text(), QStringLiteral("omega!\n beta omega"));
    EXPECT_EQ(history.undoCount(), 2);

    history.undo();
    EXPECT_EQ(storage->text(), QStringLiteral("omega beta omega"));
    history.undo();
    EXPECT_EQ(storage->text(), QStringLiteral("alpha beta alpha"));
    history.redo();
    EXPECT_EQ(storage->text(), QStringLiteral("omega beta omega"));
    history.redo();
    EXPECT_EQ(storage->text(), QStringLiteral("omega!\n beta omega"));
    EXPECT_FALSE(history.canRedo());
}

TEST(UndoableEdit, CoalescedTypingIsOneStepAndRestoreSeesEveryUndoAndRedo)
{
    auto storage = std::make_shared<TextStorage>(QStringLiteral("ab"));
    UndoManager history;
    std::vector<TextRange> restored;
    // Keeps the range the text occupies after each replayed change; for a removal that range is
    // empty.
    const auto restore = [&restored](const TextChange& change) { restored.push_back(change.insertedRange()); };
    // Each x goes in right after the one before, at 1, 2 and 3, and all three share the key
    // "typing", which makes them one step.
    for (int key = 0; key < 3; ++key)
        UndoableEdit::replace(storage, &history, TextRange{1 + key, 0}, QStringLiteral("x"), QStringLiteral("typing"),
                              restore);
    EXPECT_EQ(storage->text(), QStringLiteral("axxxb"));
    EXPECT_EQ(history.undoCount(), 1);
    history.undo();
    EXPECT_EQ(storage->text(), QStringLiteral("ab"));
    history.redo();
    EXPECT_EQ(storage->text(), QStringLiteral("axxxb"));
    // Three removals on undo, three insertions on redo, the redo ones selecting what came back.
    ASSERT_EQ(restored.size(), 6u);
    // The one step still replays its edits singly, and the last redo puts back the x at offset 3.
    // Six calls in all also mean that restore did not run for the original typing.
    EXPECT_EQ(restored.back(), (TextRange{3, 1}));
}

TEST(UndoableEdit, RefusedRangesRegisterNothingAndAGoneStorageIsLeftAlone)
{
    auto storage = std::make_shared<TextStorage>(QStringLiteral("abc"));
    UndoManager history;
    // The range would end at 7 in a text of length 3. It is refused, not cut to fit.
    EXPECT_FALSE(UndoableEdit::replace(storage, &history, TextRange{2, 5}, QStringLiteral("x")));
    EXPECT_FALSE(history.canUndo());
    ASSERT_TRUE(UndoableEdit::replace(storage, &history, TextRange{0, 1}, QStringLiteral("x")));
    // The history must not keep the storage alive. If it did, the undo below would edit the text
    // and leave something to redo.
    storage.reset();
    history.undo(); // nothing to edit any more; must not crash
    EXPECT_FALSE(history.canRedo());
}

TEST(UndoableEdit, ManyEditsAreOneStepAndOneAnnouncementEachWay)
{
    auto storage = std::make_shared<TextStorage>(QStringLiteral("cat dog cat dog cat"));
    UndoManager history;
    int announcements = 0;
    QObject::connect(storage.get(), &TextStorage::textChanged, [&announcements] { ++announcements; });
    // Carets after each match follow the edits.
    Platform::MovingPosition first(*storage, 3);
    Platform::MovingPosition last(*storage, 19);

    // All ranges refer to the text before any of the edits. The changes in length are +1, -3 and
    // -1, so the third match, at 16, ends up at 14.
    const std::vector<UndoableEdit::Edit> edits{{TextRange{0, 3}, QStringLiteral("lion")},
                                                {TextRange{8, 3}, QString()},
                                                {TextRange{16, 3}, QStringLiteral("ox")}};
    EXPECT_EQ(UndoableEdit::replaceMany(storage, &history, edits), 3);
    EXPECT_EQ(storage->text(), QStringLiteral("lion dog  dog ox"));
    EXPECT_EQ(announcements, 1);
    EXPECT_EQ(history.undoCount(), 1);
    EXPECT_EQ(first.offset(), 4);
    // A position at the end of a replaced range moves to the end of the new text: 3 becomes 4, and
    // 19 becomes 14 + 2 = 16.
    EXPECT_EQ(last.offset(), 16);

    history.undo();
    EXPECT_EQ(storage->text(), QStringLiteral("cat dog cat dog cat"));
    EXPECT_EQ(announcements, 2);
    // Undo replays three edits under one announcement, and the storage must be out of its editing
    // state again afterwards.
    EXPECT_FALSE(storage->isEditing());
    history.redo();
    EXPECT_EQ(storage->text(), QStringLiteral("lion dog  dog ox"));
    EXPECT_EQ(announcements, 3);
    EXPECT_FALSE(storage->isEditing());
    // A second undo checks that the redo registered ranges that fit the text it produced.
    history.undo();
    EXPECT_EQ(storage->text(), QStringLiteral("cat dog cat dog cat"));
    EXPECT_FALSE(storage->isEditing());
}

TEST(UndoableEdit, ManyEditsRefuseOverlappingOrOutsideRangesWhole)
{
    auto storage = std::make_shared<TextStorage>(QStringLiteral("abcdef"));
    UndoManager history;
    // The first pair overlaps at offset 2; in the second, {5, 4} would end at 9 in a text of
    // length 6. The first edit of each pair is valid alone, so the unchanged text shows that the
    // list is refused as a whole.
    const std::vector<std::vector<UndoableEdit::Edit>> refused{
        {{TextRange{0, 3}, QStringLiteral("x")}, {TextRange{2, 2}, QStringLiteral("y")}},
        {{TextRange{0, 1}, QStringLiteral("x")}, {TextRange{5, 4}, QStringLiteral("y")}},
    };
    for (const auto& edits : refused) {
        EXPECT_EQ(UndoableEdit::replaceMany(storage, &history, edits), 0);
        EXPECT_EQ(storage->text(), QStringLiteral("abcdef"));
        EXPECT_FALSE(history.canUndo());
    }
}
