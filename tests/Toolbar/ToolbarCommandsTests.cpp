#include "ToolbarTestSupport.h"

#include <Korvex/Toolbar/FlatToolbarButton.h>
#include <Korvex/Toolbar/FlatToolbarCatalog.h>
#include <Korvex/Toolbar/FlatToolbarSetup.h>
#include <Korvex/Toolbar/FlatToolbarView.h>

#include <QJsonArray>

namespace {

using ID = FlatToolbarItemID;
using ToolbarCommandsTest = ToolbarFixture;

// The buttons that once sent a toolbar-only command that only repeated another
// now send that command itself; a stored row naming them still loads.
TEST_F(ToolbarCommandsTest, AStoredRowOfFormerForwardingButtonsLoadsAndSendsTheRealCommands)
{
    const std::pair<ID, const char*> buttons[] = {
        {ID::newWindow, "newDocument:"},          {ID::open, "openDocumentFromMenu:"},
        {ID::openFolder, "openFolderFromMenu:"},  {ID::openHex, "openHexFromMenu:"},
        {ID::compare, "openCompareFromMenu:"},    {ID::compareCurrent, "compareWithCurrentTab:"},
        {ID::saveAll, "saveAllDocuments:"},       {ID::preferences, "openPreferences:"},
        {ID::pin, "toggleWindowPin"},             {ID::findInFiles, "findInFiles:"},
        {ID::findInOpenTabs, "findInOpenTabs:"},  {ID::replaceInFiles, "replaceInFiles:"},
        {ID::undoLastReplaceInFiles, "undoLastReplaceInFiles:"},
        {ID::macroRecord, "toggleMacroRecording:"}, {ID::macroPlay, "playMacro:"},
        {ID::macroSave, "saveMacro:"},            {ID::cut, "cut:"},
        {ID::copy, "copy:"},                      {ID::paste, "paste:"},
        {ID::selectAll, "selectAll:"},            {ID::undo, "undo:"},
        {ID::redo, "redo:"},
    };
    QJsonArray order;
    for (const auto& [id, command] : buttons) {
        order.append(FlatToolbarItemIDs::rawValue(id));
    }
    settings().set(FlatToolbarCatalog::orderKey, order);
    FlatToolbarView* toolbar = FlatToolbarSetup::setupFlatToolbar(*editor, host);
    ASSERT_NE(toolbar, nullptr);
    ASSERT_EQ(toolbar->itemIDs().size(), qsizetype(std::size(buttons)) + 1);
    for (const auto& [id, command] : buttons) {
        FlatToolbarButton* button = toolbar->button(id);
        ASSERT_NE(button, nullptr) << command;
        EXPECT_EQ(button->action(), QString::fromLatin1(command));
        EXPECT_EQ(button->host(), &host);
        EXPECT_EQ(button->target(), editor.get());
    }
    // Only the Markdown preview button has a command of the toolbar's name: no
    // other command shows the preview beside the editor from preview-only mode.
    for (const FlatToolbarItemSpec& entry : FlatToolbarCatalog::catalog()) {
        if (entry.action.startsWith(QLatin1String("toolbar")))
            EXPECT_EQ(entry.id, ID::markdownPreview) << entry.action.toStdString();
    }
}

} // namespace
