#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

// The toolbar's commands in catalog order; `more` (the overflow button, with no
// catalog entry) comes last. The raw value is the case name, which is what the
// stored toolbar settings hold.
#define KORVEX_FLAT_TOOLBAR_ITEM_IDS(X)                                                                          \
    X(newTab) X(newWindow) X(open) X(openFolder) X(openHex) X(save) X(saveAs) X(saveAll) X(reload) X(print)      \
    X(closeTab) X(reopenClosedTab) X(compare) X(compareCurrent) X(markdownPreview) X(exportMarkdownHTML)         \
    X(exportMarkdownPDF) X(cut) X(copy) X(paste) X(selectAll) X(undo) X(redo) X(uppercase) X(lowercase)          \
    X(sortLinesAsc) X(sortLinesDesc) X(reverseLines) X(uniqueLines) X(joinLines) X(duplicateLine) X(deleteLine) \
    X(moveLineUp) X(moveLineDown) X(indentLines) X(outdentLines) X(csvAlignColumns) X(csvSortColumn)            \
    X(csvFilterRows) X(addCursorAbove) X(addCursorBelow) X(clearExtraCursors) X(foldBlock) X(unfoldAll)         \
    X(insertDateTime) X(insertFilePath) X(markdownBold) X(markdownItalic) X(markdownInlineCode)                \
    X(markdownCodeBlock) X(markdownLink) X(markdownHeading) X(markdownList) X(markdownTask) X(markdownQuote)    \
    X(markdownTable) X(find) X(replace) X(findNext) X(findPrevious) X(findSelection) X(findAll) X(goToLine)     \
    X(commandPalette) X(symbolPalette) X(findInFiles) X(findInOpenTabs) X(replaceInFiles)                      \
    X(undoLastReplaceInFiles) X(searchFolderNames) X(toggleBookmark) X(nextBookmark) X(previousBookmark)       \
    X(clearBookmarks) X(tabBar) X(lineNumbers) X(invisibles) X(minimap) X(highlighting) X(statusBar)            \
    X(autoIndent) X(softTabs) X(wordWrap) X(splitEditor) X(markdownPreviewOnly) X(markdownWYSIWYG)             \
    X(widenSplit) X(narrowSplit) X(paneTwo) X(paneFour) X(focusNextPane) X(sidebar) X(revealCurrentFile)       \
    X(filterSidebar) X(clearSidebarFilter) X(zoomIn) X(zoomOut) X(zoomReset) X(pin) X(smallToolbar)            \
    X(preferences) X(theme) X(outline) X(diagnostics) X(grammarStatus) X(macroRecord) X(macroPlay)             \
    X(macroSave) X(nextTab) X(previousTab) X(moveTabLeft) X(moveTabRight) X(more)

enum class FlatToolbarItemID {
#define KORVEX_ITEM_CASE(name) name,
    KORVEX_FLAT_TOOLBAR_ITEM_IDS(KORVEX_ITEM_CASE)
#undef KORVEX_ITEM_CASE
};

namespace FlatToolbarItemIDs {

inline constexpr int count = int(FlatToolbarItemID::more) + 1;

QString rawValue(FlatToolbarItemID id);
// None for any string that is not exactly one of the case names.
std::optional<FlatToolbarItemID> fromRawValue(const QString& rawValue);

} // namespace FlatToolbarItemIDs

inline size_t qHash(FlatToolbarItemID id, size_t seed = 0) noexcept
{
    return qHash(int(id), seed);
}
