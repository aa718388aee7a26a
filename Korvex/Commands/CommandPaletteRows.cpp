#include "CommandPaletteRows.h"

const std::vector<CommandPaletteRows::Row>& CommandPaletteRows::commandRows()
{
    static const std::vector<Row> rows{
        {QStringLiteral("新增分頁"), QStringLiteral("⌘T"), QStringLiteral("newTabAction:")},
        {QStringLiteral("開啟檔案…"), QStringLiteral("⌘O"), QStringLiteral("openDocumentFromMenu:")},
        {QStringLiteral("開啟資料夾…"), QStringLiteral("⇧⌘O"), QStringLiteral("openFolderFromMenu:")},
        {QStringLiteral("儲存"), QStringLiteral("⌘S"), QStringLiteral("saveDocument:")},
        {QStringLiteral("另存新檔…"), QStringLiteral("⇧⌘S"), QStringLiteral("saveDocumentAs:")},
        {QStringLiteral("尋找…"), QStringLiteral("⌘F"), QStringLiteral("menuShowFind:")},
        {QStringLiteral("取代…"), QStringLiteral("⌥⌘F"), QStringLiteral("menuShowReplace:")},
        {QStringLiteral("前往行…"), QStringLiteral("⌘L"), QStringLiteral("menuGoToLine:")},
        {QStringLiteral("前往符號…"), QStringLiteral("⇧⌘O"), QStringLiteral("menuShowSymbols:")},
        {QStringLiteral("命令面板…"), QStringLiteral("⇧⌘P"), QStringLiteral("menuShowCommandPalette:")},
        {QStringLiteral("切換側邊欄"), QStringLiteral("⌃⌘0"), QStringLiteral("toggleSidebarAction:")},
        {QStringLiteral("在側邊欄顯示目前檔案"), QStringLiteral("⇧⌘E"), QStringLiteral("menuRevealCurrentFile:")},
        {QStringLiteral("搜尋側邊欄…"), QStringLiteral("⌃⌘F"), QStringLiteral("menuFilterSidebar:")},
        {QStringLiteral("切換 Minimap"), QString(), QStringLiteral("menuToggleMinimap:")},
        {QStringLiteral("切換空白字元"), QString(), QStringLiteral("menuToggleInvisibles:")},
        {QStringLiteral("切換行號"), QString(), QStringLiteral("menuToggleLineNumbers:")},
        {QStringLiteral("切換自動換行"), QString(), QStringLiteral("menuToggleWordWrap:")},
        {QStringLiteral("切換狀態列"), QString(), QStringLiteral("menuToggleStatusBar:")},
        {QStringLiteral("切換語法高亮"), QString(), QStringLiteral("menuToggleHighlighting:")},
        {QStringLiteral("遞增排序行"), QString(), QStringLiteral("menuSortLinesAscending:")},
        {QStringLiteral("遞減排序行"), QString(), QStringLiteral("menuSortLinesDescending:")},
        {QStringLiteral("移除重複行"), QString(), QStringLiteral("menuUniqueLines:")},
        {QStringLiteral("合併行"), QString(), QStringLiteral("menuJoinLines:")},
        {QStringLiteral("複製目前行"), QStringLiteral("⌘D"), QStringLiteral("menuDuplicateLine:")},
        {QStringLiteral("刪除目前行"), QStringLiteral("⇧⌘K"), QStringLiteral("menuDeleteLine:")},
        {QStringLiteral("增加縮排"), QStringLiteral("⌘]"), QStringLiteral("menuIndentLines:")},
        {QStringLiteral("減少縮排"), QStringLiteral("⌘["), QStringLiteral("menuOutdentLines:")},
        {QStringLiteral("偏好設定…"), QStringLiteral("⌘,"), QStringLiteral("openPreferences:")},
        {QStringLiteral("重新載入目前檔案"), QString(), QStringLiteral("menuReloadDocument:")},
    };
    return rows;
}
