// The tab model: adding, selecting, ordering, closing and pinning tabs.
#include "TabBarController.h"

#include <algorithm>

#include "NewTabTemplates.h"

#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/DocumentDefaults.h>

// The controller keeps its list in dataSource and its selection as a plain index, so each
// operation that changes the list must also put that index right.
TabBarController::TabBarController(QObject* parent)
    : QObject(parent)
{
    // Changes made through the data source's methods come back here and redraw the strip. Code
    // that edits items directly bypasses this and has to reload by itself.
    dataSource.onChange = [this] { tabDataSourceDidChange(); };
}

TabBarController::~TabBarController()
{
    // The callback captures this, so it is dropped before the members are destroyed.
    dataSource.onChange = nullptr;
}

QList<std::shared_ptr<Document>> TabBarController::documents() const
{
    QList<std::shared_ptr<Document>> result;
    result.reserve(dataSource.items.size());
    for (const TabItem& item : dataSource.items)
        result.append(item.document);
    return result;
}

void TabBarController::addTab(std::shared_ptr<Document> document, bool notifyDelegate, bool select)
{
    if (!document)
        document = std::make_shared<Document>(DocumentDefaults::undoLimit());
    const TabItem item = TabItem::forDocument(std::move(document));
    // This runs onChange at once, while selectedTabIndex still has its old value; the selection is
    // settled afterwards.
    dataSource.addItem(item);
    // Without selection the delegate hears nothing, whatever notifyDelegate says. The old
    // selection is scrolled back into view if there is one.
    if (!select) {
        if (selectedTabIndex && *selectedTabIndex < dataSource.items.size())
            selectCollectionItem(*selectedTabIndex);
        return;
    }
    selectedTabIndex = dataSource.items.size() - 1;
    selectCollectionItem(*selectedTabIndex);
    if (notifyDelegate && delegate) {
        // The delegate gets the local copy, so the reference holds even if it changes the list
        // during the call.
        delegate->tabBarDidSelectTab(*this, item);
        delegate->tabBarDidAddTab(*this, item);
    }
}

bool TabBarController::selectTab(const QUrl& fileURL)
{
    // Both sides are normalized, so "/a/./b.txt" finds a tab opened as "/a/b.txt". Untitled
    // documents have no URL and are skipped; the first match wins.
    const QUrl wanted = fileURL.adjusted(QUrl::NormalizePathSegments);
    for (qsizetype i = 0; i < dataSource.items.size(); ++i) {
        const std::optional<QUrl>& url = dataSource.items[i].document->fileURL;
        if (url && url->adjusted(QUrl::NormalizePathSegments) == wanted) {
            selectTab(i);
            return true;
        }
    }
    return false;
}

void TabBarController::selectTab(const Document& document)
{
    const qsizetype index = indexOfDocument(document);
    if (index >= 0)
        selectTab(index);
}

void TabBarController::selectTab(qsizetype index)
{
    if (index < 0 || index >= dataSource.items.size())
        return;
    selectedTabIndex = index;
    selectCollectionItem(index);
    if (delegate)
        delegate->tabBarDidSelectTab(*this, dataSource.items[index]);
}

// Unlike selectTab(), this does not scroll. The index is stored before the strip line repaints,
// because the line asks for the selected tab's frame through it.
void TabBarController::userSelectedTab(qsizetype index)
{
    if (index < 0 || index >= dataSource.items.size())
        return;
    selectedTabIndex = index;
    if (m_collectionView)
        m_collectionView->setSelectedIndex(index);
    if (m_stripLine)
        m_stripLine->update();
    if (delegate)
        delegate->tabBarDidSelectTab(*this, dataSource.items[index]);
}

void TabBarController::simulateUserSelectionForTesting(qsizetype index)
{
    if (!m_collectionView || index < 0 || index >= dataSource.items.size())
        return;
    m_collectionView->setSelectedIndex(index);
    userSelectedTab(index);
}

// Copies title, modified and pinned state from the document into its tab. It returns early when
// nothing differs, and otherwise reconfigures one item view instead of reloading the row.
void TabBarController::syncTab(const Document& document)
{
    const qsizetype index = indexOfDocument(document);
    if (index < 0)
        return;
    TabItem& item = dataSource.items[index];
    const QString title = document.shownName();
    if (item.title == title && item.isDirty == document.isModified && item.isPinned == document.isPinned)
        return;
    item.title = title;
    item.isDirty = document.isModified;
    item.isPinned = document.isPinned;
    if (m_collectionView)
        m_collectionView->configureItem(index, item);
}

void TabBarController::clearTabs()
{
    // Clearing the list directly does not run onChange, so the reload is explicit, and it comes
    // after the selection is reset.
    dataSource.items.clear();
    selectedTabIndex.reset();
    reloadCollection();
}

bool TabBarController::isViewShown() const
{
    return m_view && !m_view->isHidden();
}

std::optional<TabItem> TabBarController::selectedTab() const
{
    if (selectedTabIndex && *selectedTabIndex >= 0 && *selectedTabIndex < dataSource.items.size())
        return dataSource.items[*selectedTabIndex];
    return std::nullopt;
}

std::shared_ptr<Document> TabBarController::selectedDocument() const
{
    const std::optional<TabItem> tab = selectedTab();
    return tab ? tab->document : nullptr;
}

void TabBarController::selectNextTab()
{
    const qsizetype count = dataSource.items.size();
    if (count == 0)
        return;
    const qsizetype current = selectedTabIndex.value_or(0);
    // The remainder wraps the last tab round to the first: with 3 tabs, 2 becomes (2 + 1) % 3 = 0.
    // With one tab it selects that tab again and still notifies.
    selectTab((current + 1) % count);
}

void TabBarController::selectPreviousTab()
{
    const qsizetype count = dataSource.items.size();
    if (count == 0)
        return;
    const qsizetype current = selectedTabIndex.value_or(0);
    selectTab(current == 0 ? count - 1 : current - 1);
}

// Remembers the selected tab by id, since its index may shift even when another tab moves. With A,
// B, C and C selected, moving 0 to 3 gives B, C, A, and C is found again at 1.
void TabBarController::moveTab(qsizetype from, qsizetype to)
{
    const std::optional<TabItem> selected = selectedTab();
    // The redraw that this triggers still uses the old index, so the strip is reloaded below once
    // the index is corrected.
    dataSource.moveItem(from, to);
    if (!selected)
        return;
    const qsizetype index = dataSource.indexOf(selected->id);
    if (index < 0)
        return;
    selectedTabIndex = index;
    updateTabWidth();
    reloadCollection();
    selectCollectionItem(index);
}

void TabBarController::moveSelectedTabLeft()
{
    if (selectedTabIndex && *selectedTabIndex > 0)
        moveTab(*selectedTabIndex, *selectedTabIndex - 1);
}

void TabBarController::moveSelectedTabRight()
{
    // The target counts positions before the move, and the tab's own slot counts as one: going
    // from 1 to place 2 means inserting at 3.
    if (selectedTabIndex && *selectedTabIndex + 1 < dataSource.items.size())
        moveTab(*selectedTabIndex, *selectedTabIndex + 2);
}

void TabBarController::addTab() { addTab(nullptr, true, true); }
void TabBarController::addTabPressed() { addTab(); }
void TabBarController::addBlankTab() { addTab(); }

void TabBarController::closeTab(const TabItem& tab)
{
    const qsizetype index = dataSource.indexOf(tab.id);
    if (index < 0)
        return;
    // A copy, because the entry is gone from the list when the delegate hears of the close, and
    // the argument may refer to it.
    const TabItem closing = dataSource.items[index];
    if (closing.isPinned) {
        // Counted before the delegate is asked, so a refused pinned tab raises no question there.
        const auto pinned = std::count_if(dataSource.items.cbegin(), dataSource.items.cend(),
                                          [](const TabItem& item) { return item.isPinned; });
        if (pinned <= 1)
            return;
    }
    if (delegate && !delegate->tabBarShouldCloseTab(*this, closing))
        return;
    // Taken before the removal, while both indexes still refer to the same list.
    const bool wasSelected = selectedTabIndex == index;
    dataSource.removeItem(index);
    const qsizetype count = dataSource.items.size();
    if (count > 0) {
        // Closing the selected tab selects the one that slides into its place, or the new last
        // one: closing 2 of 3 tabs gives min(2, 1) = 1. Closing a tab to the left lowers the
        // selected index by one without notifying, as the same tab stays selected. Closing one to
        // the right leaves the index alone.
        if (wasSelected) {
            selectTab(std::min(index, count - 1));
        } else if (selectedTabIndex && index < *selectedTabIndex) {
            selectedTabIndex = *selectedTabIndex - 1;
            selectCollectionItem(*selectedTabIndex);
        }
    } else {
        selectedTabIndex.reset();
        addTab(nullptr, true, true);
    }
    // Sent last, so the delegate has already been told of the replacement selection, and of the
    // new blank tab if the strip ran empty.
    if (delegate)
        delegate->tabBarDidCloseTab(*this, closing);
}

bool TabBarController::closeTab(const Document& document)
{
    const qsizetype index = indexOfDocument(document);
    if (index < 0)
        return false;
    const TabItem tab = dataSource.items[index];
    closeTab(tab);
    // Judged by id and not by count, because closing the last tab puts a blank one in its place.
    // False also covers a refusal by the pin rule or the delegate.
    return dataSource.indexOf(tab.id) < 0;
}

void TabBarController::pinTab(const TabItem& tab)
{
    const qsizetype index = dataSource.indexOf(tab.id);
    if (index < 0)
        return;
    TabItem copy = dataSource.items[index];
    copy.isPinned = !copy.isPinned;
    // The document must carry the flag too: syncTab() copies it from there and would otherwise
    // undo the pin.
    copy.document->isPinned = copy.isPinned;
    dataSource.updateItem(index, copy);
    if (delegate)
        delegate->tabBarDidTogglePinOf(*this, copy);
}

// Removes a lone selected tab whose document has no file, no content and no changes. Unlike
// closeTab(), it adds no replacement and tells the delegate nothing, so the strip is left empty
// for the caller to fill.
void TabBarController::removeEmptyTabForReopening()
{
    if (dataSource.items.size() != 1 || selectedTabIndex != 0)
        return;
    const Document& document = *dataSource.items.first().document;
    if (document.fileURL || !document.content().isEmpty() || document.isModified)
        return;
    dataSource.items.clear();
    selectedTabIndex.reset();
    reloadCollection();
}

void TabBarController::newFromTemplate(const QString& extension)
{
    auto document = std::make_shared<Document>(DocumentDefaults::undoLimit());
    // Named before addTab(), which builds the tab item from the document.
    document->untitledName = NewTabTemplates::untitledName(extension);
    addTab(std::move(document), true, true);
}

// Compares addresses, so another Document object for the same file does not match.
qsizetype TabBarController::indexOfDocument(const Document& document) const
{
    for (qsizetype i = 0; i < dataSource.items.size(); ++i) {
        if (dataSource.items[i].document.get() == &document)
            return i;
    }
    return -1;
}

double TabBarController::tabWidth(double collectionWidth, qsizetype count, double wholeTitleWidth)
{
    // Wider for a long name, while the row has room for it.
    const double widest = std::clamp(wholeTitleWidth, 240.0, 400.0);
    // Wide enough for a shortened name: more tabs than fit at this width make
    // the row scroll instead of leaving every tab an ellipsis or a bare icon.
    // A strip narrower than that still holds one whole tab.
    constexpr double narrowest = 160;
    if (count <= 0 || collectionWidth <= 0)
        return widest;
    // For a 1000 wide strip and short names, 3 tabs share 333 each and are held to 240, while 10
    // tabs would get 100 and are raised to 160. In a strip 120 wide the lower bound is 120.
    return std::max(std::min(collectionWidth / double(count), widest), std::min(narrowest, collectionWidth));
}
