#include "MainMenuTree.h"

#include <Korvex/Commands/CommandPaletteCommandIds.h>
#include <Korvex/Commands/DelegateCommandIds.h>
#include <Korvex/Commands/StandardCommandIds.h>
#include <Korvex/Editor/EditorCommandIds.h>
#include <Korvex/Editor/Find/FindCommandIds.h>
#include <Korvex/Editor/Language/LanguageCommandIds.h>
#include <Korvex/Editor/MarkdownMode/MarkdownCommandIds.h>
#include <Korvex/Sidebar/SidebarCommandIds.h>
#include <Korvex/Toolbar/ToolbarCommandIds.h>



namespace {

using Kind = MenuEntry::Kind;
using Target = MenuEntry::Target;
using Role = MenuEntry::Role;
using namespace KeyEquivalents;

// An item of a registered command: its title, key and image are the command's own
// (CommandDescription) and filled in when the tree is built.
MenuEntry item(const char* id)
{
    MenuEntry entry;
    entry.action = QString::fromLatin1(id);
    return entry;
}

MenuEntry delegateItem(const char* id)
{
    MenuEntry entry = item(id);
    entry.target = Target::delegate;
    return entry;
}

// An item that shows a command under another face than its own.
MenuEntry face(MenuEntry entry, const char* title, KeyEquivalent keys, const char* image = "")
{
    entry.title = QString::fromUtf8(title);
    entry.key = std::move(keys);
    entry.image = QString::fromLatin1(image);
    entry.ownFace = true;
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
        delegateItem(DelegateCommandIds::showAbout),
        separator(),
        delegateItem(DelegateCommandIds::openPreferences),
        separator(),
        item(StandardCommandIds::terminate),
    });
}

MenuEntry fileMenu()
{
    return submenu("檔案", {
        delegateItem(DelegateCommandIds::newDocument),
        item(EditorCommandIds::newTabAction),
        delegateItem(DelegateCommandIds::openDocumentFromMenu),
        delegateItem(DelegateCommandIds::openFolderFromMenu),
        delegateItem(DelegateCommandIds::openHexFromMenu),
        delegateItem(DelegateCommandIds::openCompareFromMenu),
        delegateItem(DelegateCommandIds::compareWithCurrentTab),
        submenu("最近開啟", {}, Role::recentDocuments),
        separator(),
        item(EditorCommandIds::closeCurrentTabAction),
        item(EditorCommandIds::reopenClosedTabAction),
        item(StandardCommandIds::performClose),
        delegateItem(DelegateCommandIds::closeAllWindows),
        separator(),
        item(EditorCommandIds::saveDocument),
        item(EditorCommandIds::saveDocumentAs),
        separator(),
        item(MarkdownCommandIds::exportMarkdownHTML),
        item(MarkdownCommandIds::exportMarkdownPDF),
        item(MarkdownCommandIds::printMarkdown),
        delegateItem(DelegateCommandIds::saveAllDocuments),
        item(EditorCommandIds::reloadDocument),
        separator(),
        submenu("編碼", {listItems(Kind::encodingItems, EditorCommandIds::setEncoding)}),
        submenu("以編碼重新載入", {listItems(Kind::encodingItems, EditorCommandIds::reloadWithEncoding)}),
        submenu("行尾字元", {listItems(Kind::lineEndingItems, EditorCommandIds::setLineEnding)}),
        separator(),
        item(EditorCommandIds::pageSetup),
        item(EditorCommandIds::printDocument),
        separator(),
        item(StandardCommandIds::terminate),
    });
}

MenuEntry editMenu()
{
    MenuEntry csv = submenu("CSV / TSV", {
        item(EditorCommandIds::alignDelimitedColumns),
        item(EditorCommandIds::sortDelimitedColumn),
        item(EditorCommandIds::filterDelimited),
    });
    csv.translated = false;
    return submenu("編輯", {
        item(StandardCommandIds::undo),
        item(StandardCommandIds::redo),
        separator(),
        item(StandardCommandIds::cut),
        item(StandardCommandIds::copy),
        item(StandardCommandIds::paste),
        item(StandardCommandIds::deleteSelection),
        item(StandardCommandIds::selectAll),
        separator(),
        submenu("轉換大小寫", {
            item(EditorCommandIds::uppercase),
            item(EditorCommandIds::lowercase),
        }),
        submenu("行操作", {
            item(EditorCommandIds::sortLinesAscending),
            item(EditorCommandIds::sortLinesDescending),
            item(EditorCommandIds::reverseLines),
            item(EditorCommandIds::uniqueLines),
            item(EditorCommandIds::joinLines),
            separator(),
            item(EditorCommandIds::duplicateLine),
            item(EditorCommandIds::deleteLine),
            item(EditorCommandIds::moveLineUp),
            item(EditorCommandIds::moveLineDown),
            separator(),
            item(EditorCommandIds::indentLines),
            item(EditorCommandIds::outdentLines),
            separator(),
            item(EditorCommandIds::addCursorAbove),
            item(EditorCommandIds::addCursorBelow),
            item(EditorCommandIds::clearExtraCursors),
            separator(),
            item(EditorCommandIds::toggleFoldBlock),
            item(EditorCommandIds::unfoldAll),
            std::move(csv),
        }),
    });
}

MenuEntry searchMenu()
{
    return submenu("搜尋", {
        item(FindCommandIds::showFind),
        item(FindCommandIds::showReplace),
        separator(),
        item(FindCommandIds::findNext),
        item(FindCommandIds::findPrevious),
        item(FindCommandIds::findWithSelection),
        item(FindCommandIds::findAll),
        separator(),
        item(EditorCommandIds::goToLine),
        item(CommandPaletteCommandIds::showSymbols),
        item(CommandPaletteCommandIds::showCommandPalette),
        separator(),
        submenu("書籤", {
            item(EditorCommandIds::toggleBookmark),
            item(EditorCommandIds::nextBookmark),
            item(EditorCommandIds::previousBookmark),
            separator(),
            item(EditorCommandIds::clearBookmarks),
        }),
        separator(),
        delegateItem(DelegateCommandIds::findInFiles),
        delegateItem(DelegateCommandIds::findInOpenTabs),
        item(LanguageCommandIds::searchFolderNames),
        delegateItem(DelegateCommandIds::replaceInFiles),
        delegateItem(DelegateCommandIds::undoLastReplaceInFiles),
    });
}

MenuEntry viewMenu()
{
    return submenu("檢視", {
        item(EditorCommandIds::toggleTabBar),
        item(EditorCommandIds::toggleLineNumbers),
        item(EditorCommandIds::toggleInvisibles),
        item(EditorCommandIds::toggleMinimap),
        item(EditorCommandIds::toggleHighlighting),
        item(EditorCommandIds::toggleStatusBar),
        item(EditorCommandIds::toggleAutoIndent),
        item(EditorCommandIds::toggleSoftTabs),
        item(EditorCommandIds::toggleSplitEditor),
        // The same switch a second time, under the name a Markdown writer looks for.
        face(item(EditorCommandIds::toggleSplitEditor), "Markdown 預覽", key(opt | cmd, "p")),
        item(MarkdownCommandIds::toggleMarkdownPreviewOnly),
        item(MarkdownCommandIds::toggleMarkdownWYSIWYG),
        item(MarkdownCommandIds::toggleMarkdownRemoteImages),
        item(MarkdownCommandIds::toggleMarkdownRawHTML),
        delegateItem(DelegateCommandIds::openCurrentInSplitWindow),
        item(EditorCommandIds::widenSplit),
        item(EditorCommandIds::narrowSplit),
        item(EditorCommandIds::toggleWordWrap),
        item(SidebarCommandIds::toggleSidebarAction),
        item(SidebarCommandIds::revealCurrentFile),
        item(SidebarCommandIds::filterSidebar),
        item(SidebarCommandIds::clearSidebarFilter),
        separator(),
        item(EditorCommandIds::zoomInAction),
        item(EditorCommandIds::zoomOutAction),
        item(EditorCommandIds::zoomResetAction),
        separator(),
        item(EditorCommandIds::toggleWindowPin),
        separator(),
        item(ToolbarCommandIds::toggleSmallToolbar),
        item(ToolbarCommandIds::customizeToolbar),
        item(ToolbarCommandIds::resetToolbar),
        item(EditorCommandIds::toggleTheme),
        submenu("主題", {}, Role::editorThemes),
    });
}

MenuEntry insertMenu()
{
    return submenu("插入", {
        item(EditorCommandIds::insertDateTime),
        item(EditorCommandIds::insertFilePath),
        separator(),
        item(StandardCommandIds::orderFrontCharacterPalette),
        placeholder("剪貼簿記錄"),
        submenu("Markdown", {
            item(MarkdownCommandIds::markdownBold),
            item(MarkdownCommandIds::markdownItalic),
            item(MarkdownCommandIds::markdownInlineCode),
            item(MarkdownCommandIds::markdownCodeBlock),
            item(MarkdownCommandIds::markdownLink),
            item(MarkdownCommandIds::markdownHeading),
            item(MarkdownCommandIds::markdownList),
            item(MarkdownCommandIds::markdownTask),
            item(MarkdownCommandIds::markdownQuote),
            item(MarkdownCommandIds::markdownTable),
        }),
    });
}

MenuEntry toolsMenu(bool hasBundledPacks)
{
    return submenu("工具", {
        delegateItem(DelegateCommandIds::openPreferences),
        separator(),
        item(SidebarCommandIds::showDocumentOutline),
        item(SidebarCommandIds::showDiagnostics),
        // The language server's commands; without a server that answers, each one beeps.
        submenu("語言服務", {
            item(LanguageCommandIds::showHover),
            item(LanguageCommandIds::showCompletions),
            item(LanguageCommandIds::signatureHelp),
            separator(),
            item(LanguageCommandIds::goToDefinition),
            item(LanguageCommandIds::renameSymbol),
            item(LanguageCommandIds::codeActions),
            item(LanguageCommandIds::formatDocument),
            separator(),
            item(LanguageCommandIds::workspaceSymbols),
            item(LanguageCommandIds::callHierarchy),
            separator(),
            item(LanguageCommandIds::toggleInlayHints),
            item(LanguageCommandIds::toggleCodeLens),
        }),
        // Without bundled packs the panel shows downloads.
        hasBundledPacks ? item(LanguageCommandIds::showGrammarDownloads)
                        : face(item(LanguageCommandIds::showGrammarDownloads), "語法下載狀態…", {}, "arrow.down.circle"),
    });
}

MenuEntry macroMenu()
{
    return submenu("巨集", {
        delegateItem(DelegateCommandIds::toggleMacroRecording),
        delegateItem(DelegateCommandIds::playMacro),
        delegateItem(DelegateCommandIds::saveMacro),
        submenu("已儲存的巨集", {}, Role::savedMacros),
    });
}

MenuEntry windowMenu()
{
    return submenu("視窗", {
        item(StandardCommandIds::performMiniaturize),
        item(StandardCommandIds::performZoom),
        separator(),
        item(EditorCommandIds::nextTab),
        item(EditorCommandIds::previousTab),
        item(EditorCommandIds::moveTabLeft),
        item(EditorCommandIds::moveTabRight),
        separator(),
        item(StandardCommandIds::arrangeInFront),
    });
}

MenuEntry helpMenu()
{
    return submenu("說明", {
        placeholder("Korvex 說明"),
        delegateItem(DelegateCommandIds::showAbout),
    });
}

} // namespace

namespace {

void fillFromCommands(std::vector<MenuEntry>& entries, const CommandRegistry& registry)
{
    for (MenuEntry& entry : entries) {
        fillFromCommands(entry.children, registry);
        if (entry.kind != Kind::item || entry.action.isEmpty() || entry.ownFace)
            continue;
        if (const CommandDescription* description = registry.description(entry.action)) {
            entry.title = QString::fromUtf8(description->title);
            entry.key = description->key;
            entry.image = QString::fromLatin1(description->image);
        }
    }
}

} // namespace

std::vector<MenuEntry> MainMenuTree::menus(bool hasBundledPacks, const CommandRegistry& registry)
{
    std::vector<MenuEntry> tree{applicationMenu(), fileMenu(),  editMenu(),   searchMenu(), viewMenu(),
                                insertMenu(),      toolsMenu(hasBundledPacks), macroMenu(), windowMenu(), helpMenu()};
    fillFromCommands(tree, registry);
    return tree;
}

KeyEquivalent MainMenuTree::keyFor(const QString& selector, const CommandRegistry& registry)
{
    const CommandDescription* description = registry.description(selector);
    return description ? description->key : KeyEquivalent{};
}
