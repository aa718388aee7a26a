/*
 * Turns clicks and new data into sidebar state, and that state into the lines the view draws. A
 * clicked link enters at routeLink, which changes an expanded set or the mode, or hands a file or
 * range to the delegate. Tree changes go through rebuildRows: it walks the tree into rows, has
 * rebuildContent make the text, then tries a pending reveal scroll. The walk requests folder
 * listings from the loader, whose loaded signal brings a later rebuild. Links address rows,
 * outlineRows and diagnosticRows by index, so the text showing a list must be rebuilt when that
 * list changes.
 */
#include "SidebarViewController.h"

#include "SidebarLinks.h"
#include "SidebarResizeHandle.h"

#include <Korvex/Appearance/Localization.h>
#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/SecurityScopedBookmarks.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Platform/Foundation/UserDefaults.h>
#include <Platform/UI/OpenPanel.h>

#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

namespace {

const QString recentWorkspaceKey = QStringLiteral("RecentWorkspace");

// Gives local URLs one spelling, so "/w/src/../lib/" becomes "/w/lib". revealFile compares URLs
// and path prefixes, which needs the root and the target cleaned the same way; other URLs pass
// through unchanged.
QUrl standardized(const QUrl& url)
{
    return url.isLocalFile() ? QUrl::fromLocalFile(QDir::cleanPath(url.toLocalFile())) : url;
}

} // namespace

QString SidebarViewController::caseName(ContentMode mode)
{
    switch (mode) {
    case ContentMode::files:
        return QStringLiteral("files");
    case ContentMode::outline:
        return QStringLiteral("outline");
    case ContentMode::diagnostics:
        return QStringLiteral("diagnostics");
    }
    return QStringLiteral("files");
}

SidebarViewController::SidebarViewController(SidebarHost& host, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_loader(new SidebarFolderLoader(this))
{
    auto* view = new SidebarTextView();
    view->resize(250, 600);
    view->setAccessibleName(Localization::string(QStringLiteral("檔案總管")));
    // The view's callbacks hold a guarded pointer because a view placed in a window is not deleted
    // by the destructor and can still call them after the controller is gone.
    const QPointer<SidebarViewController> self(this);
    view->onLinkClicked = [self](const QString& link) {
        if (self)
            self->routeLink(link);
    };
    view->onScroll = [self](double delta) {
        if (self)
            self->scroll(delta);
    };
    view->contextMenuProvider = [self](QPoint point) -> QMenu* { return self ? self->makeContextMenu(point) : nullptr; };
    m_textView = view;
    m_filteredView = view;
    view->installEventFilter(this);
    connect(m_loader, &SidebarFolderLoader::loaded, this, [this] {
        // Listings that came after their rebuild's budget: one rebuild for a burst.
        if (m_rebuildScheduled)
            return;
        m_rebuildScheduled = true;
        QTimer::singleShot(30, this, [this] {
            // Cleared before the rebuild, so a listing that arrives while it runs can schedule the
            // next one.
            m_rebuildScheduled = false;
            rebuildRows();
        });
    });
    rebuildRows();
}

SidebarViewController::~SidebarViewController()
{
    removeEmptyStateButton();
    // A view never placed in a window goes with its controller.
    if (m_textView && !m_textView->parentWidget())
        delete m_textView.data();
}

// Null when the editor has no sidebar or its sidebar is of another class.
SidebarViewController* SidebarViewController::of(const EditorViewController& editor)
{
    return dynamic_cast<SidebarViewController*>(editor.sidebarController());
}

QWidget* SidebarViewController::view() const { return m_textView; }
QWidget* SidebarViewController::sidebarView() { return m_textView; }
QWidget* SidebarViewController::sidebarResizeHandle() { return m_handle; }
void SidebarViewController::setResizeHandle(SidebarResizeHandle* handle) { m_handle = handle; }

void SidebarViewController::sidebarDidBecomeVisible()
{
    rebuildRows();
    Q_EMIT becameVisible();
}

std::optional<QUrl> SidebarViewController::rootFolder() const
{
    if (rootItems.empty())
        return std::nullopt;
    return rootItems.front()->url;
}

// QWidget::window() returns the widget itself when it has no parent, so a view not yet placed
// anywhere yields null and the panels open without a parent window.
QWidget* SidebarViewController::window() const
{
    QWidget* top = m_textView ? m_textView->window() : nullptr;
    return top && top != m_textView ? top : nullptr;
}

// ---- the tree

void SidebarViewController::openFolder(const QUrl& url)
{
    SecurityScopedBookmarks::shared().activate(url);
    Platform::UserDefaults::standard().setUrl(recentWorkspaceKey, url);
    setRoot(url, true);
}

void SidebarViewController::setRoot(const QUrl& url, bool expandRoot)
{
    const QUrl root = standardized(url);
    m_loader->reset();
    rootItems = {std::make_shared<SidebarItem>(root)};
    if (expandRoot)
        expandedPaths.insert(root.toLocalFile());
    scrollOffset = 0;
    rebuildRows();
}

// Adds each folder from the file's own up to the root to expandedPaths: with root /w and file
// /w/a/b.txt that is /w/a, then /w. Does nothing without a root.
void SidebarViewController::revealFile(const QUrl& url)
{
    if (rootItems.empty())
        return;
    const QUrl target = standardized(url);
    const QString rootPath = rootItems.front()->path();
    QString folder = QFileInfo(target.toLocalFile()).path();
    while (folder.startsWith(rootPath)) {
        expandedPaths.insert(folder);
        if (folder == rootPath)
            break;
        // At the top of the file system a path is its own parent; the check below ends the loop
        // there.
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            break;
        folder = parent;
    }
    // With a filter set, rebuildRows would list only matching names and could leave the file's row
    // out.
    filterText.clear();
    // The file is shown among the files, whatever the sidebar was showing.
    contentMode = ContentMode::files;
    revealedURL = target;
    m_revealScrollPending = true;
    rebuildRows();
}

// Runs after every rebuild. While the row is missing and listings are pending, the flag stays set,
// so the rebuild that follows a late listing tries again. Once the row is found the flag drops,
// and later rebuilds leave the user's scrolling alone.
void SidebarViewController::scrollToRevealedRow()
{
    if (!m_revealScrollPending || !revealedURL)
        return;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (standardized(rows[i].item->url) == *revealedURL) {
            m_revealScrollPending = false;
            const double visible = m_textView ? m_textView->height() : 0;
            // Puts the row's estimated top at half the view's height: row 100 in a view 600 high
            // gives 100 * 18.75 - 300 = 1575. Row 5 would give a negative offset and stays at 0;
            // layoutRows clamps the other end.
            scrollOffset = std::max(0.0, double(i) * estimatedRowHeight - visible * 0.5);
            layoutRows();
            return;
        }
    }
    // Every listing is in and the file is not among the rows: nothing to wait for.
    if (!m_loader->hasPending())
        m_revealScrollPending = false;
}

void SidebarViewController::setFilter(const QString& text)
{
    filterText = text.trimmed();
    rebuildRows();
}

void SidebarViewController::requestChildren(const SidebarItemPtr& item)
{
    if (item->isDirectory && !item->didLoadChildren) {
        // Means requested, not arrived: set before the request so that repeated rebuilds don't ask
        // for the same folder again.
        item->didLoadChildren = true;
        m_loader->request(item);
    }
}

void SidebarViewController::ensureChildren(const SidebarItemPtr& item, bool wholeTree)
{
    if (!item->isDirectory)
        return;
    requestChildren(item);
    // All waits of one rebuild share m_listingDeadline, so many slow folders together can't exceed
    // the budget. A folder still loading afterwards contributes the children it has now, and the
    // loaded signal brings the rest.
    if (m_loader->isLoading(*item))
        m_loader->waitFor(item, m_listingDeadline);
    // The folders that will be needed next are listed side by side meanwhile.
    for (const SidebarItemPtr& child : item->children) {
        if (child->isDirectory && (wholeTree || expandedPaths.contains(child->path())))
            requestChildren(child);
    }
}

// Adds the item, then its subtree depth first, so children directly follow their folder. Only
// expanded folders are descended into, and therefore listed.
void SidebarViewController::appendRows(const SidebarItemPtr& item, int depth)
{
    rows.push_back({item, depth});
    if (!item->isDirectory || !expandedPaths.contains(item->path()))
        return;
    ensureChildren(item, false);
    for (const SidebarItemPtr& child : item->children)
        appendRows(child, depth + 1);
}

// Returns whether the item or something below it matches. Folders are searched whether expanded or
// not, and a folder without a match of its own stays as the path to a matching descendant.
bool SidebarViewController::appendFilteredRows(const SidebarItemPtr& item, int depth, std::vector<Row>& out)
{
    const bool matches = item->name.contains(filterText, Qt::CaseInsensitive);
    if (!item->isDirectory) {
        if (matches)
            out.push_back({item, depth});
        return matches;
    }
    ensureChildren(item, true);
    // The folder goes in before its children to keep the parent above them; if nothing matches,
    // cutting back to this size takes it out again.
    const size_t mark = out.size();
    out.push_back({item, depth});
    bool any = false;
    // The call stands left of the "or" so it runs for every child; the other way round, the first
    // match would short-circuit and hide later ones.
    for (const SidebarItemPtr& child : item->children)
        any = appendFilteredRows(child, depth + 1, out) || any;
    if (!matches && !any) {
        out.resize(mark);
        return false;
    }
    return true;
}

void SidebarViewController::rebuildRows()
{
    // A nested call would clear rows while the outer call is still filling them, so it returns
    // without effect.
    if (m_isRebuilding)
        return;
    m_isRebuilding = true;
    // The budget of 0.04 seconds becomes 40,000 microseconds, counted from here for the whole
    // walk.
    m_listingDeadline = SidebarFolderLoader::Clock::now()
                        + std::chrono::microseconds(qint64(listingWaitBudget * 1e6));
    rows.clear();
    for (const SidebarItemPtr& root : rootItems) {
        if (filterText.isEmpty())
            appendRows(root, 0);
        else
            appendFilteredRows(root, 0, rows);
    }
    m_isRebuilding = false;
    rebuildContent();
    // Must follow rebuildContent, because the scroll ends in layoutRows, which lays out the new
    // text.
    scrollToRevealedRow();
}

bool SidebarViewController::isDimmed(const SidebarItem& item)
{
    if (item.isDirectory)
        return false;
    // The extension is what follows the last dot, in lower case: "a.tar.GZ" is looked up as "gz".
    // A name without a dot is not dimmed.
    const qsizetype dot = item.name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && Document::binaryExtensions().contains(item.name.mid(dot + 1).toLower());
}

void SidebarViewController::activate(const SidebarItemPtr& item)
{
    if (!item)
        return;
    if (item->isDirectory) {
        // remove() returns whether the path was there, so the pair toggles the folder.
        if (!expandedPaths.remove(item->path()))
            expandedPaths.insert(item->path());
        // Clears rows, and routeLink passes a reference to an item inside rows, so item must not
        // be used after this call.
        rebuildRows();
        return;
    }
    if (item->isSpecial) {
        // A FIFO, socket or device would block the read: refuse it at once.
        showFailure(Localization::format(QStringLiteral("無法開啟「%@」"), {item->name}),
                    Localization::string(QStringLiteral("這是管道、通訊端或裝置等特殊檔案，無法開啟。")));
        return;
    }
    if (isDimmed(*item)) {
        requestOpenExternally(item->url);
        return;
    }
    if (delegate)
        delegate->sidebarDidSelectFile(item->url);
}

// ---- outline and diagnostics

void SidebarViewController::setOutline(const QList<LSPDocumentSymbol>& symbols)
{
    outlineSymbols = symbols;
    // With nothing expanded, top-level symbols that have children are opened. Otherwise the set is
    // kept, so an update of the outline preserves what the user opened.
    if (expandedOutline.isEmpty()) {
        for (qsizetype i = 0; i < symbols.size(); ++i) {
            // Must be built exactly as in appendOutline with an empty parent, or the symbol would
            // not be found as expanded.
            if (!symbols[i].children.isEmpty())
                expandedOutline.insert(QStringLiteral("/%1-%2").arg(i).arg(symbols[i].name));
        }
    }
    rebuildOutlineRows();
    if (contentMode == ContentMode::outline)
        rebuildRows();
}

void SidebarViewController::rebuildOutlineRows()
{
    outlineRows.clear();
    appendOutline(outlineSymbols, 0, QString());
}

void SidebarViewController::appendOutline(const QList<LSPDocumentSymbol>& symbols, int depth, const QString& parent)
{
    for (qsizetype i = 0; i < symbols.size(); ++i) {
        const LSPDocumentSymbol& symbol = symbols[i];
        // Position and name of each level form a path such as "/0-Foo/2-bar". The position tells
        // siblings of the same name apart, and the parent prefix does so across branches.
        const QString identifier = parent + QStringLiteral("/%1-%2").arg(i).arg(symbol.name);
        outlineRows.push_back({symbol.name, symbol.kind ? QString::number(*symbol.kind) : QStringLiteral("0"), depth,
                               !symbol.children.isEmpty(), identifier, symbol.selectionRange});
        if (expandedOutline.contains(identifier))
            appendOutline(symbol.children, depth + 1, identifier);
    }
}

void SidebarViewController::setDiagnostics(const std::vector<WorkspaceDiagnostic>& items)
{
    diagnosticRows.clear();
    for (const WorkspaceDiagnostic& item : items) {
        // Reads like "main.cpp:12:4".
        const QString detail = QStringLiteral("%1:%2:%3").arg(QFileInfo(item.url.toLocalFile()).fileName()).arg(item.line).arg(item.column);
        diagnosticRows.push_back({item.url, item.diagnostic.message, detail, item.line, item.diagnostic.severity});
    }
    if (contentMode == ContentMode::diagnostics)
        rebuildRows();
}

void SidebarViewController::showMode(ContentMode mode)
{
    const bool changed = contentMode != mode;
    contentMode = mode;
    rebuildRows();
    // Sent after the rebuild, so receivers find the new mode's text in place.
    if (changed)
        Q_EMIT modeShown(mode);
}

// ---- links

bool SidebarViewController::routeLink(const QString& link)
{
    using SidebarLinks::Host;
    const SidebarLinks::Link parsed = SidebarLinks::parse(link);
    switch (parsed.host) {
    case Host::none:
        return false;
    case Host::chooseFolder:
        chooseFolder();
        return true;
    case Host::chooseFile:
        chooseFile();
        return true;
    case Host::row:
        // An index that doesn't resolve is ignored, yet the link counts as handled; the outline
        // and diagnostic cases return false instead.
        if (const auto index = SidebarLinks::index(parsed.path, qsizetype(rows.size())))
            activate(rows[size_t(*index)].item);
        return true;
    case Host::mode: {
        // Drops the path's first character, so "/outline" gives "outline". Names other than the
        // two below select the files mode.
        const QString name = parsed.path.mid(1);
        showMode(name == QLatin1String("outline")       ? ContentMode::outline
                 : name == QLatin1String("diagnostics") ? ContentMode::diagnostics
                                                        : ContentMode::files);
        return true;
    }
    case Host::outline: {
        const auto index = SidebarLinks::index(parsed.path, qsizetype(outlineRows.size()));
        if (!index)
            return false;
        // A copy, since rebuildOutlineRows clears the vector while the row is still in scope.
        const OutlineRow row = outlineRows[size_t(*index)];
        if (row.hasChildren) {
            if (!expandedOutline.remove(row.identifier))
                expandedOutline.insert(row.identifier);
            rebuildOutlineRows();
            rebuildRows();
        } else if (delegate) {
            delegate->sidebarDidSelectRange(row.range, std::nullopt, std::nullopt);
        }
        return true;
    }
    case Host::diagnostic: {
        const auto index = SidebarLinks::index(parsed.path, qsizetype(diagnosticRows.size()));
        if (!index)
            return false;
        const DiagnosticRow row = diagnosticRows[size_t(*index)];
        if (delegate)
            delegate->sidebarDidSelectRange(Platform::TextRange{0, 0}, row.line, row.url);
        return true;
    }
    }
    return false;
}

// ---- panels

void SidebarViewController::makeFolderPanel(Platform::OpenPanel& panel) const
{
    panel.canChooseFiles = false;
    panel.canChooseDirectories = true;
    panel.allowsMultipleSelection = false;
    panel.prompt = Localization::string(QStringLiteral("開啟"));
    panel.message = Localization::string(QStringLiteral("選擇要在側邊欄顯示的資料夾"));
    if (const std::optional<QUrl> recent = Platform::UserDefaults::standard().url(recentWorkspaceKey))
        panel.directory = recent->toLocalFile();
}

void SidebarViewController::makeFilePanel(Platform::OpenPanel& panel) const
{
    panel.canChooseFiles = true;
    panel.canChooseDirectories = false;
    panel.allowsMultipleSelection = false;
    // The editor's types first, then every file: ambiguous extensions stay choosable.
    panel.nameFilters = Document::openPanelNameFilters();
    panel.prompt = Localization::string(QStringLiteral("開啟"));
    panel.message = Localization::string(QStringLiteral("選擇要開啟的檔案"));
}

void SidebarViewController::chooseFolder()
{
    auto panel = std::make_shared<Platform::OpenPanel>();
    makeFolderPanel(*panel);
    // The callback shares ownership of the panel, keeping it alive after this function returns.
    // The controller may be destroyed while the sheet is open, hence the guarded pointer.
    panel->beginSheet(window(), [panel, self = QPointer<SidebarViewController>(this)](Platform::ModalResponse response,
                                                                                     const QList<QUrl>& urls) {
        if (self && response == Platform::ModalResponse::ok && !urls.isEmpty())
            self->openFolder(urls.first());
    });
}

void SidebarViewController::chooseFile()
{
    auto panel = std::make_shared<Platform::OpenPanel>();
    makeFilePanel(*panel);
    panel->beginSheet(window(), [panel, self = QPointer<SidebarViewController>(this)](Platform::ModalResponse response,
                                                                                     const QList<QUrl>& urls) {
        if (self && self->delegate && response == Platform::ModalResponse::ok && !urls.isEmpty())
            self->delegate->sidebarDidSelectFile(urls.first());
    });
}

// ---- scrolling

void SidebarViewController::layoutRows()
{
    if (!m_textView)
        return;
    const double visible = m_textView->height();
    // Laying out comes first because the clamp needs the new height; a list that got shorter pulls
    // the offset back. The end leaves 16 points of room: content 1000 high in a view of 600
    // scrolls to 416 at most.
    contentHeight = m_textView->layoutContent();
    scrollOffset = std::clamp(scrollOffset, 0.0, std::max(0.0, contentHeight - visible + 16));
    m_textView->verticalOffset = scrollOffset;
    m_textView->update();
}

void SidebarViewController::scroll(double delta)
{
    if (!m_textView)
        return;
    const double visible = m_textView->height();
    // A positive delta moves towards the top, so it is subtracted: offset 100 and delta 30 give
    // 70. The limit uses the height from the last layoutRows, so the wheel costs no new layout.
    scrollOffset = std::min(std::max(0.0, contentHeight - visible + 16), std::max(0.0, scrollOffset - delta));
    m_textView->verticalOffset = scrollOffset;
    m_textView->update();
    // Without a root the empty state may be showing, and its buttons are placed again for the new
    // offset.
    if (!hasRoot())
        installEmptyStateButton();
}

// ---- test hooks

QStringList SidebarViewController::dimmedFileNamesForTesting() const
{
    QStringList names;
    for (const Row& row : rows) {
        if (isDimmed(*row.item))
            names.append(row.item->name);
    }
    // Sorted so that the result doesn't depend on the order of the tree.
    names.sort();
    return names;
}

// The first run containing the name decides; without such a run the answer is false.
bool SidebarViewController::rowHasLinkForTesting(const QString& name) const
{
    for (qsizetype i = 0; i < m_textView->lineCount(); ++i) {
        const SidebarLine line = m_textView->line(i);
        for (const SidebarRun& run : line.runs) {
            if (run.text.contains(name))
                return !run.link.isEmpty();
        }
    }
    return false;
}
