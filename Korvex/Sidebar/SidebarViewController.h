#pragma once

#include "SidebarContent.h"
#include "SidebarFolderLoader.h"
#include "SidebarItem.h"
#include "SidebarTextView.h"

#include <Korvex/Editor/EditorSidebar.h>
#include <Korvex/Editor/Language/LanguageDecorations.h>
#include <Korvex/Language/LSPTypes.h>
#include <Platform/Text/Storage/TextRange.h>

#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class SidebarHost;
class SidebarResizeHandle;
namespace Platform {
class OpenPanel;
}

// How the sidebar reports a choice to its window's editor.
class SidebarDelegate {
public:
    virtual ~SidebarDelegate() = default;
    virtual void sidebarDidSelectFile(const QUrl& url) = 0;
    // A range of the shown document (no file), or a 1-based line of a file.
    virtual void sidebarDidSelectRange(Platform::TextRange range, std::optional<qint64> line, std::optional<QUrl> url) = 0;
};

// The sidebar of one editor window: one view (SidebarTextView) showing either
// the workspace folder's tree, the shown document's outline or the diagnostics,
// as lines of text whose rows and controls are "korvex" links routed back here
// (routeLink). The text is rebuilt from the state after every change
// (rebuildRows → rebuildContent). Before a folder is open the files mode shows
// an empty state with two buttons, Open Folder… and Open File….
//
// Folders are listed off the interface thread (SidebarFolderLoader): a rebuild
// waits for new listings at most `listingWaitBudget` seconds in all, and what
// arrives later rebuilds the rows again, so huge or slow folders never freeze
// the window. Main thread only.
class SidebarViewController : public QObject, public EditorSidebar {
    Q_OBJECT
public:
    enum class ContentMode { files, outline, diagnostics };
    static QString caseName(ContentMode mode);

    struct Row {
        SidebarItemPtr item;
        int depth = 0;
    };
    struct OutlineRow {
        QString name;
        QString kind;
        int depth = 0;
        bool hasChildren = false;
        QString identifier;
        Platform::TextRange range;
    };
    struct DiagnosticRow {
        QUrl url;
        QString message;
        QString detail;
        qint64 line = 1;
        qint64 severity = 1;
    };
    // A diagnostic as the workspace lists it: file, diagnostic, 1-based line and column.
    using WorkspaceDiagnostic = ::WorkspaceDiagnostic;

    static constexpr double estimatedRowHeight = 18.75;
    static constexpr double listingWaitBudget = 0.04;

    // `host` outlives this sidebar.
    explicit SidebarViewController(SidebarHost& host, QObject* parent = nullptr);
    ~SidebarViewController() override;

    // The sidebar of an editor window, if it has one.
    static SidebarViewController* of(const class EditorViewController& editor);

    SidebarDelegate* delegate = nullptr;  // owned elsewhere; cleared by its owner
    std::vector<SidebarItemPtr> rootItems;  // at most one
    std::vector<Row> rows;
    QSet<QString> expandedPaths;
    double scrollOffset = 0;
    double contentHeight = 0;
    std::optional<qsizetype> contextRowIndex;
    QString filterText;
    ContentMode contentMode = ContentMode::files;
    QList<LSPDocumentSymbol> outlineSymbols;
    std::vector<OutlineRow> outlineRows;
    QSet<QString> expandedOutline;
    std::vector<DiagnosticRow> diagnosticRows;
    // The file the last reveal asked for: its row is drawn selected.
    std::optional<QUrl> revealedURL;
    QPointer<QPushButton> emptyOpenButton;
    QPointer<QPushButton> emptyOpenFileButton;
    std::optional<qsizetype> emptyButtonLine;
    std::optional<qsizetype> emptyFileButtonLine;
    double lastEmptyWidth = -1;
    double lastEmptyHeight = -1;

    std::function<bool(const QUrl&)> externalFileConfirmationForTesting;
    std::function<bool(const QUrl&)> externalFileOpenerForTesting;

    SidebarTextView* sidebarTextView() const { return m_textView; }
    QWidget* view() const;

    // ---- EditorSidebar
    QWidget* sidebarView() override;
    QWidget* sidebarResizeHandle() override;
    void sidebarDidBecomeVisible() override;
    std::optional<QUrl> rootFolder() const override;
    // The handle; the editor window installs it.
    void setResizeHandle(SidebarResizeHandle* handle);

    // ---- the tree
    void openFolder(const QUrl& url);
    void setRoot(const QUrl& url, bool expandRoot);
    bool hasRoot() const { return !rootItems.empty(); }
    // Expands the folders down to the file, selects its row and scrolls it to
    // the middle; a row whose folder is still being listed is scrolled to when
    // the listing arrives.
    void revealFile(const QUrl& url);
    void setFilter(const QString& text);
    void rebuildRows();
    void activate(const SidebarItemPtr& item);
    // The listing of a folder is under way (its row shows no children yet).
    bool isLoading(const SidebarItem& item) const { return m_loader->isLoading(item); }
    // Whether any listing is under way.
    bool isListing() const { return m_loader->hasPending(); }

    // ---- the other modes
    void setOutline(const QList<LSPDocumentSymbol>& symbols);
    void setDiagnostics(const std::vector<WorkspaceDiagnostic>& items);
    void showMode(ContentMode mode);

    // ---- links, panels and look
    // Handles a clicked link; false when it is not the sidebar's.
    bool routeLink(const QString& link);
    void chooseFolder();
    void chooseFile();
    void makeFolderPanel(Platform::OpenPanel& panel) const;
    void makeFilePanel(Platform::OpenPanel& panel) const;
    void applyTheme(const SidebarColors& colors);
    void rebuildContent();
    void layoutRows();
    void scroll(double delta);

    // ---- context menu and file operations (SidebarViewControllerFileOperations.cpp)
    // The menu for a right click at a point of the view; always a menu.
    QMenu* makeContextMenu(QPoint point);
    void contextChooseFolder() { chooseFolder(); }
    void contextNewFile() { createItem(false); }
    void contextNewFolder() { createItem(true); }
    void contextRename();
    void contextDelete();
    void contextOpenExternal();
    void contextCompareAsLeft();
    void contextCompareWithCurrent();
    void contextShowInFinder();
    void contextRefresh() { reloadTree(); }
    void createItem(bool isDirectory);
    void requestOpenExternally(const QUrl& url);
    void openExternally(const QUrl& url);
    void reloadTree();

    // ---- test hooks
    QStringList dimmedFileNamesForTesting() const;
    bool rowHasLinkForTesting(const QString& name) const;
    QString textForTesting() const { return m_textView->text(); }

    // Whether the editor opens a file as text (by its extension alone).
    static bool isDimmed(const SidebarItem& item);

Q_SIGNALS:
    // The window showed the sidebar.
    void becameVisible();
    // showMode() switched to another mode.
    void modeShown(ContentMode mode);

protected:
    // The view's resizes: the offset is clamped again and the empty state follows the size.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void appendRows(const SidebarItemPtr& item, int depth);
    bool appendFilteredRows(const SidebarItemPtr& item, int depth, std::vector<Row>& out);
    // Makes sure a folder's children are read, waiting for them within the rebuild's budget.
    // `wholeTree`: every child folder will be needed (a filter), not only the expanded ones.
    void ensureChildren(const SidebarItemPtr& item, bool wholeTree);
    void requestChildren(const SidebarItemPtr& item);
    void scrollToRevealedRow();
    void rebuildOutlineRows();
    void appendOutline(const QList<LSPDocumentSymbol>& symbols, int depth, const QString& parent);
    void appendHeader(SidebarContent& content) const;
    SidebarLine fileRowLine(qsizetype row) const;
    void appendOutlineRows(SidebarContent& content) const;
    void appendDiagnosticRows(SidebarContent& content) const;
    void appendEmptyState(SidebarContent& content);
    void installEmptyStateButton();
    void removeEmptyStateButton();
    void emptyStateResized();
    // The item of the context menu's row; none when the row is gone.
    SidebarItemPtr contextItem() const;
    // A name asked for in a small dialog; none when cancelled or empty.
    std::optional<QString> askName(const QString& message, const QString& informative, const QString& placeholder,
                                   const QString& initial, const QString& button) const;
    void showFailure(const QString& message, const QString& detail) const;
    QWidget* window() const;

    SidebarHost& m_host;
    QPointer<SidebarTextView> m_textView;
    QPointer<QObject> m_filteredView;  // m_textView as a plain object, for the event filter
    QPointer<SidebarResizeHandle> m_handle;
    SidebarFolderLoader* m_loader = nullptr;
    SidebarFolderLoader::Clock::time_point m_listingDeadline;
    bool m_rebuildScheduled = false;
    bool m_isRebuilding = false;
    bool m_revealScrollPending = false;  // the revealed file's row is still to be scrolled to
    // The row item the context menu was built for, captured then.
    SidebarItemPtr m_contextItem;
};
