#include "FlatToolbarCatalog.h"

#include <Platform/Foundation/UserDefaults.h>

#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <QtGlobal>

#include <utility>

namespace {

using ID = FlatToolbarItemID;
using Rule = ToolbarEnablingRule;

QList<FlatToolbarItemSpec> buildCatalog()
{
    return {
        {ID::newTab, QStringLiteral("新增分頁"), QStringLiteral("file-plus"), QStringLiteral("newTabAction:"), false, std::nullopt, Rule::always},
        {ID::newWindow, QStringLiteral("新增視窗"), QStringLiteral("app-window"), QStringLiteral("toolbarNewWindow:"), false, std::nullopt, Rule::always},
        {ID::open, QStringLiteral("開啟檔案…"), QStringLiteral("file"), QStringLiteral("toolbarOpenDocument:"), false, std::nullopt, Rule::always},
        {ID::openFolder, QStringLiteral("開啟資料夾…"), QStringLiteral("folder-open"), QStringLiteral("toolbarOpenFolder:"), false, std::nullopt, Rule::always},
        {ID::openHex, QStringLiteral("以 Hex 開啟…"), QStringLiteral("code"), QStringLiteral("toolbarOpenHex:"), true, QStringLiteral("number"), Rule::always},
        {ID::save, QStringLiteral("儲存"), QStringLiteral("device-floppy"), QStringLiteral("saveDocument:"), false, std::nullopt, Rule::modified},
        {ID::saveAs, QStringLiteral("另存新檔…"), QStringLiteral("file-download"), QStringLiteral("saveDocumentAs:"), false, std::nullopt, Rule::document},
        {ID::saveAll, QStringLiteral("全部儲存"), QStringLiteral("files"), QStringLiteral("toolbarSaveAll:"), false, std::nullopt, Rule::anyModified},
        {ID::reload, QStringLiteral("重新載入"), QStringLiteral("refresh"), QStringLiteral("menuReloadDocument:"), false, std::nullopt, Rule::file},
        {ID::print, QStringLiteral("列印…"), QStringLiteral("printer"), QStringLiteral("printDocument:"), true, std::nullopt, Rule::document},
        {ID::closeTab, QStringLiteral("關閉分頁"), QStringLiteral(""), QStringLiteral("closeCurrentTabAction:"), false, QStringLiteral("xmark"), Rule::document},
        {ID::reopenClosedTab, QStringLiteral("重新開啟關閉的分頁"), QStringLiteral(""), QStringLiteral("reopenClosedTabAction:"), true, QStringLiteral("arrow.uturn.backward"), Rule::always},
        {ID::compare, QStringLiteral("比對檔案…"), QStringLiteral("layout-columns"), QStringLiteral("toolbarCompare:"), false, std::nullopt, Rule::always},
        {ID::compareCurrent, QStringLiteral("與目前分頁比對…"), QStringLiteral("arrows-sort"), QStringLiteral("toolbarCompareCurrent:"), false, std::nullopt, Rule::file},
        {ID::markdownPreview, QStringLiteral("Markdown 預覽"), QStringLiteral("eye"), QStringLiteral("toolbarMarkdownPreview:"), false, std::nullopt, Rule::always},
        {ID::exportMarkdownHTML, QStringLiteral("匯出 Markdown HTML…"), QStringLiteral(""), QStringLiteral("menuExportMarkdownHTML:"), false, QStringLiteral("square.and.arrow.up"), Rule::document},
        {ID::exportMarkdownPDF, QStringLiteral("匯出 Markdown PDF…"), QStringLiteral(""), QStringLiteral("menuExportMarkdownPDF:"), true, QStringLiteral("doc.richtext"), Rule::document},
        {ID::cut, QStringLiteral("剪下"), QStringLiteral("scissors"), QStringLiteral("toolbarCut:"), false, std::nullopt, Rule::selection},
        {ID::copy, QStringLiteral("複製"), QStringLiteral("copy"), QStringLiteral("toolbarCopy:"), false, std::nullopt, Rule::selection},
        {ID::paste, QStringLiteral("貼上"), QStringLiteral("clipboard"), QStringLiteral("toolbarPaste:"), false, std::nullopt, Rule::editable},
        {ID::selectAll, QStringLiteral("全選"), QStringLiteral(""), QStringLiteral("toolbarSelectAll:"), true, QStringLiteral("rectangle.dashed"), Rule::textView},
        {ID::undo, QStringLiteral("復原"), QStringLiteral("arrow-back-up"), QStringLiteral("toolbarUndo:"), false, std::nullopt, Rule::canUndo},
        {ID::redo, QStringLiteral("重做"), QStringLiteral("arrow-forward-up"), QStringLiteral("toolbarRedo:"), true, std::nullopt, Rule::canRedo},
        {ID::uppercase, QStringLiteral("大寫"), QStringLiteral("letter-case"), QStringLiteral("menuUppercase:"), false, std::nullopt, Rule::editable},
        {ID::lowercase, QStringLiteral("小寫"), QStringLiteral("letter-case"), QStringLiteral("menuLowercase:"), false, std::nullopt, Rule::editable},
        {ID::sortLinesAsc, QStringLiteral("遞增排序"), QStringLiteral(""), QStringLiteral("menuSortLinesAscending:"), false, QStringLiteral("arrow.up.to.line"), Rule::editable},
        {ID::sortLinesDesc, QStringLiteral("遞減排序"), QStringLiteral(""), QStringLiteral("menuSortLinesDescending:"), false, QStringLiteral("arrow.down.to.line"), Rule::editable},
        {ID::reverseLines, QStringLiteral("反轉行序"), QStringLiteral(""), QStringLiteral("menuReverseLines:"), false, QStringLiteral("arrow.up.arrow.down"), Rule::editable},
        {ID::uniqueLines, QStringLiteral("移除重複行"), QStringLiteral(""), QStringLiteral("menuUniqueLines:"), false, QStringLiteral("line.3.horizontal.decrease"), Rule::editable},
        {ID::joinLines, QStringLiteral("合併行"), QStringLiteral(""), QStringLiteral("menuJoinLines:"), true, QStringLiteral("arrow.triangle.merge"), Rule::editable},
        {ID::duplicateLine, QStringLiteral("複製目前行"), QStringLiteral(""), QStringLiteral("menuDuplicateLine:"), false, QStringLiteral("plus.square.on.square"), Rule::editable},
        {ID::deleteLine, QStringLiteral("刪除目前行"), QStringLiteral(""), QStringLiteral("menuDeleteLine:"), false, QStringLiteral("trash"), Rule::editable},
        {ID::moveLineUp, QStringLiteral("上移一行"), QStringLiteral(""), QStringLiteral("menuMoveLineUp:"), false, QStringLiteral("arrow.up"), Rule::editable},
        {ID::moveLineDown, QStringLiteral("下移一行"), QStringLiteral(""), QStringLiteral("menuMoveLineDown:"), false, QStringLiteral("arrow.down"), Rule::editable},
        {ID::indentLines, QStringLiteral("增加縮排"), QStringLiteral(""), QStringLiteral("menuIndentLines:"), false, QStringLiteral("increase.indent"), Rule::editable},
        {ID::outdentLines, QStringLiteral("減少縮排"), QStringLiteral(""), QStringLiteral("menuOutdentLines:"), true, QStringLiteral("decrease.indent"), Rule::editable},
        {ID::csvAlignColumns, QStringLiteral("對齊欄位"), QStringLiteral("table"), QStringLiteral("menuAlignDelimitedColumns:"), false, std::nullopt, Rule::editable},
        {ID::csvSortColumn, QStringLiteral("依欄位排序…"), QStringLiteral(""), QStringLiteral("menuSortDelimitedColumn:"), false, QStringLiteral("arrow.up.arrow.down.square"), Rule::editable},
        {ID::csvFilterRows, QStringLiteral("篩選資料列…"), QStringLiteral(""), QStringLiteral("menuFilterDelimited:"), true, QStringLiteral("line.3.horizontal.decrease.circle"), Rule::editable},
        {ID::addCursorAbove, QStringLiteral("新增上方游標"), QStringLiteral(""), QStringLiteral("menuAddCursorAbove:"), false, QStringLiteral("arrow.up.to.line"), Rule::editable},
        {ID::addCursorBelow, QStringLiteral("新增下方游標"), QStringLiteral(""), QStringLiteral("menuAddCursorBelow:"), false, QStringLiteral("arrow.down.to.line"), Rule::editable},
        {ID::clearExtraCursors, QStringLiteral("取消多重游標"), QStringLiteral(""), QStringLiteral("menuClearExtraCursors:"), true, QStringLiteral("cursorarrow.slash"), Rule::editable},
        {ID::foldBlock, QStringLiteral("折疊目前區塊"), QStringLiteral(""), QStringLiteral("menuToggleFoldBlock:"), false, QStringLiteral("rectangle.compress.vertical"), Rule::editable},
        {ID::unfoldAll, QStringLiteral("展開全部折疊"), QStringLiteral(""), QStringLiteral("menuUnfoldAll:"), false, QStringLiteral("rectangle.expand.vertical"), Rule::editable},
        {ID::insertDateTime, QStringLiteral("日期與時間"), QStringLiteral(""), QStringLiteral("menuInsertDateTime:"), false, QStringLiteral("calendar"), Rule::editable},
        {ID::insertFilePath, QStringLiteral("文件路徑"), QStringLiteral(""), QStringLiteral("menuInsertFilePath:"), true, QStringLiteral("doc.text"), Rule::editable},
        {ID::markdownBold, QStringLiteral("粗體"), QStringLiteral("bold"), QStringLiteral("menuMarkdownBold:"), false, std::nullopt, Rule::editable},
        {ID::markdownItalic, QStringLiteral("斜體"), QStringLiteral("italic"), QStringLiteral("menuMarkdownItalic:"), false, std::nullopt, Rule::editable},
        {ID::markdownInlineCode, QStringLiteral("行內程式碼"), QStringLiteral("code"), QStringLiteral("menuMarkdownInlineCode:"), false, std::nullopt, Rule::editable},
        {ID::markdownCodeBlock, QStringLiteral("程式碼區塊"), QStringLiteral("file-code"), QStringLiteral("menuMarkdownCodeBlock:"), false, std::nullopt, Rule::editable},
        {ID::markdownLink, QStringLiteral("連結"), QStringLiteral("link"), QStringLiteral("menuMarkdownLink:"), false, std::nullopt, Rule::editable},
        {ID::markdownHeading, QStringLiteral("標題"), QStringLiteral("heading"), QStringLiteral("menuMarkdownHeading:"), false, std::nullopt, Rule::editable},
        {ID::markdownList, QStringLiteral("清單"), QStringLiteral("list"), QStringLiteral("menuMarkdownList:"), false, std::nullopt, Rule::editable},
        {ID::markdownTask, QStringLiteral("工作清單"), QStringLiteral("checkbox"), QStringLiteral("menuMarkdownTask:"), false, std::nullopt, Rule::editable},
        {ID::markdownQuote, QStringLiteral("引用"), QStringLiteral("quote"), QStringLiteral("menuMarkdownQuote:"), false, std::nullopt, Rule::editable},
        {ID::markdownTable, QStringLiteral("表格"), QStringLiteral("table"), QStringLiteral("menuMarkdownTable:"), true, std::nullopt, Rule::editable},
        {ID::find, QStringLiteral("尋找…"), QStringLiteral("search"), QStringLiteral("menuShowFind:"), false, std::nullopt, Rule::document},
        {ID::replace, QStringLiteral("取代…"), QStringLiteral("replace"), QStringLiteral("menuShowReplace:"), false, std::nullopt, Rule::document},
        {ID::findNext, QStringLiteral("找下一個"), QStringLiteral(""), QStringLiteral("menuFindNext:"), false, QStringLiteral("chevron.down"), Rule::document},
        {ID::findPrevious, QStringLiteral("找上一個"), QStringLiteral(""), QStringLiteral("menuFindPrevious:"), false, QStringLiteral("chevron.up"), Rule::document},
        {ID::findSelection, QStringLiteral("使用選取內容尋找"), QStringLiteral(""), QStringLiteral("menuFindWithSelection:"), false, QStringLiteral("text.magnifyingglass"), Rule::document},
        {ID::findAll, QStringLiteral("列出所有結果…"), QStringLiteral(""), QStringLiteral("menuFindAll:"), false, QStringLiteral("list.bullet.rectangle"), Rule::document},
        {ID::goToLine, QStringLiteral("前往行…"), QStringLiteral("arrow-bar-to-right"), QStringLiteral("menuGoToLine:"), true, std::nullopt, Rule::document},
        {ID::commandPalette, QStringLiteral("命令面板…"), QStringLiteral(""), QStringLiteral("menuShowCommandPalette:"), false, QStringLiteral("command"), Rule::always},
        {ID::symbolPalette, QStringLiteral("前往符號…"), QStringLiteral(""), QStringLiteral("menuShowSymbols:"), true, QStringLiteral("number"), Rule::always},
        {ID::findInFiles, QStringLiteral("在檔案中尋找…"), QStringLiteral("file-search"), QStringLiteral("toolbarFindInFiles:"), false, std::nullopt, Rule::always},
        {ID::findInOpenTabs, QStringLiteral("在已開啟分頁中尋找…"), QStringLiteral(""), QStringLiteral("toolbarFindInOpenTabs:"), false, QStringLiteral("doc.on.doc"), Rule::always},
        {ID::replaceInFiles, QStringLiteral("在檔案中取代…"), QStringLiteral(""), QStringLiteral("toolbarReplaceInFiles:"), false, QStringLiteral("arrow.triangle.2.circlepath"), Rule::always},
        {ID::undoLastReplaceInFiles, QStringLiteral("復原上次跨檔取代"), QStringLiteral(""), QStringLiteral("toolbarUndoLastReplaceInFiles:"), false, QStringLiteral("arrow.uturn.backward.circle"), Rule::always},
        {ID::searchFolderNames, QStringLiteral("搜尋資料夾名稱…"), QStringLiteral(""), QStringLiteral("menuSearchFolderNames:"), true, QStringLiteral("folder.badge.questionmark"), Rule::always},
        {ID::toggleBookmark, QStringLiteral("切換書籤"), QStringLiteral("bookmark"), QStringLiteral("menuToggleBookmark:"), false, std::nullopt, Rule::document},
        {ID::nextBookmark, QStringLiteral("下一個書籤"), QStringLiteral(""), QStringLiteral("menuNextBookmark:"), false, QStringLiteral("chevron.right"), Rule::document},
        {ID::previousBookmark, QStringLiteral("上一個書籤"), QStringLiteral(""), QStringLiteral("menuPreviousBookmark:"), false, QStringLiteral("chevron.left"), Rule::document},
        {ID::clearBookmarks, QStringLiteral("清除所有書籤"), QStringLiteral(""), QStringLiteral("menuClearBookmarks:"), true, QStringLiteral("bookmark.slash"), Rule::document},
        {ID::tabBar, QStringLiteral("顯示分頁列"), QStringLiteral(""), QStringLiteral("menuToggleTabBar:"), false, QStringLiteral("rectangle.topthird.inset.filled"), Rule::always},
        {ID::lineNumbers, QStringLiteral("顯示行號"), QStringLiteral("list-numbers"), QStringLiteral("menuToggleLineNumbers:"), false, std::nullopt, Rule::always},
        {ID::invisibles, QStringLiteral("顯示空白字元"), QStringLiteral("eye"), QStringLiteral("menuToggleInvisibles:"), false, std::nullopt, Rule::always},
        {ID::minimap, QStringLiteral("顯示 Minimap"), QStringLiteral("map"), QStringLiteral("menuToggleMinimap:"), false, std::nullopt, Rule::always},
        {ID::highlighting, QStringLiteral("語法高亮"), QStringLiteral(""), QStringLiteral("menuToggleHighlighting:"), false, QStringLiteral("highlighter"), Rule::always},
        {ID::statusBar, QStringLiteral("顯示狀態列"), QStringLiteral(""), QStringLiteral("menuToggleStatusBar:"), false, QStringLiteral("rectangle.bottomthird.inset.filled"), Rule::always},
        {ID::autoIndent, QStringLiteral("自動縮排"), QStringLiteral(""), QStringLiteral("menuToggleAutoIndent:"), false, QStringLiteral("text.alignleft"), Rule::always},
        {ID::softTabs, QStringLiteral("使用空白縮排"), QStringLiteral(""), QStringLiteral("menuToggleSoftTabs:"), true, QStringLiteral("arrow.right.to.line"), Rule::always},
        {ID::wordWrap, QStringLiteral("自動換行"), QStringLiteral("text-wrap"), QStringLiteral("menuToggleWordWrap:"), false, std::nullopt, Rule::always},
        {ID::splitEditor, QStringLiteral("分割編輯器"), QStringLiteral("layout-columns"), QStringLiteral("menuToggleSplitEditor:"), false, std::nullopt, Rule::always},
        {ID::markdownPreviewOnly, QStringLiteral("Markdown 純預覽"), QStringLiteral("eye-off"), QStringLiteral("menuToggleMarkdownPreviewOnly:"), false, std::nullopt, Rule::always},
        {ID::markdownWYSIWYG, QStringLiteral("Markdown WYSIWYG"), QStringLiteral(""), QStringLiteral("menuToggleMarkdownWYSIWYG:"), false, QStringLiteral("rectangle.inset.filled"), Rule::always},
        {ID::widenSplit, QStringLiteral("加寬分割"), QStringLiteral(""), QStringLiteral("menuWidenSplit:"), false, QStringLiteral("arrow.left.and.right"), Rule::always},
        {ID::narrowSplit, QStringLiteral("收窄分割"), QStringLiteral(""), QStringLiteral("menuNarrowSplit:"), false, QStringLiteral("arrow.right.and.line.vertical.and.arrow.left"), Rule::always},
        {ID::paneTwo, QStringLiteral("左右分割"), QStringLiteral("layout-columns"), QStringLiteral("menuSetPaneLayoutTwo:"), false, std::nullopt, Rule::always},
        {ID::paneFour, QStringLiteral("四分割"), QStringLiteral(""), QStringLiteral("menuSetPaneLayoutFour:"), false, QStringLiteral("square.split.2x2"), Rule::always},
        {ID::focusNextPane, QStringLiteral("下一個分割窗格"), QStringLiteral(""), QStringLiteral("menuFocusNextPane:"), true, QStringLiteral("rectangle.split.2x1"), Rule::always},
        {ID::sidebar, QStringLiteral("顯示側邊欄"), QStringLiteral("layout-sidebar"), QStringLiteral("toggleSidebarAction:"), false, std::nullopt, Rule::always},
        {ID::revealCurrentFile, QStringLiteral("在側邊欄顯示目前檔案"), QStringLiteral(""), QStringLiteral("menuRevealCurrentFile:"), false, QStringLiteral("scope"), Rule::always},
        {ID::filterSidebar, QStringLiteral("搜尋側邊欄…"), QStringLiteral(""), QStringLiteral("menuFilterSidebar:"), false, QStringLiteral("line.3.horizontal.decrease.circle"), Rule::always},
        {ID::clearSidebarFilter, QStringLiteral("清除側邊欄篩選"), QStringLiteral(""), QStringLiteral("menuClearSidebarFilter:"), true, QStringLiteral("xmark.circle"), Rule::always},
        {ID::zoomIn, QStringLiteral("放大"), QStringLiteral(""), QStringLiteral("zoomInAction:"), false, QStringLiteral("plus.magnifyingglass"), Rule::always},
        {ID::zoomOut, QStringLiteral("縮小"), QStringLiteral(""), QStringLiteral("zoomOutAction:"), false, QStringLiteral("minus.magnifyingglass"), Rule::always},
        {ID::zoomReset, QStringLiteral("重設縮放"), QStringLiteral(""), QStringLiteral("zoomResetAction:"), true, QStringLiteral("1.magnifyingglass"), Rule::always},
        {ID::pin, QStringLiteral("釘住視窗"), QStringLiteral("pin"), QStringLiteral("toolbarTogglePin:"), false, std::nullopt, Rule::always},
        {ID::smallToolbar, QStringLiteral("小型工具列"), QStringLiteral(""), QStringLiteral("menuToggleSmallToolbar:"), false, QStringLiteral("rectangle.compress.vertical"), Rule::always},
        {ID::preferences, QStringLiteral("偏好設定…"), QStringLiteral("settings"), QStringLiteral("toolbarPreferences:"), false, std::nullopt, Rule::always},
        {ID::theme, QStringLiteral("切換主題"), QStringLiteral("sun"), QStringLiteral("menuToggleTheme:"), true, std::nullopt, Rule::always},
        {ID::outline, QStringLiteral("文件大綱…"), QStringLiteral("list"), QStringLiteral("menuShowDocumentOutline:"), false, std::nullopt, Rule::always},
        {ID::diagnostics, QStringLiteral("診斷…"), QStringLiteral(""), QStringLiteral("menuShowDiagnostics:"), false, QStringLiteral("stethoscope"), Rule::always},
        {ID::grammarStatus, QStringLiteral("語法套件狀態…"), QStringLiteral(""), QStringLiteral("menuShowGrammarDownloads:"), true, QStringLiteral("puzzlepiece.extension"), Rule::always},
        {ID::macroRecord, QStringLiteral("開始／停止錄製巨集"), QStringLiteral("player-record"), QStringLiteral("toolbarMacroRecord:"), false, std::nullopt, Rule::always},
        {ID::macroPlay, QStringLiteral("播放巨集"), QStringLiteral("player-play"), QStringLiteral("toolbarMacroPlay:"), false, std::nullopt, Rule::always},
        {ID::macroSave, QStringLiteral("儲存巨集…"), QStringLiteral(""), QStringLiteral("toolbarMacroSave:"), true, QStringLiteral("square.and.arrow.down"), Rule::macro},
        {ID::nextTab, QStringLiteral("下一個分頁"), QStringLiteral(""), QStringLiteral("menuNextTab:"), false, QStringLiteral("chevron.right"), Rule::always},
        {ID::previousTab, QStringLiteral("上一個分頁"), QStringLiteral(""), QStringLiteral("menuPreviousTab:"), false, QStringLiteral("chevron.left"), Rule::always},
        {ID::moveTabLeft, QStringLiteral("分頁向左移"), QStringLiteral(""), QStringLiteral("menuMoveTabLeft:"), false, QStringLiteral("arrow.left"), Rule::always},
        {ID::moveTabRight, QStringLiteral("分頁向右移"), QStringLiteral(""), QStringLiteral("menuMoveTabRight:"), true, QStringLiteral("arrow.right"), Rule::always},
    };
}

const QHash<FlatToolbarItemID, qsizetype>& indexByID()
{
    static const QHash<FlatToolbarItemID, qsizetype> index = [] {
        QHash<FlatToolbarItemID, qsizetype> built;
        const QList<FlatToolbarItemSpec>& entries = FlatToolbarCatalog::catalog();
        for (qsizetype row = 0; row < entries.size(); ++row)
            built.insert(entries[row].id, row);
        return built;
    }();
    return index;
}

// The strings of a JSON list of strings; none when the value is no such list.
std::optional<QStringList> stringList(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList strings;
    for (const QJsonValue& each : value.toArray()) {
        if (!each.isString())
            return std::nullopt;
        strings.append(each.toString());
    }
    return strings;
}

} // namespace

const QList<FlatToolbarItemSpec>& FlatToolbarCatalog::catalog()
{
    static const QList<FlatToolbarItemSpec> entries = buildCatalog();
    return entries;
}

const FlatToolbarItemSpec* FlatToolbarCatalog::entry(FlatToolbarItemID id)
{
    const auto found = indexByID().constFind(id);
    return found == indexByID().constEnd() ? nullptr : &catalog()[*found];
}

const QList<FlatToolbarItemID>& FlatToolbarCatalog::defaultItemIDs()
{
    static const QList<FlatToolbarItemID> ids{
        ID::newTab, ID::open, ID::openFolder, ID::save,      ID::saveAll,     ID::reload,   ID::print,
        ID::cut,    ID::copy, ID::paste,      ID::undo,      ID::redo,        ID::find,     ID::replace,
        ID::findInFiles, ID::goToLine, ID::wordWrap, ID::lineNumbers, ID::minimap, ID::invisibles, ID::pin,
    };
    return ids;
}

QList<FlatToolbarItemSpec> FlatToolbarCatalog::defaultItems()
{
    QList<FlatToolbarItemSpec> items;
    for (const FlatToolbarItemID id : defaultItemIDs()) {
        if (const FlatToolbarItemSpec* toolbarItem = entry(id))
            items.append(*toolbarItem);
    }
    return items;
}

QList<FlatToolbarItemSpec> FlatToolbarCatalog::itemsFor(const QJsonValue& storedOrder, const QJsonValue& storedHidden,
                                                        bool* malformed)
{
    if (malformed)
        *malformed = false;
    QList<FlatToolbarItemID> order;
    const std::optional<QStringList> stored = storedOrder.isUndefined() ? std::nullopt : stringList(storedOrder);
    if (stored) {
        for (const QString& raw : *stored) {
            if (const std::optional<FlatToolbarItemID> id = FlatToolbarItemIDs::fromRawValue(raw))
                order.append(*id);
        }
    } else {
        if (!storedOrder.isUndefined() && malformed)
            *malformed = true;
        order = defaultItemIDs();
    }

    const QStringList hiddenList = stringList(storedHidden).value_or(QStringList());
    const QSet<QString> hidden(hiddenList.cbegin(), hiddenList.cend());
    QSet<FlatToolbarItemID> seen;
    QList<FlatToolbarItemSpec> items;
    for (const FlatToolbarItemID id : std::as_const(order)) {
        if (id == ID::more || hidden.contains(FlatToolbarItemIDs::rawValue(id)) || seen.contains(id))
            continue;
        seen.insert(id);
        if (const FlatToolbarItemSpec* toolbarItem = entry(id))
            items.append(*toolbarItem);
    }
    return items;
}

QList<FlatToolbarItemSpec> FlatToolbarCatalog::currentItems(const Platform::UserDefaults& defaults)
{
    bool malformed = false;
    QList<FlatToolbarItemSpec> items = itemsFor(defaults.object(orderKey), defaults.object(hiddenKey), &malformed);
    static bool warned = false;
    if (malformed && !std::exchange(warned, true))
        qWarning("The stored toolbar order is not a list of command names; the default toolbar is shown.");
    return items;
}

void FlatToolbarCatalog::storeOrder(Platform::UserDefaults& defaults, const QList<FlatToolbarItemID>& order)
{
    QJsonArray raw;
    for (const FlatToolbarItemID id : order) {
        if (id != ID::more)
            raw.append(FlatToolbarItemIDs::rawValue(id));
    }
    defaults.set(orderKey, raw);
    defaults.removeObject(hiddenKey);
}

void FlatToolbarCatalog::reset(Platform::UserDefaults& defaults)
{
    for (const QString& key : {orderKey, hiddenKey, smallKey, legacyConfigurationKey})
        defaults.removeObject(key);
}
