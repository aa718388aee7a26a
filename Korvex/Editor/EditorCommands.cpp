#include "EditorCommands.h"

#include "EditorViewController.h"

#include <QAction>
#include <QHash>
#include <QSet>

#include <functional>

namespace {

using Command = std::function<void(EditorViewController&, QAction*)>;

// A feature that is not part of the editor yet: the item stays and does nothing.
const Command notBuiltYet = [](EditorViewController&, QAction*) {};

const QHash<QString, Command>& commandTable()
{
    static const QHash<QString, Command> table = [] {
        QHash<QString, Command> commands;
        const auto run = [&commands](const char* selector, Command command) {
            commands.insert(QString::fromLatin1(selector), std::move(command));
        };
        const auto later = [&commands](std::initializer_list<const char*> selectors) {
            for (const char* selector : selectors)
                commands.insert(QString::fromLatin1(selector), notBuiltYet);
        };

        // Documents, saving and zoom of the editor controller.
        run("newTabAction:", [](EditorViewController& editor, QAction*) { editor.newTabAction(); });
        run("saveDocument:", [](EditorViewController& editor, QAction*) { editor.saveDocument(); });
        run("saveDocumentAs:", [](EditorViewController& editor, QAction*) { editor.saveDocumentAs(); });
        run("menuReloadDocument:", [](EditorViewController& editor, QAction*) { editor.menuReloadDocument(); });
        run("zoomInAction:", [](EditorViewController& editor, QAction*) { editor.zoomInAction(); });
        run("zoomOutAction:", [](EditorViewController& editor, QAction*) { editor.zoomOutAction(); });
        run("closeCurrentTabAction:", [](EditorViewController& editor, QAction*) { editor.closeCurrentTabAction(); });
        run("reopenClosedTabAction:", [](EditorViewController& editor, QAction*) { editor.reopenClosedTabAction(); });
        // Forwarding actions.
        run("menuGoToLine:", [](EditorViewController& editor, QAction*) { editor.goToLine(); });
        later({"menuShowFind:", "menuShowReplace:", "menuFindWithSelection:", "menuFindAll:", "menuFindNext:",
               "menuFindPrevious:", "menuShowCommandPalette:", "menuShowSymbols:"});

        // Line blocks, delimited text, case, insertion, encodings.
        later({"menuSortLinesAscending:", "menuSortLinesDescending:", "menuReverseLines:", "menuUniqueLines:",
               "menuJoinLines:", "menuDuplicateLine:", "menuDeleteLine:", "menuMoveLineUp:", "menuMoveLineDown:",
               "menuIndentLines:", "menuOutdentLines:", "menuAlignDelimitedColumns:", "menuSortDelimitedColumn:",
               "menuFilterDelimited:", "menuUppercase:", "menuLowercase:", "menuInsertDateTime:",
               "menuInsertFilePath:", "menuSetEncoding:", "menuReloadWithEncoding:", "menuSetLineEnding:"});
        // View and font switches, printing.
        later({"zoomResetAction:", "menuToggleLineNumbers:", "menuToggleInvisibles:", "menuToggleMinimap:",
               "menuToggleStatusBar:", "menuToggleHighlighting:", "menuToggleWordWrap:", "menuToggleAutoIndent:",
               "menuToggleSoftTabs:", "menuToggleTheme:", "printDocument:", "pageSetup:"});
        // Tabs, window, carets, sidebar; bookmarks.
        later({"menuMoveTabLeft:", "menuMoveTabRight:", "menuNextTab:", "menuPreviousTab:", "menuToggleTabBar:",
               "menuToggleFullScreen:", "menuAddCursorAbove:", "menuAddCursorBelow:", "menuClearExtraCursors:",
               "toggleWindowPin", "menuRevealCurrentFile:", "menuFilterSidebar:", "menuClearSidebarFilter:",
               "toggleSidebarAction:", "menuToggleBookmark:", "menuNextBookmark:",
               "menuPreviousBookmark:", "menuClearBookmarks:"});
        // Commands of the split editor, folding, Markdown, the toolbar and the
        // language services, which reach the editor controller too.
        run("menuToggleSplitEditor:", [](EditorViewController& editor, QAction*) { editor.menuToggleSplitEditor(); });
        run("menuWidenSplit:", [](EditorViewController& editor, QAction*) { editor.menuWidenSplit(); });
        run("menuNarrowSplit:", [](EditorViewController& editor, QAction*) { editor.menuNarrowSplit(); });
        run("menuSetPaneLayoutSingle:", [](EditorViewController& editor, QAction*) { editor.menuSetPaneLayoutSingle(); });
        run("menuSetPaneLayoutTwo:", [](EditorViewController& editor, QAction*) { editor.menuSetPaneLayoutTwo(); });
        run("menuSetPaneLayoutFour:", [](EditorViewController& editor, QAction*) { editor.menuSetPaneLayoutFour(); });
        run("menuFocusNextPane:", [](EditorViewController& editor, QAction*) { editor.menuFocusNextPane(); });
        // Folding acts on the pane whose text view has the focus.
        run("menuToggleFoldBlock:",
            [](EditorViewController& editor, QAction*) { editor.focusedPaneEditor()->menuToggleFoldBlock(); });
        run("menuUnfoldAll:", [](EditorViewController& editor, QAction*) { editor.focusedPaneEditor()->menuUnfoldAll(); });
        later({"menuToggleMarkdownPreviewOnly:", "menuToggleMarkdownWYSIWYG:",
               "menuToggleMarkdownRemoteImages:", "menuToggleMarkdownRawHTML:", "menuExportMarkdownHTML:",
               "menuExportMarkdownPDF:", "menuPrintMarkdown:", "menuMarkdownBold:", "menuMarkdownItalic:",
               "menuMarkdownInlineCode:", "menuMarkdownCodeBlock:", "menuMarkdownLink:", "menuMarkdownHeading:",
               "menuMarkdownList:", "menuMarkdownTask:", "menuMarkdownQuote:", "menuMarkdownTable:",
               "menuToggleSmallToolbar:", "menuCustomizeToolbar:", "menuResetToolbar:", "menuSearchFolderNames:",
               "menuShowDocumentOutline:", "menuShowDiagnostics:", "menuShowGrammarDownloads:"});
        return commands;
    }();
    return table;
}

} // namespace

bool EditorCommands::answers(const QString& selector)
{
    return commandTable().contains(selector);
}

bool EditorCommands::actsOnWindow(const QString& selector)
{
    static const QSet<QString> windowSelectors{
        QStringLiteral("newTabAction:"),          QStringLiteral("closeCurrentTabAction:"),
        QStringLiteral("reopenClosedTabAction:"), QStringLiteral("menuMoveTabLeft:"),
        QStringLiteral("menuMoveTabRight:"),      QStringLiteral("menuNextTab:"),
        QStringLiteral("menuPreviousTab:"),       QStringLiteral("menuToggleTabBar:"),
        QStringLiteral("toggleSidebarAction:"),   QStringLiteral("menuRevealCurrentFile:"),
        QStringLiteral("menuFilterSidebar:"),     QStringLiteral("menuClearSidebarFilter:"),
        QStringLiteral("toggleWindowPin"),        QStringLiteral("menuToggleFullScreen:"),
    };
    return windowSelectors.contains(selector);
}

bool EditorCommands::perform(EditorViewController& editor, const QString& selector, QAction* sender)
{
    const auto found = commandTable().constFind(selector);
    if (found == commandTable().constEnd())
        return false;
    (*found)(editor, sender);
    return true;
}
