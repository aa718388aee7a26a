#include "MainMenuTree.h"

namespace {

using Kind = MenuEntry::Kind;
using Target = MenuEntry::Target;
using Role = MenuEntry::Role;

constexpr unsigned cmd = KeyEquivalent::command;
constexpr unsigned shift = KeyEquivalent::shift;
constexpr unsigned opt = KeyEquivalent::option;
constexpr unsigned ctrl = KeyEquivalent::control;

KeyEquivalent key(unsigned modifiers, QChar character)
{
    return {QString(character), modifiers, {}};
}

KeyEquivalent key(unsigned modifiers, const char* text)
{
    return {QString::fromLatin1(text), modifiers, {}};
}

// The key an item gets on Linux where the tables' own cannot serve: Super is the
// desktop's, and no two items may share a key.
QKeySequence desktopKey(QKeyCombination keys)
{
    return QKeySequence(keys);
}

MenuEntry item(const char* title, const char* action, KeyEquivalent keys = {}, const char* image = "")
{
    MenuEntry entry;
    entry.title = QString::fromUtf8(title);
    entry.action = QString::fromLatin1(action);
    entry.key = std::move(keys);
    entry.image = QString::fromLatin1(image);
    return entry;
}

MenuEntry delegateItem(const char* title, const char* action, KeyEquivalent keys = {}, const char* image = "")
{
    MenuEntry entry = item(title, action, std::move(keys), image);
    entry.target = Target::delegate;
    return entry;
}

MenuEntry placeholder(const char* title)
{
    MenuEntry entry;
    entry.title = QString::fromUtf8(title);
    entry.enabled = false;
    return entry;
}

MenuEntry separator()
{
    MenuEntry entry;
    entry.kind = Kind::separator;
    return entry;
}

MenuEntry submenu(const char* title, std::vector<MenuEntry> children, Role role = Role::none)
{
    MenuEntry entry;
    entry.kind = Kind::submenu;
    entry.title = QString::fromUtf8(title);
    entry.role = role;
    entry.children = std::move(children);
    return entry;
}

MenuEntry listItems(Kind kind, const char* action)
{
    MenuEntry entry;
    entry.kind = kind;
    entry.action = QString::fromLatin1(action);
    return entry;
}

MenuEntry applicationMenu()
{
    return submenu("Korvex", {
        delegateItem("關於 Korvex", "showAbout:", {}, "info.circle"),
        separator(),
        delegateItem("偏好設定…", "openPreferences:", key(cmd, ","), "gearshape"),
        separator(),
        item("結束 Korvex", "terminate:", key(cmd, "q")),
    });
}

MenuEntry fileMenu()
{
    return submenu("檔案", {
        delegateItem("新增視窗", "newDocument:", key(cmd, "n"), "macwindow.badge.plus"),
        item("新增分頁", "newTabAction:", key(cmd, "t"), "plus.square"),
        delegateItem("開啟…", "openDocumentFromMenu:", key(cmd, "o"), "folder"),
        delegateItem("開啟資料夾…", "openFolderFromMenu:", key(shift | cmd, "o"), "folder.badge.plus"),
        delegateItem("以 Hex 開啟…", "openHexFromMenu:", key(shift | cmd, "h"), "square.grid.3x3"),
        delegateItem("比對檔案…", "openCompareFromMenu:", key(opt | cmd, "c")),
        delegateItem("與目前分頁比對…", "compareWithCurrentTab:", key(shift | cmd, "c")),
        submenu("最近開啟", {}, Role::recentDocuments),
        separator(),
        item("關閉分頁", "closeCurrentTabAction:", key(cmd, "w"), "xmark"),
        item("重新開啟關閉的分頁", "reopenClosedTabAction:", key(shift | cmd, "t")),
        item("關閉視窗", "performClose:", key(shift | cmd, "w"), "xmark.rectangle"),
        delegateItem("關閉全部", "closeAllWindows:", key(opt | cmd, "w"), "xmark.rectangle"),
        separator(),
        item("儲存", "saveDocument:", key(cmd, "s"), "square.and.arrow.down"),
        item("另存新檔…", "saveDocumentAs:", key(shift | cmd, "s"), "square.and.arrow.down.on.square"),
        separator(),
        item("匯出 Markdown HTML…", "menuExportMarkdownHTML:"),
        item("匯出 Markdown PDF…", "menuExportMarkdownPDF:"),
        item("列印 Markdown 預覽…", "menuPrintMarkdown:", key(ctrl | opt | cmd, "p").onLinux(desktopKey(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_R))),
        delegateItem("全部儲存", "saveAllDocuments:", key(opt | cmd, "s")),
        item("重新載入", "menuReloadDocument:", {}, "arrow.clockwise"),
        separator(),
        submenu("編碼", {listItems(Kind::encodingItems, "menuSetEncoding:")}),
        submenu("以編碼重新載入", {listItems(Kind::encodingItems, "menuReloadWithEncoding:")}),
        submenu("行尾字元", {listItems(Kind::lineEndingItems, "menuSetLineEnding:")}),
        separator(),
        item("頁面設定…", "pageSetup:"),
        item("列印…", "printDocument:", key(cmd, "p")),
        separator(),
        item("結束 Korvex", "terminate:", key(cmd, "q")),
    });
}

MenuEntry editMenu()
{
    MenuEntry csv = submenu("CSV / TSV", {
        item("對齊欄位", "menuAlignDelimitedColumns:"),
        item("依欄位排序…", "menuSortDelimitedColumn:"),
        item("篩選資料列…", "menuFilterDelimited:"),
    });
    csv.translated = false;
    return submenu("編輯", {
        item("復原", "undo:", key(cmd, "z"), "arrow.uturn.backward"),
        item("重做", "redo:", key(shift | cmd, "z"), "arrow.uturn.forward"),
        separator(),
        item("剪下", "cut:", key(cmd, "x"), "scissors"),
        item("複製", "copy:", key(cmd, "c"), "doc.on.doc"),
        item("貼上", "paste:", key(cmd, "v"), "doc.on.clipboard"),
        item("刪除", "delete:", {}, "trash"),
        item("全選", "selectAll:", key(cmd, "a"), "selection.pin.in.out"),
        separator(),
        submenu("轉換大小寫", {
            item("大寫", "menuUppercase:"),
            item("小寫", "menuLowercase:"),
        }),
        submenu("行操作", {
            item("遞增排序", "menuSortLinesAscending:"),
            item("遞減排序", "menuSortLinesDescending:"),
            item("反轉行序", "menuReverseLines:"),
            item("移除重複行", "menuUniqueLines:"),
            item("合併行", "menuJoinLines:"),
            separator(),
            item("複製目前行", "menuDuplicateLine:", key(cmd, "d")),
            item("刪除目前行", "menuDeleteLine:", key(shift | cmd, "k")),
            item("上移一行", "menuMoveLineUp:", key(opt | cmd, KeyEquivalent::upArrow)),
            item("下移一行", "menuMoveLineDown:", key(opt | cmd, KeyEquivalent::downArrow)),
            separator(),
            item("增加縮排", "menuIndentLines:", key(cmd, "]")),
            item("減少縮排", "menuOutdentLines:", key(cmd, "[")),
            separator(),
            item("新增上方游標", "menuAddCursorAbove:", key(ctrl | opt, KeyEquivalent::upArrow).onLinux(desktopKey(Qt::CTRL | Qt::SHIFT | Qt::Key_Up))),
            item("新增下方游標", "menuAddCursorBelow:", key(ctrl | opt, KeyEquivalent::downArrow).onLinux(desktopKey(Qt::CTRL | Qt::SHIFT | Qt::Key_Down))),
            item("取消多重游標", "menuClearExtraCursors:", key(ctrl, KeyEquivalent::escape).onLinux(desktopKey(Qt::SHIFT | Qt::Key_Escape))),
            separator(),
            item("折疊目前區塊", "menuToggleFoldBlock:", key(opt | cmd, "[")),
            item("展開全部折疊", "menuUnfoldAll:", key(opt | cmd, "]")),
            std::move(csv),
        }),
    });
}

MenuEntry searchMenu()
{
    return submenu("搜尋", {
        item("尋找…", "menuShowFind:", key(cmd, "f"), "magnifyingglass"),
        item("取代…", "menuShowReplace:", key(opt | cmd, "f"), "arrow.triangle.2.circlepath"),
        separator(),
        item("找下一個", "menuFindNext:", key(cmd, "g"), "chevron.down"),
        item("找上一個", "menuFindPrevious:", key(shift | cmd, "g"), "chevron.up"),
        item("使用選取內容尋找", "menuFindWithSelection:", key(cmd, "e")),
        item("列出所有結果…", "menuFindAll:"),
        separator(),
        item("前往行…", "menuGoToLine:", key(cmd, "l"), "arrow.right.to.line"),
        item("前往符號…", "menuShowSymbols:", key(shift | cmd, "o").onLinux(desktopKey(Qt::CTRL | Qt::Key_R)), "text.magnifyingglass"),
        item("命令面板…", "menuShowCommandPalette:", key(shift | cmd, "p"), "command"),
        separator(),
        submenu("書籤", {
            item("切換書籤", "menuToggleBookmark:", key(ctrl | cmd, "b").onLinux(desktopKey(Qt::CTRL | Qt::Key_F2))),
            item("下一個書籤", "menuNextBookmark:"),
            item("上一個書籤", "menuPreviousBookmark:"),
            separator(),
            item("清除所有書籤", "menuClearBookmarks:"),
        }),
        separator(),
        delegateItem("在檔案中尋找…", "findInFiles:", key(shift | cmd, "f")),
        delegateItem("在已開啟分頁中尋找…", "findInOpenTabs:"),
        item("搜尋資料夾名稱…", "menuSearchFolderNames:"),
        delegateItem("在檔案中取代…", "replaceInFiles:", key(opt | shift | cmd, "f")),
        delegateItem("復原上次跨檔取代", "undoLastReplaceInFiles:"),
    });
}

MenuEntry viewMenu()
{
    return submenu("檢視", {
        item("顯示分頁列", "menuToggleTabBar:", {}, "rectangle.topthird.inset.filled"),
        item("顯示行號", "menuToggleLineNumbers:"),
        item("顯示空白字元", "menuToggleInvisibles:", {}, "paragraphsign"),
        item("顯示 Minimap", "menuToggleMinimap:", {}, "rectangle.split.3x1"),
        item("語法高亮", "menuToggleHighlighting:", {}, "textformat.abc"),
        item("顯示狀態列", "menuToggleStatusBar:", {}, "rectangle.bottomthird.inset.filled"),
        item("自動縮排", "menuToggleAutoIndent:", {}, "increase.indent"),
        item("使用空白縮排", "menuToggleSoftTabs:", {}, "space"),
        item("分割編輯器", "menuToggleSplitEditor:", key(opt | cmd, "\\"), "rectangle.split.2x1"),
        item("Markdown 預覽", "menuToggleSplitEditor:", key(opt | cmd, "p")),
        item("Markdown 純預覽", "menuToggleMarkdownPreviewOnly:", key(opt | shift | cmd, "p")),
        item("Markdown WYSIWYG", "menuToggleMarkdownWYSIWYG:"),
        item("允許遠端 Markdown 圖片", "menuToggleMarkdownRemoteImages:"),
        item("允許 Markdown 原始 HTML", "menuToggleMarkdownRawHTML:"),
        delegateItem("在新視窗並排", "openCurrentInSplitWindow:", {}, "macwindow.on.rectangle"),
        item("加寬分割", "menuWidenSplit:"),
        item("收窄分割", "menuNarrowSplit:"),
        item("自動換行", "menuToggleWordWrap:"),
        item("顯示側邊欄", "toggleSidebarAction:", key(ctrl | cmd, "0").onLinux(desktopKey(Qt::CTRL | Qt::ALT | Qt::Key_0))),
        item("在側邊欄顯示目前檔案", "menuRevealCurrentFile:", key(shift | cmd, "e"), "sidebar.left"),
        item("搜尋側邊欄…", "menuFilterSidebar:", key(ctrl | cmd, "f").onLinux(desktopKey(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_E)), "line.3.horizontal.decrease.circle"),
        item("清除側邊欄篩選", "menuClearSidebarFilter:"),
        separator(),
        item("放大", "zoomInAction:", key(cmd, "="), "plus.magnifyingglass"),
        item("縮小", "zoomOutAction:", key(cmd, "-"), "minus.magnifyingglass"),
        item("重設縮放", "zoomResetAction:", key(cmd, "0"), "arrow.counterclockwise"),
        separator(),
        item("最上層顯示", "toggleWindowPin", key(shift | cmd, "p").onLinux(desktopKey(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_T)), "pin"),
        separator(),
        item("小型工具列", "menuToggleSmallToolbar:", {}, "rectangle.compress.vertical"),
        item("自訂工具列…", "menuCustomizeToolbar:", {}, "slider.horizontal.3"),
        item("重設工具列", "menuResetToolbar:", {}, "arrow.counterclockwise"),
        item("切換主題", "menuToggleTheme:", {}, "circle.lefthalf.filled"),
        submenu("主題", {}, Role::editorThemes),
    });
}

MenuEntry insertMenu()
{
    return submenu("插入", {
        item("日期與時間", "menuInsertDateTime:", {}, "calendar"),
        item("文件路徑", "menuInsertFilePath:", {}, "link"),
        separator(),
        item("特殊字元…", "orderFrontCharacterPalette:", {}, "character.cursor.ibeam"),
        placeholder("剪貼簿記錄"),
        submenu("Markdown", {
            item("粗體", "menuMarkdownBold:", key(cmd, "b")),
            item("斜體", "menuMarkdownItalic:", key(cmd, "i")),
            item("行內程式碼", "menuMarkdownInlineCode:"),
            item("程式碼區塊", "menuMarkdownCodeBlock:"),
            item("連結", "menuMarkdownLink:", key(cmd, "k")),
            item("標題", "menuMarkdownHeading:", key(cmd, "1")),
            item("清單", "menuMarkdownList:", key(shift | cmd, "l")),
            item("工作清單", "menuMarkdownTask:"),
            item("引用", "menuMarkdownQuote:"),
            item("表格", "menuMarkdownTable:"),
        }),
    });
}

MenuEntry toolsMenu(bool hasBundledPacks)
{
    return submenu("工具", {
        delegateItem("偏好設定…", "openPreferences:", key(cmd, ","), "gearshape"),
        separator(),
        item("文件大綱…", "menuShowDocumentOutline:", key(ctrl | cmd, "o").onLinux(desktopKey(Qt::CTRL | Qt::ALT | Qt::Key_O)), "list.bullet.indent"),
        item("診斷…", "menuShowDiagnostics:", key(opt | cmd, "e"), "exclamationmark.triangle"),
        // The language server's commands; without a server that answers, each one beeps.
        submenu("語言服務", {
            item("懸停資訊", "menuShowHover:"),
            item("顯示補全", "menuShowCompletions:"),
            item("簽章說明", "menuSignatureHelp:"),
            separator(),
            item("前往定義", "menuGoToDefinition:"),
            item("重新命名符號", "menuRenameSymbol:"),
            item("程式碼動作…", "menuCodeActions:"),
            item("格式化文件", "menuFormatDocument:"),
            separator(),
            item("工作區符號…", "menuWorkspaceSymbols:"),
            item("呼叫階層…", "menuCallHierarchy:"),
            separator(),
            item("顯示 Inlay Hints", "menuToggleInlayHints:"),
            item("顯示 Code Lens", "menuToggleCodeLens:"),
        }),
        hasBundledPacks ? item("語法套件狀態…", "menuShowGrammarDownloads:", {}, "shippingbox")
                        : item("語法下載狀態…", "menuShowGrammarDownloads:", {}, "arrow.down.circle"),
    });
}

MenuEntry macroMenu()
{
    return submenu("巨集", {
        delegateItem("開始／停止錄製巨集", "toggleMacroRecording:", key(opt | cmd, "m"), "record.circle"),
        delegateItem("播放巨集", "playMacro:", key(opt | cmd, "p").onLinux(desktopKey(Qt::CTRL | Qt::SHIFT | Qt::Key_M)), "play.circle"),
        delegateItem("儲存巨集…", "saveMacro:", {}, "square.and.arrow.down"),
        submenu("已儲存的巨集", {}, Role::savedMacros),
    });
}

MenuEntry windowMenu()
{
    return submenu("視窗", {
        item("最小化", "performMiniaturize:", key(cmd, "m"), "minus.circle"),
        item("縮放", "performZoom:", {}, "arrow.up.left.and.arrow.down.right"),
        separator(),
        item("下一個分頁", "menuNextTab:", key(ctrl, KeyEquivalent::tab).onLinux(desktopKey(Qt::CTRL | Qt::Key_Tab)), "chevron.right"),
        item("上一個分頁", "menuPreviousTab:", key(ctrl | shift, KeyEquivalent::tab).onLinux(desktopKey(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)), "chevron.left"),
        item("分頁向左移", "menuMoveTabLeft:", key(ctrl | shift | cmd, KeyEquivalent::leftArrow).onLinux(desktopKey(Qt::CTRL | Qt::SHIFT | Qt::Key_PageUp))),
        item("分頁向右移", "menuMoveTabRight:", key(ctrl | shift | cmd, KeyEquivalent::rightArrow).onLinux(desktopKey(Qt::CTRL | Qt::SHIFT | Qt::Key_PageDown))),
        separator(),
        item("帶到最前", "arrangeInFront:"),
    });
}

MenuEntry helpMenu()
{
    return submenu("說明", {
        placeholder("Korvex 說明"),
        delegateItem("關於 Korvex", "showAbout:", {}, "info.circle"),
    });
}

} // namespace

std::vector<MenuEntry> MainMenuTree::menus(bool hasBundledPacks)
{
    return {applicationMenu(), fileMenu(),  editMenu(),   searchMenu(), viewMenu(),
            insertMenu(),      toolsMenu(hasBundledPacks), macroMenu(), windowMenu(), helpMenu()};
}

namespace {

const KeyEquivalent* findKey(const std::vector<MenuEntry>& entries, const QString& selector)
{
    for (const MenuEntry& entry : entries) {
        if (entry.action == selector && !entry.key.keySequence().isEmpty())
            return &entry.key;
        if (const KeyEquivalent* found = findKey(entry.children, selector))
            return found;
    }
    return nullptr;
}

} // namespace

KeyEquivalent MainMenuTree::keyFor(const QString& selector)
{
    static const std::vector<MenuEntry> tree = menus(false);
    const KeyEquivalent* key = findKey(tree, selector);
    return key ? *key : KeyEquivalent{};
}
