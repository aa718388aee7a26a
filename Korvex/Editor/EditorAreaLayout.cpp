#include "EditorAreaLayout.h"

#include "EditorChrome.h"
#include "EditorLayoutMetrics.h"
#include "EditorPaneTree.h"
#include "EditorRootView.h"
#include "EditorScroller.h"
#include "EditorSidebar.h"
#include "EditorTabStrip.h"
#include "EditorTextView.h"
#include "EditorViewController.h"
#include "SplitGeometry.h"

#include <algorithm>

using namespace EditorLayoutMetrics;

EditorAreaLayout::EditorAreaLayout(EditorViewController& editor)
    : QLayout(editor.view())
    , m_editor(editor)
{
    setContentsMargins(0, 0, 0, 0);
    // The window sizes the root view; the area never asks it for room.
    setSizeConstraint(QLayout::SetNoConstraint);
}

QSize EditorAreaLayout::sizeHint() const
{
    return {};
}

QSize EditorAreaLayout::minimumSize() const
{
    return {0, 0};
}

// The places are the chrome's and the editor's; the layout holds no items of its own.
void EditorAreaLayout::addItem(QLayoutItem* item)
{
    delete item;
}

QLayoutItem* EditorAreaLayout::itemAt(int) const
{
    return nullptr;
}

QLayoutItem* EditorAreaLayout::takeAt(int)
{
    return nullptr;
}

int EditorAreaLayout::count() const
{
    return 0;
}

void EditorAreaLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    EditorViewController& editor = m_editor;
    if (m_placing || !editor.m_textView || !editor.m_view)
        return;
    m_placing = true;
    // Lines unwrapped by a pass are measured only in it: the scroller along the
    // bottom edge follows at once. Its height does not change the lines'
    // width, so one more pass settles it.
    if (place(rect))
        place(rect);
    m_placing = false;
    editor.m_chrome->followLayout(std::max(editor.cachedDocumentHeight - editor.m_textView->height(), 0.0));
    editor.announceScrollIfMoved();
}

bool EditorAreaLayout::place(const QRect&)
{
    EditorViewController& editor = m_editor;
    EditorChrome& chrome = *editor.m_chrome;
    EditorRootView& root = *editor.m_view;
    EditorTextView& view = *editor.m_textView;
    EditorPaneTree* panes = editor.m_panes.get();
    const double width = root.width();
    const double height = root.height();

    const double sidebarWidth = editor.m_sidebarIsVisible ? editor.m_sidebarPreferredWidth : 0;
    const std::optional<PaneLayouts::GridFrames> grid = panes ? panes->gridFrames() : std::nullopt;
    const double sideColumnWidth = grid ? 0 : chrome.sideColumnWidth();
    const double windowBarsHeight = chrome.windowBarsHeight();
    const double heightBelowChrome = height - (windowBarsHeight + chrome.topBarsHeight());
    const double bottomBarHeight = chrome.bottomBarHeight();
    const double areaWidth = std::max(width - scrollerWidth - sidebarWidth - sideColumnWidth, smallestAreaWidth);
    const double areaHeight =
        std::max(std::max(heightBelowChrome, smallestHeightBelowChrome) - bottomBarHeight, smallestEditorHeight);
    // The editor columns' row, between the top bars and the bottom bar.
    const QRectF area(sidebarWidth, height - bottomBarHeight - areaHeight, areaWidth, areaHeight);
    // The split slot's second column holds a second text view or what a feature
    // put there (the Markdown preview); that alone on screen leaves the text no width.
    const bool slotShown = panes && panes->isSplitVisible() && (editor.splitTextView() || chrome.splitColumnWidget());
    const double primaryWidth =
        slotShown ? SplitGeometry::columns(areaWidth, panes->splitRatio()).leftWidth : areaWidth;

    QRectF primary(area.x(), area.y(), primaryWidth, areaHeight);
    if (grid) {
        // The window's editor fills its cell below the pane header.
        const QRectF& cell = grid->primary;
        const double textWidth = std::max(cell.width() - scrollerWidth, smallestLayoutWidth);
        const double textHeight = std::max(cell.height() - PaneLayouts::headerHeight, smallestEditorHeight - 20);
        primary = QRectF(cell.x(), cell.bottom() - textHeight, textWidth, textHeight);
    }
    if (QWidget* strip = editor.m_tabBarController ? editor.m_tabBarController->view() : nullptr)
        strip->setGeometry(0, int(flatToolbarHeight), int(width), int(tabStripHeight));
    // The features' bars hang directly under the toolbar and the tab strip.
    chrome.placeTopBars(windowBarsHeight, width, sidebarWidth, areaWidth);
    chrome.placeBottomBar(QRectF(0, height - bottomBarHeight, width, bottomBarHeight));
    // Bars over the editor area only stand beside the sidebar, which keeps its full height.
    if (EditorSidebar* sidebar = editor.m_sidebarController; sidebar && editor.m_sidebarIsVisible) {
        const double sidebarHeight = std::max(heightBelowChrome - bottomBarHeight, 0.0) + chrome.areaBarsHeight();
        const double sidebarTop = height - bottomBarHeight - sidebarHeight;
        if (QWidget* sidebarView = sidebar->sidebarView())
            sidebarView->setGeometry(QRectF(0, sidebarTop, sidebarWidth, sidebarHeight).toRect());
        if (QWidget* handle = sidebar->sidebarResizeHandle())
            handle->setGeometry(QRectF(SidebarWidthRule::handleX(sidebarWidth), sidebarTop,
                                       SidebarWidthRule::handleWidth, sidebarHeight)
                                    .toRect());
    }
    // Unwrapped lines wider than the text area: a scroller along its bottom edge.
    const double textAreaWidth = primary.width();
    EditorScroller* horizontal = editor.m_horizontalScroller;
    const auto needsHorizontal = [&] {
        return horizontal && !editor.m_isWordWrapEnabled && !chrome.splitColumnFillsArea()
            && view.layoutManager().contentWidth() + horizontalOverscroll > textAreaWidth;
    };
    const bool showsHorizontal = needsHorizontal();
    if (showsHorizontal) {
        horizontal->setGeometry(QRectF(primary.x(), primary.bottom() - scrollerWidth, primary.width(), scrollerWidth).toRect());
        const double textHeight = std::max(primary.height() - scrollerWidth, 1.0);
        primary = QRectF(primary.x(), primary.bottom() - scrollerWidth - textHeight, primary.width(), textHeight);
    }
    if (horizontal)
        horizontal->setVisible(showsHorizontal);
    if (const QRect textFrame = primary.toRect(); view.geometry() != textFrame)
        view.setGeometry(textFrame);
    view.setVisible(!chrome.splitColumnFillsArea());
    if (EditorScroller* vertical = editor.m_editorScroller) {
        const QRectF scrollerFrame = grid ? QRectF(primary.right(), primary.y(), scrollerWidth, primary.height())
                                          : QRectF(std::max(width - scrollerWidth, 0.0), area.y(), scrollerWidth, areaHeight);
        vertical->setGeometry(scrollerFrame.toRect());
    }

    editor.updateScrollRange();
    // New frames or a new wrap width: the text is drawn again as a whole.
    view.update();

    if (panes)
        panes->layoutSplit(area, grid.has_value());
    chrome.placeSideColumn(area.right(), area.y(), areaHeight, !grid);
    if (panes) {
        if (grid)
            panes->layoutHosts(grid->panes, grid->primary);
        else
            panes->layoutHosts({}, std::nullopt);
    }
    return needsHorizontal() != showsHorizontal;
}
