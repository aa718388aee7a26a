/*
 * Checks a registry that stores handlers under a selector together with a receiver kind, and picks
 * one from the receivers a CommandContext says are present. The tests register lambdas that write
 * to local variables, build contexts through Receivers, and compare what route(), perform() and
 * state() report with what the lambdas recorded. Lookup, replacement and removal come first, then
 * the order of receivers, then validation callbacks, and last a handler that adds registrations
 * while it is running.
 */
#include <Korvex/Commands/CommandRegistry.h>

#include <gtest/gtest.h>

#include <optional>

#include <initializer_list>

namespace {

// Receivers stand in by address only: the registry never dereferences them.
struct Receivers {
    // The values are not read. Five separate members give five distinct non-null addresses, one
    // for each kind of receiver.
    int delegate = 0, focus = 0, window = 0, compare = 0, editor = 0;

    // Sets one pointer for each listed receiver and leaves the rest as CommandContext initialises
    // them. The result points into this object, so the Receivers must outlive each context made
    // from it.
    CommandContext context(const char* selector, std::initializer_list<CommandReceiver> present) const
    {
        CommandContext context;
        context.selector = QString::fromLatin1(selector);
        // The order of the list has no effect, since each receiver fills its own field. That lets
        // a case list the editor before the focused widget and still expect the focused widget to
        // win.
        for (CommandReceiver receiver : present) {
            switch (receiver) {
            case CommandReceiver::compareWindow:
                // The method is const, so the member is a const int here; the const_cast is needed
                // before the address can pass as a non-const receiver pointer.
                context.compare = reinterpret_cast<CompareViewController*>(const_cast<int*>(&compare));
                break;
            case CommandReceiver::delegate:
                context.delegate = reinterpret_cast<AppDelegate*>(const_cast<int*>(&delegate));
                break;
            case CommandReceiver::focusedWidget:
                context.focusWidget = reinterpret_cast<QWidget*>(const_cast<int*>(&focus));
                break;
            case CommandReceiver::keyWindow:
                context.keyWindow = reinterpret_cast<QWidget*>(const_cast<int*>(&window));
                break;
            case CommandReceiver::editor:
                context.editor = reinterpret_cast<EditorViewController*>(const_cast<int*>(&editor));
                break;
            }
        }
        return context;
    }
};

// Used both to register a handler for each receiver and as the set of present ones. At namespace
// scope the array behind the list has static lifetime, so copies of the list stay valid.
constexpr std::initializer_list<CommandReceiver> everyone = {
    CommandReceiver::compareWindow, CommandReceiver::delegate, CommandReceiver::focusedWidget,
    CommandReceiver::keyWindow, CommandReceiver::editor};

TEST(CommandRegistry, RegistersLooksUpReplacesAndRemoves)
{
    CommandRegistry registry;
    // Holds the number of the handler that ran last, so a check can tell the replaced handler (1)
    // from its replacement (4) and from the compare window's (2).
    int ran = 0;
    registry.add(QStringLiteral("saveDocument:"), CommandReceiver::editor, [&](const CommandContext&) { ran = 1; });
    registry.add(QStringLiteral("saveDocument:"), CommandReceiver::compareWindow, [&](const CommandContext&) { ran = 2; });
    registry.add(QStringLiteral("toggleWindowPin"), CommandReceiver::editor, [&](const CommandContext&) { ran = 3; });

    EXPECT_TRUE(registry.contains(QStringLiteral("saveDocument:")));
    EXPECT_FALSE(registry.contains(QStringLiteral("menuShowFind:")));
    // Two receivers share "saveDocument:", yet it is listed once. The expected order is both that
    // of registration and the alphabetical one.
    EXPECT_EQ(registry.selectors(), (QStringList{QStringLiteral("saveDocument:"), QStringLiteral("toggleWindowPin")}));
    ASSERT_NE(registry.find(QStringLiteral("saveDocument:"), CommandReceiver::editor), nullptr);
    EXPECT_EQ(registry.find(QStringLiteral("saveDocument:"), CommandReceiver::delegate), nullptr);

    // Registering a selector for a receiver again replaces the handler, not adds one.
    registry.add(QStringLiteral("saveDocument:"), CommandReceiver::editor, [&](const CommandContext&) { ran = 4; });
    Receivers receivers;
    EXPECT_TRUE(registry.perform(receivers.context("saveDocument:", {CommandReceiver::editor})));
    EXPECT_EQ(ran, 4);

    registry.remove(QStringLiteral("saveDocument:"), CommandReceiver::editor);
    // Only the editor is present and its registration is gone, so the one left for the compare
    // window must not answer in its place.
    EXPECT_FALSE(registry.perform(receivers.context("saveDocument:", {CommandReceiver::editor})));
    EXPECT_TRUE(registry.contains(QStringLiteral("saveDocument:")));  // the compare window's is left
    registry.remove(QStringLiteral("saveDocument:"), CommandReceiver::compareWindow);
    EXPECT_FALSE(registry.contains(QStringLiteral("saveDocument:")));
}

TEST(CommandRegistry, RoutesToTheFirstPresentReceiverInOrder)
{
    CommandRegistry registry;
    // Keeps its value from one case to the next, so it is compared only in cases that expect a
    // receiver to answer.
    CommandReceiver reached{};
    for (CommandReceiver receiver : everyone) {
        // The receiver is captured by value because the loop variable ends with its iteration,
        // while the handler runs much later.
        registry.add(QStringLiteral("all:"), receiver, [&reached, receiver](const CommandContext&) { reached = receiver; });
    }
    registry.add(QStringLiteral("editorOnly:"), CommandReceiver::editor, [&](const CommandContext&) {
        reached = CommandReceiver::editor;
    });

    struct Case {
        const char* selector;
        // The arrays behind these braced lists live as long as the `cases` array, so a Case copied
        // out of the test would be left with a dangling list.
        std::initializer_list<CommandReceiver> present;
        std::optional<CommandReceiver> expected;  // none: nothing answers
    };
    const Case cases[] = {
        {"all:", everyone, CommandReceiver::compareWindow},
        {"all:", {CommandReceiver::delegate, CommandReceiver::editor}, CommandReceiver::delegate},
        {"all:", {CommandReceiver::editor, CommandReceiver::focusedWidget}, CommandReceiver::focusedWidget},
        {"all:", {CommandReceiver::keyWindow, CommandReceiver::editor}, CommandReceiver::keyWindow},
        {"all:", {CommandReceiver::editor}, CommandReceiver::editor},
        {"all:", {}, std::nullopt},
        // A receiver without a registration is passed over, however early it comes.
        {"editorOnly:", everyone, CommandReceiver::editor},
        // A registration whose receiver is absent answers nothing.
        {"editorOnly:", {CommandReceiver::delegate, CommandReceiver::compareWindow}, std::nullopt},
        {"unregistered:", everyone, std::nullopt},
    };
    Receivers receivers;
    for (const Case& test : cases) {
        const CommandContext context = receivers.context(test.selector, test.present);
        const Command* routed = registry.route(context);
        // Must be fatal: the receiver is read through this pointer below, which a null result
        // would not survive.
        ASSERT_EQ(routed != nullptr, test.expected.has_value()) << test.selector;
        // Runs the routed handler, which sets `reached`. The handlers here do not touch the
        // registry, so `routed` can still be read afterwards.
        EXPECT_EQ(registry.perform(context), test.expected.has_value()) << test.selector;
        EXPECT_EQ(registry.state(context).enabled, test.expected.has_value()) << test.selector;
        if (test.expected) {
            EXPECT_EQ(routed->receiver, *test.expected) << test.selector;
            EXPECT_EQ(reached, *test.expected) << test.selector;
        }
    }
}

TEST(CommandRegistry, ValidationDecidesStateAndBlocksADisabledCommand)
{
    CommandRegistry registry;
    // The callbacks capture these variables by reference, so changing one between calls changes
    // the next answer without registering again.
    bool canRun = false;
    bool switchOn = true;
    int runs = 0;
    registry.add(
        QStringLiteral("paste:"), CommandReceiver::focusedWidget, [&](const CommandContext&) { ++runs; },
        [&](const CommandContext&) { return CommandState{.enabled = canRun, .checked = {}}; });
    registry.add(
        QStringLiteral("menuToggleSplitEditor:"), CommandReceiver::editor, [&](const CommandContext&) { ++runs; },
        [&](const CommandContext& context) {
            // The validation sees the context the command would run in.
            EXPECT_EQ(context.selector, QStringLiteral("menuToggleSplitEditor:"));
            return CommandState{.enabled = true, .checked = switchOn};
        });
    registry.add(QStringLiteral("newTabAction:"), CommandReceiver::editor, [&](const CommandContext&) { ++runs; });

    Receivers receivers;
    // All receivers are present, but only the focused widget has a registration for "paste:", so
    // its validation is the one that decides.
    const CommandContext paste = receivers.context("paste:", everyone);
    EXPECT_FALSE(registry.state(paste).enabled);
    EXPECT_FALSE(registry.perform(paste));
    // The refused perform() must not have called the handler; a false result alone would not show
    // that.
    EXPECT_EQ(runs, 0);
    canRun = true;
    EXPECT_TRUE(registry.state(paste).enabled);
    EXPECT_TRUE(registry.perform(paste));
    EXPECT_EQ(runs, 1);

    const CommandContext split = receivers.context("menuToggleSplitEditor:", {CommandReceiver::editor});
    // Comparing with an engaged optional tells "unchecked" (false) from "not a switch" (empty).
    EXPECT_EQ(registry.state(split).checked, std::optional<bool>(true));
    switchOn = false;
    EXPECT_EQ(registry.state(split).checked, std::optional<bool>(false));

    // Without a validation a command is enabled and no switch.
    const CommandState plain = registry.state(receivers.context("newTabAction:", {CommandReceiver::editor}));
    EXPECT_TRUE(plain.enabled);
    EXPECT_FALSE(plain.checked.has_value());
}

TEST(CommandRegistry, AHandlerMayRegisterCommandsWhileItRuns)
{
    CommandRegistry registry;
    int ran = 0;
    // The 65 additions may make the registry move its storage while this closure is running.
    // `++ran` uses a captured reference after them, so the closure must still be alive by then.
    registry.add(QStringLiteral("first:"), CommandReceiver::editor, [&](const CommandContext&) {
        for (int index = 0; index < 64; ++index)
            registry.add(QStringLiteral("later%1:").arg(index), CommandReceiver::editor, [](const CommandContext&) {});
        // Adds to the very selector being performed, under another receiver, so the entries of the
        // running command change too.
        registry.add(QStringLiteral("first:"), CommandReceiver::delegate, [](const CommandContext&) {});
        ++ran;
    });
    Receivers receivers;
    EXPECT_TRUE(registry.perform(receivers.context("first:", {CommandReceiver::editor})));
    EXPECT_EQ(ran, 1);
    // The 64 "later" selectors plus "first:", which counts once although two receivers now have
    // it.
    EXPECT_EQ(registry.selectors().size(), 65);
}

} // namespace
