#include "CommandPaletteRows.h"

#include <Korvex/Commands/CommandPaletteCommandIds.h>
#include <Korvex/Commands/DelegateCommandIds.h>
#include <Korvex/Editor/EditorCommandIds.h>
#include <Korvex/Editor/Find/FindCommandIds.h>
#include <Korvex/Sidebar/SidebarCommandIds.h>


namespace {

// The commands the palette offers, in order.
const char* const commandIds[] = {
    EditorCommandIds::newTabAction,
    DelegateCommandIds::openDocumentFromMenu,
    DelegateCommandIds::openFolderFromMenu,
    EditorCommandIds::saveDocument,
    EditorCommandIds::saveDocumentAs,
    FindCommandIds::showFind,
    FindCommandIds::showReplace,
    EditorCommandIds::goToLine,
    CommandPaletteCommandIds::showSymbols,
    CommandPaletteCommandIds::showCommandPalette,
    SidebarCommandIds::toggleSidebarAction,
    SidebarCommandIds::revealCurrentFile,
    SidebarCommandIds::filterSidebar,
    EditorCommandIds::toggleMinimap,
    EditorCommandIds::toggleInvisibles,
    EditorCommandIds::toggleLineNumbers,
    EditorCommandIds::toggleWordWrap,
    EditorCommandIds::toggleStatusBar,
    EditorCommandIds::toggleHighlighting,
    EditorCommandIds::sortLinesAscending,
    EditorCommandIds::sortLinesDescending,
    EditorCommandIds::uniqueLines,
    EditorCommandIds::joinLines,
    EditorCommandIds::duplicateLine,
    EditorCommandIds::deleteLine,
    EditorCommandIds::indentLines,
    EditorCommandIds::outdentLines,
    DelegateCommandIds::openPreferences,
    EditorCommandIds::reloadDocument,
};

} // namespace

std::vector<CommandPaletteRows::Row> CommandPaletteRows::commandRows(const CommandRegistry& registry)
{
    std::vector<Row> rows;
    for (const char* id : commandIds) {
        const CommandDescription* description = registry.description(QString::fromLatin1(id));
        Row row;
        row.selector = QString::fromLatin1(id);
        if (description) {
            row.title = QString::fromUtf8(description->paletteTitle ? description->paletteTitle : description->title);
            row.detail = description->key.tableText();
        }
        rows.push_back(std::move(row));
    }
    return rows;
}
