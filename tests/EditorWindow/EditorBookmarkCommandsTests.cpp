// Bookmark commands as the menu runs them, and how the editor paints them.

#include "EditorWindowFixture.h"

#include <Korvex/Commands/CommandContext.h>
#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Editor/EditorCommands.h>
#include <Korvex/Editor/EditorOverlayLayer.h>

namespace {

// Runs the commands through a registry and reads back the overlays, the view's line set and the
// document's bookmarks. The five lines of the text start at offsets 0, 4, 8, 14 and 19; an empty
// sixth starts at 24.
class EditorBookmarkCommandsTest : public EditorWindowTest {
protected:
    void SetUp() override
    {
        EditorWindowTest::SetUp();
        EditorCommands::registerCommands(registry);
        document = showText(QStringLiteral("one\ntwo\nthree\nfour\nfive\n"));
    }

    void run(const char* selector)
    {
        CommandContext context;
        context.selector = QString::fromLatin1(selector);
        context.editor = editor.get();
        EXPECT_TRUE(registry.perform(context)) << selector;
    }
    void caretOnLine(qsizetype line) { view().setSelectedRange({view().textStorage()->lineStart(line - 1) + 1, 0}); }
    qsizetype caretLine() { return view().textStorage()->lineForOffset(view().selectedRange().location) + 1; }
    std::vector<Platform::TextRange> painted()
    {
        std::vector<Platform::TextRange> ranges;
        for (const Platform::Overlay& overlay : view().layoutManager().overlays(EditorOverlayLayer::bookmarks))
            ranges.push_back(overlay.range);
        return ranges;
    }

    CommandRegistry registry;
    std::shared_ptr<Document> document;
};

TEST_F(EditorBookmarkCommandsTest, ABookmarkPaintsItsLineAndFollowsTypingAboveIt)
{
    caretOnLine(3);
    run("menuToggleBookmark:");
    // Offset 8 and length 6: the five letters of three and its line feed.
    EXPECT_EQ(painted(), (std::vector<Platform::TextRange>{{8, 6}}));
    EXPECT_EQ(view().bookmarkedLines, (QSet<qsizetype>{3}));
    EXPECT_EQ(view().string(), QStringLiteral("one\ntwo\nthree\nfour\nfive\n")); // the text is untouched

    view().setSelectedRange({0, 0});
    type(QStringLiteral("zero\n"));
    EXPECT_EQ(document->bookmarks().lines(), (QList<qint64>{4}));
    // The five characters inserted above move the start from 8 to 13 and leave the length alone.
    EXPECT_EQ(painted(), (std::vector<Platform::TextRange>{{13, 6}}));
    EXPECT_EQ(view().bookmarkedLines, (QSet<qsizetype>{4}));

    // Typing into the line widens its background.
    view().setSelectedRange({16, 0});
    // Offset 16 lies inside three, which now begins at 13, so the length grows from 6 to 9.
    type(QStringLiteral("xyz"));
    EXPECT_EQ(painted(), (std::vector<Platform::TextRange>{{13, 9}}));
}

TEST_F(EditorBookmarkCommandsTest, JumpsWrapAndClearingIsNoEditToUndo)
{
    document->bookmarks().setLines({2, 4});
    // setLines bypasses the command, so the test asks for the repainting itself.
    editor->refreshBookmarkHighlights();
    caretOnLine(4);
    run("menuNextBookmark:");
    EXPECT_EQ(caretLine(), 2);
    EXPECT_EQ(view().selectedRange().location, 4); // the line's start
    run("menuPreviousBookmark:");
    EXPECT_EQ(caretLine(), 4);

    // Gives undo one edit to take back. If clearing were on the undo stack, the single undo would
    // bring back the bookmarks and leave the x.
    type(QStringLiteral("x"));
    run("menuClearBookmarks:");
    EXPECT_TRUE(painted().empty());
    EXPECT_TRUE(view().bookmarkedLines.isEmpty());
    view().undo(); // undoes the typing only
    EXPECT_TRUE(document->bookmarks().isEmpty());
    EXPECT_EQ(view().string(), QStringLiteral("one\ntwo\nthree\nfour\nfive\n"));
}

TEST_F(EditorBookmarkCommandsTest, TheEmptyLastLinePaintsNothing)
{
    view().setSelectedRange({view().string().size(), 0});
    run("menuToggleBookmark:");
    EXPECT_EQ(document->bookmarks().lines(), (QList<qint64>{6}));
    EXPECT_TRUE(painted().empty());
}

} // namespace
