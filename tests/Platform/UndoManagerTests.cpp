/*
 * Tests UndoManager through a tiny text model whose changes each register their own inverse. Undo
 * runs those inverses, which register the opposite change in turn, and that is what fills the redo
 * stack; redo works the same way in the other direction. The tests compare the text with the step
 * counts across grouping, coalescing of typing, level limits, switched-off registration, action
 * names and state identifiers. Registered closures point at the model, so it must stay at its
 * address while the manager still holds them.
 */
#include <Platform/Foundation/UndoManager.h>

#include <gtest/gtest.h>

#include <QString>

#include <optional>

using Platform::UndoManager;

namespace {

// A small model in the usual style: every change registers its own inverse,
// so undo fills the redo stack and redo fills the undo stack.
struct Text {
    UndoManager& undo;
    QString value;

    // With a kind, neighbouring changes of that same kind can join into one undo step; an empty
    // kind gives each change a step of its own unless a group is open.
    void append(QChar c, const QString& kind = {})
    {
        value.append(c);
        undo.registerCoalescingUndo(kind, [this] { removeLast(); });
    }
    void removeLast()
    {
        // back() needs a non-empty value. That holds as long as removeLast() runs just as the
        // inverse of an earlier append() and the value is not changed behind the manager's back.
        const QChar c = value.back();
        value.chop(1);
        // The kind is not passed on, so a redone character is registered as a plain change.
        undo.registerUndo([this, c] { append(c); });
    }
    // Appends character by character: "ab" makes two steps with an empty kind, but one with the
    // default kind.
    void type(const QString& text, const QString& kind = QStringLiteral("typing"))
    {
        for (QChar c : text)
            append(c, kind);
    }
};

class UndoManagerTest : public ::testing::Test {
protected:
    // Declared before text, which holds a reference to it and is therefore built after it.
    UndoManager undo;
    Text text{undo, {}};
};

TEST_F(UndoManagerTest, UndoAndRedoWalkTheHistoryBothWays)
{
    text.type("ab", {});
    text.type("c", {});
    EXPECT_EQ(undo.undoCount(), 3);
    undo.undo();
    EXPECT_EQ(text.value, "ab");
    undo.undo();
    EXPECT_EQ(text.value, "a");
    EXPECT_EQ(undo.redoCount(), 2);
    undo.redo();
    EXPECT_EQ(text.value, "ab");
    undo.redo();
    EXPECT_EQ(text.value, "abc");
    EXPECT_FALSE(undo.canRedo());
    undo.undo();
    undo.undo();
    undo.undo();
    EXPECT_EQ(text.value, "");
    EXPECT_FALSE(undo.canUndo());
    undo.undo();  // empty: nothing happens
    undo.redo();
    // The undo did nothing on an empty stack, while the redo brought back the first of the three
    // characters.
    EXPECT_EQ(text.value, "a");

    // A fresh change drops what could have been redone.
    text.type("x", {});
    EXPECT_FALSE(undo.canRedo());
    EXPECT_EQ(text.value, "ax");
}

TEST_F(UndoManagerTest, NestedGroupsCloseOnlyAtTheOutermostEnd)
{
    undo.beginUndoGrouping();
    text.type("a", {});
    undo.beginUndoGrouping();
    text.type("b", {});
    undo.endUndoGrouping();
    EXPECT_EQ(undo.groupingLevel(), 1);
    // A step is counted once its outermost group closes; until then "a" and "b" are only
    // collected.
    EXPECT_EQ(undo.undoCount(), 0);
    text.type("c", {});
    undo.endUndoGrouping();
    EXPECT_EQ(undo.undoCount(), 1);

    undo.undo();
    EXPECT_EQ(text.value, "");
    EXPECT_EQ(undo.redoCount(), 1);
    undo.redo();
    // Undo ran the inverses backwards, registering c, b, a for redo; redo runs backwards as well
    // and so restores "abc" in the right order.
    EXPECT_EQ(text.value, "abc");
    EXPECT_EQ(undo.undoCount(), 1);

    // Empty groups and unbalanced ends leave no trace.
    undo.beginUndoGrouping();
    undo.endUndoGrouping();
    undo.endUndoGrouping();
    EXPECT_EQ(undo.undoCount(), 1);
    EXPECT_EQ(undo.groupingLevel(), 0);
}

TEST_F(UndoManagerTest, UndoWithAnOpenGroupClosesItFirst)
{
    text.type("a", {});
    undo.beginUndoGrouping();
    undo.beginUndoGrouping();
    text.type("bc", {});
    EXPECT_TRUE(undo.canUndo());
    // Closes both open levels and takes back "bc" as one step, leaving "a" for the next undo.
    undo.undo();
    EXPECT_EQ(undo.groupingLevel(), 0);
    EXPECT_EQ(text.value, "a");
    undo.undo();
    EXPECT_EQ(text.value, "");
}

TEST_F(UndoManagerTest, CoalescingJoinsTypingUntilSomethingBreaksIt)
{
    // between runs after "abc" and before "de" are typed. A plain or differently named "-" is a
    // step of its own and also splits the typing: "abc", "-", "de" make 3. An empty explicit group
    // adds no step but still ends the joining, which gives 2.
    struct Case {
        const char* name;
        std::function<void(UndoManager&, Text&)> between;
        int expectedGroups;
    } cases[] = {
        {"nothing", [](UndoManager&, Text&) {}, 1},
        {"breakCoalescing", [](UndoManager& u, Text&) { u.breakCoalescing(); }, 2},
        {"other kind", [](UndoManager&, Text& t) { t.type("-", "paste"); }, 3},
        {"plain registration", [](UndoManager&, Text& t) { t.type("-", {}); }, 3},
        {"explicit group",
         [](UndoManager& u, Text&) {
             u.beginUndoGrouping();
             u.endUndoGrouping();
         },
         2},
        {"undo and redo",
         [](UndoManager& u, Text&) {
             u.undo();
             u.redo();
         },
         2},
    };
    for (const Case& c : cases) {
        // Each case gets its own manager and text, so no step or open coalescing carries over from
        // the one before.
        UndoManager manager;
        Text t{manager, {}};
        t.type("abc");
        c.between(manager, t);
        t.type("de");
        EXPECT_EQ(manager.undoCount(), c.expectedGroups) << c.name;
        while (manager.canUndo())
            manager.undo();
        EXPECT_EQ(t.value, "") << c.name;
        while (manager.canRedo())
            manager.redo();
        // Only both ends are compared, since some cases leave a "-" in the middle.
        EXPECT_EQ(t.value.right(2), "de") << c.name;
        EXPECT_EQ(t.value.left(3), "abc") << c.name;
    }
}

TEST_F(UndoManagerTest, LevelsDropTheOldestGroupsAtAnyTime)
{
    undo.setLevelsOfUndo(3);
    text.type("abcde", {});
    EXPECT_EQ(undo.undoCount(), 3);
    while (undo.canUndo())
        undo.undo();
    // Five changes with three levels keep the steps for c, d and e, so undo stops at "ab".
    EXPECT_EQ(text.value, "ab");
    EXPECT_EQ(undo.redoCount(), 3);

    undo.setLevelsOfUndo(1);
    // The limit trims the redo stack too. The step for c, which was undone last, is the one kept,
    // so that redo continues from "ab".
    EXPECT_EQ(undo.redoCount(), 1);
    undo.redo();
    EXPECT_EQ(text.value, "abc");
    EXPECT_FALSE(undo.canRedo());

    // Zero means no limit: the redone c and ten new characters make 11 steps. A negative limit is
    // stored as zero.
    undo.setLevelsOfUndo(0);
    text.type("0123456789", {});
    EXPECT_EQ(undo.undoCount(), 11);
    undo.setLevelsOfUndo(-5);
    EXPECT_EQ(undo.levelsOfUndo(), 0);
}

TEST_F(UndoManagerTest, RegistrationCanBeSwitchedOffInNestedStretches)
{
    // Switching off is counted, so it takes as many enable calls to switch registration on again.
    undo.disableUndoRegistration();
    undo.disableUndoRegistration();
    text.type("a", {});
    undo.enableUndoRegistration();
    EXPECT_FALSE(undo.isUndoRegistrationEnabled());
    text.type("b", {});
    undo.enableUndoRegistration();
    EXPECT_TRUE(undo.isUndoRegistrationEnabled());
    undo.enableUndoRegistration();  // unbalanced: ignored
    EXPECT_TRUE(undo.isUndoRegistrationEnabled());
    EXPECT_FALSE(undo.canUndo());
    text.type("c", {});
    EXPECT_EQ(undo.undoCount(), 1);

    // Undo performed with registration off cannot be redone.
    undo.disableUndoRegistration();
    // The inverse runs, but what it registers for redo is dropped. "a" and "b" were typed without
    // registration and so stay in the text.
    undo.undo();
    EXPECT_EQ(text.value, "ab");
    EXPECT_FALSE(undo.canRedo());

    // Changing the value directly is all right here because both stacks are empty, with no closure
    // left that relies on the old text.
    text.value.clear();
    undo.enableUndoRegistration();
    text.type("xy", {});
    undo.undo();
    undo.disableUndoRegistration();
    // Both stacks hold a step at this point, x to undo and y to redo. Clearing them also cancels
    // the outstanding disable call.
    undo.removeAllActions();
    EXPECT_FALSE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());
    EXPECT_TRUE(undo.isUndoRegistrationEnabled());
}

TEST_F(UndoManagerTest, ActionNamesFollowTheirGroupToTheRedoStack)
{
    int changes = 0;
    undo.onChange = [&] { ++changes; };
    undo.beginUndoGrouping();
    text.type("ab", {});
    // Names the group that is still open; the later call, with no group open, names the step just
    // registered.
    undo.setActionName("Typing");
    undo.endUndoGrouping();
    text.type("c", {});
    undo.setActionName("Paste");
    EXPECT_EQ(undo.undoActionName(), "Paste");
    undo.undo();
    EXPECT_EQ(undo.redoActionName(), "Paste");
    EXPECT_EQ(undo.undoActionName(), "Typing");
    undo.undo();
    EXPECT_EQ(undo.redoActionName(), "Typing");
    EXPECT_EQ(undo.undoActionName(), "");
    undo.redo();
    EXPECT_EQ(undo.undoActionName(), "Typing");
    // A lower bound, so the test does not fix how many notices a single operation sends.
    EXPECT_GT(changes, 4);
}

TEST_F(UndoManagerTest, ActionsCallingUndoDoNotRecurse)
{
    int runs = 0;
    undo.registerUndo([&] {
        ++runs;
        undo.undo();
    });
    undo.registerUndo([&] { ++runs; });
    // The action registered last runs first, so the one that calls undo() itself is reached by the
    // second call.
    undo.undo();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(undo.isUndoing());
    undo.undo();
    EXPECT_EQ(runs, 2);
}

} // namespace

TEST_F(UndoManagerTest, StatesNameWhereTheHistoryStandsSoThatUndoCanFindTheSavedText)
{
    const quint64 empty = undo.stateIdentifier();
    text.type("ab");
    const quint64 saved = undo.stateIdentifier();
    EXPECT_NE(saved, empty);
    // Typing that joins the step leads to a new state.
    text.type("c");
    const quint64 typed = undo.stateIdentifier();
    EXPECT_NE(typed, saved);
    // Keeps "d" out of the step for "abc", so that one undo leads back to typed and not to the
    // start.
    undo.breakCoalescing();
    text.type("d");
    const quint64 more = undo.stateIdentifier();

    // While undo performs, the state is already the one it leads to.
    std::optional<quint64> seenDuringUndo;
    undo.onChange = [&] {
        if (undo.isUndoing())
            seenDuringUndo = undo.stateIdentifier();
    };
    undo.undo();
    // Comparing with the optional also fails if onChange was not called at all while undoing.
    EXPECT_EQ(seenDuringUndo, typed);
    undo.onChange = nullptr;
    EXPECT_EQ(undo.stateIdentifier(), typed);
    undo.redo();
    EXPECT_EQ(undo.stateIdentifier(), more);
    undo.undo();
    undo.undo();
    // "abc" is a single step, so undo passes from typed straight to empty and does not stop at
    // saved, which lay in the middle of it.
    EXPECT_EQ(undo.stateIdentifier(), empty);
    EXPECT_EQ(text.value, QString());
    undo.redo();
    // Redo returns to the identifier the state had before, so a saved state can be recognised
    // again.
    EXPECT_EQ(undo.stateIdentifier(), typed);

    // A new edit after undo is a state never seen before; clearing keeps it.
    undo.undo();
    text.type("x");
    const quint64 branched = undo.stateIdentifier();
    for (const quint64 earlier : {empty, saved, typed, more})
        EXPECT_NE(branched, earlier);
    undo.removeAllActions();
    // The history is gone but the text is the same, and the identifier follows the text.
    EXPECT_EQ(undo.stateIdentifier(), branched);

    // Undo that can no longer reach the start does not pretend to.
    undo.setLevelsOfUndo(1);
    undo.breakCoalescing();
    text.type("y");
    undo.breakCoalescing();
    text.type("z");
    undo.undo();
    EXPECT_EQ(text.value, QStringLiteral("xy"));
    // With one level, the step for y is dropped when z comes. Undo then ends at "xy", which must
    // not carry the identifier that belonged to "x".
    EXPECT_NE(undo.stateIdentifier(), branched);
}
