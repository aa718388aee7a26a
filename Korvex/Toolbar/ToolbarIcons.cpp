#include "ToolbarIcons.h"

#include <Korvex/Chrome/TablerIcon.h>

#include <QHash>

namespace {

using ID = FlatToolbarItemID;

// Stand-ins for the system symbols of the catalog, by command.
const QHash<FlatToolbarItemID, QString>& standIns()
{
    static const QHash<FlatToolbarItemID, QString> names{
        {ID::closeTab, "x"},
        {ID::reopenClosedTab, "restore"},
        {ID::exportMarkdownHTML, "file-export"},
        {ID::exportMarkdownPDF, "file-type-pdf"},
        {ID::selectAll, "select-all"},
        {ID::sortLinesAsc, "sort-ascending"},
        {ID::sortLinesDesc, "sort-descending"},
        {ID::reverseLines, "arrows-down-up"},
        {ID::uniqueLines, "filter"},
        {ID::joinLines, "arrows-join"},
        {ID::duplicateLine, "copy-plus"},
        {ID::deleteLine, "trash"},
        {ID::moveLineUp, "arrow-up"},
        {ID::moveLineDown, "arrow-down"},
        {ID::indentLines, "indent-increase"},
        {ID::outdentLines, "indent-decrease"},
        {ID::csvSortColumn, "sort-ascending-2"},
        {ID::csvFilterRows, "filter"},
        {ID::addCursorAbove, "arrow-bar-to-up"},
        {ID::addCursorBelow, "arrow-bar-to-down"},
        {ID::clearExtraCursors, "cursor-off"},
        {ID::foldBlock, "fold"},
        {ID::unfoldAll, "arrows-maximize"},
        {ID::insertDateTime, "calendar"},
        {ID::insertFilePath, "file-text"},
        {ID::findNext, "chevron-down"},
        {ID::findPrevious, "chevron-up"},
        {ID::findSelection, "list-search"},
        {ID::findAll, "list-details"},
        {ID::commandPalette, "command"},
        {ID::symbolPalette, "hash"},
        {ID::findInOpenTabs, "files"},
        {ID::replaceInFiles, "arrows-exchange"},
        {ID::undoLastReplaceInFiles, "history"},
        {ID::searchFolderNames, "folder-question"},
        {ID::nextBookmark, "chevron-right"},
        {ID::previousBookmark, "chevron-left"},
        {ID::clearBookmarks, "bookmark-off"},
        {ID::tabBar, "layout-navbar"},
        {ID::highlighting, "highlight"},
        {ID::statusBar, "layout-bottombar"},
        {ID::autoIndent, "align-left"},
        {ID::softTabs, "arrow-bar-right"},
        {ID::markdownWYSIWYG, "square-half"},
        {ID::widenSplit, "arrows-horizontal"},
        {ID::narrowSplit, "arrows-minimize"},
        {ID::paneFour, "layout-grid"},
        {ID::focusNextPane, "focus-2"},
        {ID::revealCurrentFile, "current-location"},
        {ID::filterSidebar, "filter"},
        {ID::clearSidebarFilter, "filter-off"},
        {ID::zoomIn, "zoom-in"},
        {ID::zoomOut, "zoom-out"},
        {ID::zoomReset, "zoom-reset"},
        {ID::smallToolbar, "layout-navbar-collapse"},
        {ID::diagnostics, "stethoscope"},
        {ID::grammarStatus, "puzzle"},
        {ID::macroSave, "device-floppy"},
        {ID::nextTab, "chevron-right"},
        {ID::previousTab, "chevron-left"},
        {ID::moveTabLeft, "arrow-left"},
        {ID::moveTabRight, "arrow-right"},
    };
    return names;
}

} // namespace

QString ToolbarIcons::iconName(const FlatToolbarItemSpec& toolbarItem)
{
    if (!toolbarItem.iconName.isEmpty() && TablerIcon::exists(toolbarItem.iconName))
        return toolbarItem.iconName;
    const QString standIn = standIns().value(toolbarItem.id);
    return !standIn.isEmpty() && TablerIcon::exists(standIn) ? standIn : QString();
}
