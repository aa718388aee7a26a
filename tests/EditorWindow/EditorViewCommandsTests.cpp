// The view menu's switches and their check marks, as the menu runs them.

#include "EditorWindowFixture.h"

#include <Korvex/Commands/CommandContext.h>
#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Editor/EditorCommands.h>
#include <Korvex/Editor/EditorFeatures.h>
#include <Korvex/Editor/EditorHighlightFeature.h>
#include <Korvex/Editor/EditorOverlayLayer.h>
#include <Korvex/Editor/EditorStatusBar.h>
#include <Korvex/Editor/Minimap/EditorMinimapFeature.h>

namespace {

// Performs commands by selector and reads their check marks from the same registry, both against
// the fixture's editor, so no menu has to be built. The text is shown in SetUp so that each test
// starts with a document in place.
class EditorViewCommandsTest : public EditorWindowTest {
protected:
    void SetUp() override
    {
        // The base class creates the editor, which showText below needs.
        EditorWindowTest::SetUp();
        EditorCommands::registerCommands(registry);
        showText(QStringLiteral("int x = 1;\n"));
    }

    CommandContext context(const char* selector) const
    {
        CommandContext context;
        context.selector = QString::fromLatin1(selector);
        // A borrowed pointer: the fixture owns the editor, so a context must not outlive the test.
        context.editor = editor.get();
        return context;
    }
    void run(const char* selector) { EXPECT_TRUE(registry.perform(context(selector))) << selector; }
    // An empty result means the command has no check mark. It equals neither true nor false, so
    // comparing with false also proves that a mark exists.
    std::optional<bool> checkMark(const char* selector) const { return registry.state(context(selector)).checked; }

    static Platform::UserDefaults& settings() { return Platform::UserDefaults::standard(); }

    CommandRegistry registry;
};

TEST_F(EditorViewCommandsTest, LineNumbersToggleTheSettingTheirMarkShows)
{
    ASSERT_TRUE(view().showsLineNumbers);
    run("menuToggleLineNumbers:");
    EXPECT_FALSE(view().showsLineNumbers);
    // The left inset shrinks from 50 to 5 when the line numbers no longer need their room.
    EXPECT_EQ(view().textContainerInset(), QSizeF(5, 4));
    EXPECT_EQ(settings().object(QStringLiteral("ShowLineNumbers")), QJsonValue(false));
    EXPECT_EQ(checkMark("menuToggleLineNumbers:"), false);

    // Another window switches them on: the mark follows, this view does not; the
    // item then turns off what its mark shows on, never the other way round.
    settings().setBool(QStringLiteral("ShowLineNumbers"), true);
    EXPECT_EQ(checkMark("menuToggleLineNumbers:"), true);
    EXPECT_FALSE(view().showsLineNumbers);
    // The stored value is on and the view is off, and the command negates the stored one: both end
    // up off. Negating the view's state would have switched the numbers on here.
    run("menuToggleLineNumbers:");
    EXPECT_EQ(settings().object(QStringLiteral("ShowLineNumbers")), QJsonValue(false));
    EXPECT_EQ(checkMark("menuToggleLineNumbers:"), false);
    EXPECT_FALSE(view().showsLineNumbers);
    // Setting and view agree again, so this run turns both on and the wide inset returns.
    run("menuToggleLineNumbers:");
    EXPECT_TRUE(view().showsLineNumbers);
    EXPECT_EQ(view().textContainerInset(), QSizeF(50, 4));
    EXPECT_EQ(checkMark("menuToggleLineNumbers:"), true);
}

// A stored string is no bool and reads as on, as the first mark shows. The first run therefore
// stores a real false and the second a real true, which leaves no trace of the string.
TEST_F(EditorViewCommandsTest, SettingSwitchesTurnAStrangeStoredValueOff)
{
    const std::pair<const char*, const char*> switches[] = {
        {"menuToggleAutoIndent:", "AutoIndent"},
        {"menuToggleSoftTabs:", "SoftTabs"},
        {"menuToggleHighlighting:", "HighlightingEnabled"},
    };
    for (const auto& [selector, key] : switches) {
        settings().setString(QString::fromLatin1(key), QStringLiteral("yes"));
        EXPECT_EQ(checkMark(selector), true) << selector;
        run(selector);
        EXPECT_EQ(settings().object(QString::fromLatin1(key)), QJsonValue(false)) << selector;
        EXPECT_EQ(checkMark(selector), false) << selector;
        run(selector);
        EXPECT_EQ(settings().object(QString::fromLatin1(key)), QJsonValue(true)) << selector;
    }
    // The last run of each switch stored true, and the view has to have followed.
    EXPECT_TRUE(view().autoIndentEnabled);
    EXPECT_TRUE(view().useSoftTabs);
}

TEST_F(EditorViewCommandsTest, InvisiblesFollowTheStoredSettingNotTheView)
{
    view().showsInvisibles = true; // shown while another window stored false
    settings().setBool(QStringLiteral("ShowInvisibles"), false);
    // The stored false becomes true and the view stays as it was. Had the view's true been
    // negated, the command would have stored false and hidden the characters.
    run("menuToggleInvisibles:");
    EXPECT_EQ(settings().object(QStringLiteral("ShowInvisibles")), QJsonValue(true));
    EXPECT_TRUE(view().showsInvisibles);
    EXPECT_EQ(checkMark("menuToggleInvisibles:"), true);
}

TEST_F(EditorViewCommandsTest, WindowSwitchesChangeThisWindowAndStoreTheChoice)
{
    // Read rather than assumed, so the test holds whichever way wrapping starts out.
    const bool wrap = editor->isWordWrapEnabled();
    run("menuToggleWordWrap:");
    EXPECT_EQ(editor->isWordWrapEnabled(), !wrap);
    EXPECT_EQ(settings().object(QStringLiteral("WordWrap")), QJsonValue(!wrap));
    EXPECT_EQ(checkMark("menuToggleWordWrap:"), !wrap);

    run("menuToggleStatusBar:");
    EXPECT_FALSE(EditorFeatures::of<EditorStatusBar>(*editor).isShown());
    EXPECT_EQ(settings().object(QStringLiteral("ShowStatusBar")), QJsonValue(false));

    // Unlike the status bar, which starts out shown, the minimap starts hidden, so one run turns
    // it on.
    run("menuToggleMinimap:");
    EXPECT_TRUE(EditorFeatures::of<EditorMinimapFeature>(*editor).isShown());
    EXPECT_EQ(settings().object(QStringLiteral("ShowMinimap")), QJsonValue(true));
    EXPECT_EQ(checkMark("menuToggleMinimap:"), true);
}

TEST_F(EditorViewCommandsTest, HighlightingOffTakesTheColoursAwayAtOnce)
{
    settings().setBool(QStringLiteral("HighlightingEnabled"), true);
    showFile(writeFile(QStringLiteral("a.c"), QByteArray("int x = 1; // note\n")));
    EditorFeatures::of<EditorHighlightFeature>(*editor).applySyntaxHighlight();
    // The colours arrive while the event loop runs, so the test waits for them. The assertion
    // after it stops the test if they never came, since an empty layer would then prove nothing.
    waitFor([&] { return !view().layoutManager().overlays(EditorOverlayLayer::syntax).empty(); });
    ASSERT_FALSE(view().layoutManager().overlays(EditorOverlayLayer::syntax).empty());
    run("menuToggleHighlighting:");
    // No events are processed between the command and these checks, so the command itself has to
    // empty both layers.
    EXPECT_TRUE(view().layoutManager().overlays(EditorOverlayLayer::syntax).empty());
    EXPECT_TRUE(view().layoutManager().overlays(EditorOverlayLayer::treeSitter).empty());
}

TEST_F(EditorViewCommandsTest, ZoomResetGivesThirteenPoints)
{
    // Moves the size well away from 13 first, so the result has to come from the reset.
    editor->updateFontSize(30);
    run("zoomResetAction:");
    EXPECT_EQ(settings().doubleValue(QStringLiteral("EditorFontSize")), 13);
}

} // namespace
