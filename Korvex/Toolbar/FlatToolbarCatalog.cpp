#include "FlatToolbarCatalog.h"

#include <Korvex/Commands/CommandRegistry.h>
#include <Korvex/Commands/CommandPaletteCommandIds.h>
#include <Korvex/Commands/DelegateCommandIds.h>
#include <Korvex/Editor/EditorCommandIds.h>
#include <Korvex/Editor/Find/FindCommandIds.h>
#include <Korvex/Editor/Language/LanguageCommandIds.h>
#include <Korvex/Editor/MarkdownMode/MarkdownCommandIds.h>
#include <Korvex/Sidebar/SidebarCommandIds.h>
#include <Korvex/Commands/StandardCommandIds.h>
#include "ToolbarCommandIds.h"
#include <Platform/Foundation/UserDefaults.h>

#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <QtGlobal>

#include <utility>

namespace {

using ID = FlatToolbarItemID;

// Each button's command, in identifier order; `true`: the command closes a group.
struct Place {
    FlatToolbarItemID item;
    const char* command;
    bool groupEnd = false;
};

const Place places[] = {
    {ID::newTab, EditorCommandIds::newTabAction},
    {ID::newWindow, DelegateCommandIds::newDocument},
    {ID::open, DelegateCommandIds::openDocumentFromMenu},
    {ID::openFolder, DelegateCommandIds::openFolderFromMenu},
    {ID::openHex, DelegateCommandIds::openHexFromMenu, true},
    {ID::save, EditorCommandIds::saveDocument},
    {ID::saveAs, EditorCommandIds::saveDocumentAs},
    {ID::saveAll, DelegateCommandIds::saveAllDocuments},
    {ID::reload, EditorCommandIds::reloadDocument},
    {ID::print, EditorCommandIds::printDocument, true},
    {ID::closeTab, EditorCommandIds::closeCurrentTabAction},
    {ID::reopenClosedTab, EditorCommandIds::reopenClosedTabAction, true},
    {ID::compare, DelegateCommandIds::openCompareFromMenu},
    {ID::compareCurrent, DelegateCommandIds::compareWithCurrentTab},
    {ID::markdownPreview, MarkdownCommandIds::toolbarMarkdownPreview},
    {ID::exportMarkdownHTML, MarkdownCommandIds::exportMarkdownHTML},
    {ID::exportMarkdownPDF, MarkdownCommandIds::exportMarkdownPDF, true},
    {ID::cut, StandardCommandIds::cut},
    {ID::copy, StandardCommandIds::copy},
    {ID::paste, StandardCommandIds::paste},
    {ID::selectAll, StandardCommandIds::selectAll, true},
    {ID::undo, StandardCommandIds::undo},
    {ID::redo, StandardCommandIds::redo, true},
    {ID::uppercase, EditorCommandIds::uppercase},
    {ID::lowercase, EditorCommandIds::lowercase},
    {ID::sortLinesAsc, EditorCommandIds::sortLinesAscending},
    {ID::sortLinesDesc, EditorCommandIds::sortLinesDescending},
    {ID::reverseLines, EditorCommandIds::reverseLines},
    {ID::uniqueLines, EditorCommandIds::uniqueLines},
    {ID::joinLines, EditorCommandIds::joinLines, true},
    {ID::duplicateLine, EditorCommandIds::duplicateLine},
    {ID::deleteLine, EditorCommandIds::deleteLine},
    {ID::moveLineUp, EditorCommandIds::moveLineUp},
    {ID::moveLineDown, EditorCommandIds::moveLineDown},
    {ID::indentLines, EditorCommandIds::indentLines},
    {ID::outdentLines, EditorCommandIds::outdentLines, true},
    {ID::csvAlignColumns, EditorCommandIds::alignDelimitedColumns},
    {ID::csvSortColumn, EditorCommandIds::sortDelimitedColumn},
    {ID::csvFilterRows, EditorCommandIds::filterDelimited, true},
    {ID::addCursorAbove, EditorCommandIds::addCursorAbove},
    {ID::addCursorBelow, EditorCommandIds::addCursorBelow},
    {ID::clearExtraCursors, EditorCommandIds::clearExtraCursors, true},
    {ID::foldBlock, EditorCommandIds::toggleFoldBlock},
    {ID::unfoldAll, EditorCommandIds::unfoldAll},
    {ID::insertDateTime, EditorCommandIds::insertDateTime},
    {ID::insertFilePath, EditorCommandIds::insertFilePath, true},
    {ID::markdownBold, MarkdownCommandIds::markdownBold},
    {ID::markdownItalic, MarkdownCommandIds::markdownItalic},
    {ID::markdownInlineCode, MarkdownCommandIds::markdownInlineCode},
    {ID::markdownCodeBlock, MarkdownCommandIds::markdownCodeBlock},
    {ID::markdownLink, MarkdownCommandIds::markdownLink},
    {ID::markdownHeading, MarkdownCommandIds::markdownHeading},
    {ID::markdownList, MarkdownCommandIds::markdownList},
    {ID::markdownTask, MarkdownCommandIds::markdownTask},
    {ID::markdownQuote, MarkdownCommandIds::markdownQuote},
    {ID::markdownTable, MarkdownCommandIds::markdownTable, true},
    {ID::find, FindCommandIds::showFind},
    {ID::replace, FindCommandIds::showReplace},
    {ID::findNext, FindCommandIds::findNext},
    {ID::findPrevious, FindCommandIds::findPrevious},
    {ID::findSelection, FindCommandIds::findWithSelection},
    {ID::findAll, FindCommandIds::findAll},
    {ID::goToLine, EditorCommandIds::goToLine, true},
    {ID::commandPalette, CommandPaletteCommandIds::showCommandPalette},
    {ID::symbolPalette, CommandPaletteCommandIds::showSymbols, true},
    {ID::findInFiles, DelegateCommandIds::findInFiles},
    {ID::findInOpenTabs, DelegateCommandIds::findInOpenTabs},
    {ID::replaceInFiles, DelegateCommandIds::replaceInFiles},
    {ID::undoLastReplaceInFiles, DelegateCommandIds::undoLastReplaceInFiles},
    {ID::searchFolderNames, LanguageCommandIds::searchFolderNames, true},
    {ID::toggleBookmark, EditorCommandIds::toggleBookmark},
    {ID::nextBookmark, EditorCommandIds::nextBookmark},
    {ID::previousBookmark, EditorCommandIds::previousBookmark},
    {ID::clearBookmarks, EditorCommandIds::clearBookmarks, true},
    {ID::tabBar, EditorCommandIds::toggleTabBar},
    {ID::lineNumbers, EditorCommandIds::toggleLineNumbers},
    {ID::invisibles, EditorCommandIds::toggleInvisibles},
    {ID::minimap, EditorCommandIds::toggleMinimap},
    {ID::highlighting, EditorCommandIds::toggleHighlighting},
    {ID::statusBar, EditorCommandIds::toggleStatusBar},
    {ID::autoIndent, EditorCommandIds::toggleAutoIndent},
    {ID::softTabs, EditorCommandIds::toggleSoftTabs, true},
    {ID::wordWrap, EditorCommandIds::toggleWordWrap},
    {ID::splitEditor, EditorCommandIds::toggleSplitEditor},
    {ID::markdownPreviewOnly, MarkdownCommandIds::toggleMarkdownPreviewOnly},
    {ID::markdownWYSIWYG, MarkdownCommandIds::toggleMarkdownWYSIWYG},
    {ID::widenSplit, EditorCommandIds::widenSplit},
    {ID::narrowSplit, EditorCommandIds::narrowSplit},
    {ID::paneTwo, EditorCommandIds::setPaneLayoutTwo},
    {ID::paneFour, EditorCommandIds::setPaneLayoutFour},
    {ID::focusNextPane, EditorCommandIds::focusNextPane, true},
    {ID::sidebar, SidebarCommandIds::toggleSidebarAction},
    {ID::revealCurrentFile, SidebarCommandIds::revealCurrentFile},
    {ID::filterSidebar, SidebarCommandIds::filterSidebar},
    {ID::clearSidebarFilter, SidebarCommandIds::clearSidebarFilter, true},
    {ID::zoomIn, EditorCommandIds::zoomInAction},
    {ID::zoomOut, EditorCommandIds::zoomOutAction},
    {ID::zoomReset, EditorCommandIds::zoomResetAction, true},
    {ID::pin, EditorCommandIds::toggleWindowPin},
    {ID::smallToolbar, ToolbarCommandIds::toggleSmallToolbar},
    {ID::preferences, DelegateCommandIds::openPreferences},
    {ID::theme, EditorCommandIds::toggleTheme, true},
    {ID::outline, SidebarCommandIds::showDocumentOutline},
    {ID::diagnostics, SidebarCommandIds::showDiagnostics},
    {ID::grammarStatus, LanguageCommandIds::showGrammarDownloads, true},
    {ID::macroRecord, DelegateCommandIds::toggleMacroRecording},
    {ID::macroPlay, DelegateCommandIds::playMacro},
    {ID::macroSave, DelegateCommandIds::saveMacro, true},
    {ID::nextTab, EditorCommandIds::nextTab},
    {ID::previousTab, EditorCommandIds::previousTab},
    {ID::moveTabLeft, EditorCommandIds::moveTabLeft},
    {ID::moveTabRight, EditorCommandIds::moveTabRight, true},
};

QList<FlatToolbarItemSpec> buildCatalog(const CommandRegistry& registry)
{
    QList<FlatToolbarItemSpec> entries;
    for (const Place& place : places) {
        FlatToolbarItemSpec entry;
        entry.id = place.item;
        entry.action = QString::fromLatin1(place.command);
        entry.groupEnd = place.groupEnd;
        if (const CommandDescription* description = registry.description(entry.action)) {
            entry.labelKey = QString::fromUtf8(description->toolbar.title ? description->toolbar.title : description->title);
            entry.iconName = QString::fromLatin1(description->toolbar.icon);
            if (description->toolbar.symbol)
                entry.fallbackSymbol = QString::fromLatin1(description->toolbar.symbol);
            entry.enabling = description->enabling;
        }
        entries.append(std::move(entry));
    }
    return entries;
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
    static const QList<FlatToolbarItemSpec> entries = buildCatalog(CommandRegistry::shared());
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
