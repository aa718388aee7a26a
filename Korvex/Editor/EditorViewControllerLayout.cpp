// The editor area's frames and its offset scrolling.
#include "EditorViewController.h"

#include "EditorChrome.h"
#include "EditorLayoutMetrics.h"
#include "EditorPaneTree.h"
#include "SplitGeometry.h"
#include "EditorRootView.h"
#include "EditorScroller.h"
#include "EditorTabStrip.h"
#include "EditorTextView.h"

#include <Korvex/Documents/Document.h>

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace EditorLayoutMetrics;

double EditorViewController::chromeTopInset() const
{
    return m_chrome->windowBarsHeight() + m_chrome->topBarsHeight();
}

void EditorViewController::layoutBareEditor(bool /*recomputeHeight*/)
{
    if (isLayingOut || !m_textView || !m_view)
        return;
    isLayingOut = true;
    EditorTextView& view = *m_textView;
    const double viewWidth = m_view->width();
    const double viewHeight = m_view->height();

    // Frames below have their origin at the bottom left of the root view.
    const double sidebarWidth = m_sidebarIsVisible ? m_sidebarPreferredWidth : 0;
    const std::optional<PaneLayouts::GridFrames> grid = m_panes ? m_panes->gridFrames() : std::nullopt;
    const double sideColumnWidth = grid ? 0 : m_chrome->sideColumnWidth();
    const double heightBelowChrome = viewHeight - chromeTopInset();
    const double bottomBarHeight = m_chrome->bottomBarHeight();
    const double areaWidth = std::max(viewWidth - scrollerWidth - sidebarWidth - sideColumnWidth, smallestAreaWidth);
    // The split slot's second column holds a second text view or what a feature
    // put there (the Markdown preview); that alone on screen leaves the text no width.
    const bool slotShown = m_panes && m_panes->isSplitVisible() && (splitTextView() || m_chrome->splitColumnWidget());
    const double primaryWidth = slotShown ? SplitGeometry::columns(areaWidth, m_panes->splitRatio()).leftWidth : areaWidth;
    const double areaHeight = std::max(std::max(heightBelowChrome, smallestHeightBelowChrome) - bottomBarHeight, smallestEditorHeight);

    QRectF primary(sidebarWidth, bottomBarHeight, primaryWidth, areaHeight);
    if (grid) {
        // The window's editor fills its cell below the pane header.
        primary = QRectF(grid->primary.x(), grid->primary.y(),
                         std::max(grid->primary.width() - scrollerWidth, smallestLayoutWidth),
                         std::max(grid->primary.height() - PaneLayouts::headerHeight, smallestEditorHeight - 20));
    }
    if (QWidget* strip = m_tabBarController ? m_tabBarController->view() : nullptr)
        strip->setGeometry(0, int(flatToolbarHeight), int(viewWidth), int(tabStripHeight));
    // The features' bars hang directly under the toolbar and the tab strip.
    m_chrome->placeTopBars(*m_view, chromeTopInset() - m_chrome->topBarsHeight(), sidebarWidth, areaWidth);
    m_chrome->placeBottomBar(*m_view);
    // Bars over the editor area only stand beside the sidebar, which keeps its full height.
    layoutSidebar(sidebarWidth, bottomBarHeight, std::max(heightBelowChrome - bottomBarHeight, 0.0) + m_chrome->areaBarsHeight());
    // Unwrapped lines wider than the text area: a scroller along its bottom edge.
    const double textAreaWidth = primary.width();
    const auto needsHorizontal = [&] {
        return m_horizontalScroller && !m_isWordWrapEnabled && !m_chrome->splitColumnFillsArea()
            && view.layoutManager().contentWidth() + horizontalOverscroll > textAreaWidth;
    };
    const bool showsHorizontal = needsHorizontal();
    if (showsHorizontal) {
        m_horizontalScroller->setGeometry(
            m_view->frameFromBottomLeft(QRectF(primary.x(), primary.y(), primary.width(), scrollerWidth)));
        primary = QRectF(primary.x(), primary.y() + scrollerWidth, primary.width(),
                         std::max(primary.height() - scrollerWidth, 1.0));
    }
    if (m_horizontalScroller)
        m_horizontalScroller->setVisible(showsHorizontal);
    const QRect textFrame = m_view->frameFromBottomLeft(primary);
    if (view.geometry() != textFrame)
        view.setGeometry(textFrame);
    view.setVisible(!m_chrome->splitColumnFillsArea());
    if (m_editorScroller) {
        const QRectF scrollerFrame = grid ? QRectF(primary.right(), primary.y(), scrollerWidth, primary.height())
                                          : QRectF(std::max(viewWidth - scrollerWidth, 0.0), bottomBarHeight, scrollerWidth, areaHeight);
        m_editorScroller->setGeometry(m_view->frameFromBottomLeft(scrollerFrame));
    }

    // The text container.
    const double layoutWidth = std::max(view.width() - containerWidthLoss, smallestLayoutWidth);
    const double containerWidth = m_isWordWrapEnabled ? layoutWidth : unwrappedContainerWidth;
    const bool widthChanged = std::abs(configuredContainerWidth - containerWidth) > 1;
    if (widthChanged) {
        view.setWordWrap(m_isWordWrapEnabled);
        configuredContainerWidth = containerWidth;
    }
    if (m_isWordWrapEnabled)
        setHorizontalOffset(0);

    // The scroll range.
    const double visibleHeight = view.height();
    const Platform::TextStorage& storage = *view.textStorage();
    // A long text is laid out only where it is shown; its other lines keep the
    // layout's estimated heights. The range is always the layout's own height,
    // the one its line positions are measured in: a separate estimate put the
    // caret at the end, the scroller's end and the minimap's box in three
    // different places.
    if (storage.length() > largeTextThreshold)
        view.ensureLayoutForRect(QRectF(0, textScrollOffset(), layoutWidth, std::max(visibleHeight, 1.0)));
    cachedDocumentHeight = std::max(visibleHeight, view.layoutManager().documentHeight() + extraHeightBelowText);
    if (!m_isWordWrapEnabled) {
        const double widestNow = view.layoutManager().contentWidth();
        const double largest = std::max(widestNow - view.width() + horizontalOverscroll, 0.0);
        setHorizontalOffset(std::clamp(horizontalOffset(), 0.0, largest));
        if (showsHorizontal) {
            m_horizontalScroller->setKnobProportion(knobProportion(view.width(), widestNow + horizontalOverscroll));
            m_horizontalScroller->setDoubleValue(largest > 0 ? horizontalOffset() / largest : 0);
            m_horizontalScroller->setEnabled(largest > 0);
        }
    }
    const double scrollHeight = std::max(visibleHeight, cachedDocumentHeight);
    const double largestOffset = std::max(scrollHeight - visibleHeight, 0.0);
    setTextScrollOffset(std::clamp(textScrollOffset(), 0.0, largestOffset));

    view.wordWrapEnabled = m_isWordWrapEnabled;
    view.updateLineNumberLabels();
    view.updateHintLabels();
    if (relayoutAfterEditDepth == 0)
        view.update();

    if (m_editorScroller) {
        m_editorScroller->setKnobProportion(knobProportion(visibleHeight, scrollHeight));
        m_editorScroller->setDoubleValue(largestOffset > 0 ? textScrollOffset() / largestOffset : 0);
        m_editorScroller->setEnabled(largestOffset > 0);
        m_editorScroller->setVisible(!m_chrome->splitColumnFillsArea());
    }
    if (m_panes)
        m_panes->layoutSplit(sidebarWidth, bottomBarHeight, areaHeight, areaWidth, grid.has_value());
    m_chrome->placeSideColumn(*m_view, sidebarWidth + areaWidth, bottomBarHeight, areaHeight, !grid);
    if (grid)
        m_panes->layoutHosts(grid->panes, grid->primary);
    else if (m_panes)
        m_panes->layoutHosts({}, std::nullopt);
    isLayingOut = false;
    // Lines unwrapped by this very pass are measured only now: the scroller
    // follows at once rather than at the next layout. Its height does not
    // change the lines' width, so one more pass settles it.
    static bool relayingForScroller = false; // layouts run on the interface thread only
    if (needsHorizontal() != showsHorizontal && !relayingForScroller) {
        relayingForScroller = true;
        layoutBareEditor(false);
        relayingForScroller = false;
        return;
    }
    m_chrome->followLayout(largestOffset);
    announceScrollIfMoved();
}

void EditorViewController::announceScrollIfMoved()
{
    const QPointF offset(horizontalOffset(), textScrollOffset());
    if (offset == m_announcedOffset)
        return;
    m_announcedOffset = offset;
    Q_EMIT m_events->scrolled();
}

void EditorViewController::scrollerChanged()
{
    if (!m_textView || !m_editorScroller)
        return;
    const double largest = std::max(cachedDocumentHeight - m_textView->height(), 0.0);
    setTextScrollOffset(m_editorScroller->doubleValue() * largest);
    layoutBareEditor(false);
    scheduleSyntaxHighlight();
}

void EditorViewController::horizontalScrollerChanged()
{
    if (!m_textView || !m_horizontalScroller || m_isWordWrapEnabled)
        return;
    const double largest =
        std::max(m_textView->layoutManager().contentWidth() - m_textView->width() + horizontalOverscroll, 0.0);
    setHorizontalOffset(m_horizontalScroller->doubleValue() * largest);
    layoutBareEditor(false);
}

void EditorViewController::ensureCaretVisible()
{
    if (!m_textView)
        return;
    EditorTextView& view = *m_textView;
    const QPointF offsetsBefore(horizontalOffset(), textScrollOffset());
    const double heightBefore = cachedDocumentHeight;
    // The moving end of the selection, not the whole selection: a selection
    // taller than the view must not make the view jump between its two ends.
    QRectF caret = view.layoutManager().caretRect(view.selectionHead());
    const double height = view.height();
    // Lines not laid out yet stand at estimated heights; laid out where the
    // caret takes the view, they may move it. A few rounds settle it.
    for (int round = 0; round < 4; ++round) {
        if (caret.top() < textScrollOffset())
            setTextScrollOffset(std::max(caret.top() - caretMargin, 0.0));
        else if (caret.bottom() > textScrollOffset() + height)
            setTextScrollOffset(caret.bottom() - height + caretMargin);
        view.ensureLayoutForRect(QRectF(0, textScrollOffset(), std::max(view.width(), 1), std::max(height, 1.0)));
        const QRectF settled = view.layoutManager().caretRect(view.selectionHead());
        if (settled == caret)
            break;
        caret = settled;
    }
    if (cachedDocumentHeight < caret.bottom() + extraHeightBelowText)
        cachedDocumentHeight = caret.bottom() + 40;
    if (!m_isWordWrapEnabled) {
        const double width = view.width() - view.textContainerInset().width();
        if (caret.left() < horizontalOffset())
            setHorizontalOffset(std::max(caret.left() - caretMargin, 0.0));
        else if (caret.right() > horizontalOffset() + width)
            setHorizontalOffset(caret.right() - width + caretMargin);
    }
    // Following a keystroke or a caret move, the frames stand as they were: a
    // change of the text's size lays the area out by itself (the view reports
    // it), so only a scroll needs the layout here.
    if (relayoutAfterEditDepth > 0 && offsetsBefore == QPointF(horizontalOffset(), textScrollOffset())
        && heightBefore == cachedDocumentHeight) {
        followTextInLabels();
        return;
    }
    layoutBareEditor(false);
}

void EditorViewController::followTextInLabels()
{
    for (EditorTextView* view : textViews()) {
        view->updateLineNumberLabels();
        view->updateHintLabels();
    }
}

QRectF EditorViewController::caretViewRect(qsizetype offset)
{
    if (!m_textView)
        return {};
    const qsizetype clamped = std::clamp<qsizetype>(offset, 0, m_textView->textStorage()->length());
    return m_textView->caretRectForOffset(clamped);
}

Platform::TextRange EditorViewController::editorVisibleCharacterRange(qsizetype expandedBy)
{
    if (!m_textView || m_textView->textStorage()->isEmpty())
        return {};
    return m_textView->visibleCharacterRange(expandedBy);
}

void EditorViewController::applyEditorText(const QString& text)
{
    if (!m_textView || m_textView->string() == text)
        return;
    swapText([this, &text] { m_textView->setString(text); });
}

void EditorViewController::applyEditorStorage(const std::shared_ptr<Platform::TextStorage>& storage)
{
    if (!m_textView || m_textView->textStorage() == storage)
        return;
    swapText([this, &storage] { m_textView->setTextStorage(storage); });
}

void EditorViewController::swapText(const std::function<void()>& swap)
{
    cachedDocumentHeight = 0;
    // New text in the view ends a folded display without bringing it back.
    m_foldsActive = false;
    foldedOriginalText.reset();
    m_foldedRanges.clear();
    foldDisplayToOriginal.clear();
    m_foldedStorage.reset();
    setFoldedDisplayFlag(false);
    m_textView->clearExtraCursors();
    isApplyingText = true;
    swap();
    isApplyingText = false;
    m_textView->rebuildLineStarts();
    refreshBookmarkHighlights();
    scheduleSyntaxHighlight();
    Q_EMIT m_events->textReplaced();
}

void EditorViewController::rebuildTextViewForDisplay()
{
    // Lets go of a large storage the view may still reference once every
    // document is gone: the view gets a fresh, empty one.
    if (!m_textView || m_textView->textStorage()->length() > 0 || m_document)
        return;
    isApplyingText = true;
    m_textView->setTextStorage(std::make_shared<Platform::TextStorage>());
    isApplyingText = false;
    cachedDocumentHeight = 0;
    layoutBareEditor(false);
}

void EditorViewController::setDocumentScrollPosition(QPointF position)
{
    if (m_document)
        m_document->scrollPosition = QPointF(0, position.y());
}

// The main text view holds the offsets; without one there is nothing to scroll.
double EditorViewController::textScrollOffset() const
{
    return m_textView ? m_textView->contentOffset() : 0;
}

void EditorViewController::setTextScrollOffset(double offset)
{
    if (m_textView)
        m_textView->setContentOffset(offset);
}

double EditorViewController::horizontalOffset() const
{
    return m_textView ? m_textView->horizontalOffset() : 0;
}

void EditorViewController::setHorizontalOffset(double offset)
{
    if (m_textView)
        m_textView->setHorizontalOffset(offset);
}
