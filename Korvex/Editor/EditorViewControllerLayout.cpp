// The editor's scroll range and its offset scrolling; the frames are the area
// layout's (EditorAreaLayout).
#include "EditorViewController.h"

#include "EditorAreaLayout.h"
#include "EditorChrome.h"
#include "EditorLayoutMetrics.h"
#include "EditorScroller.h"
#include "EditorTextView.h"

#include <Korvex/Documents/Document.h>

#include <algorithm>
#include <cmath>

using namespace EditorLayoutMetrics;

double EditorViewController::chromeTopInset() const
{
    return m_chrome->windowBarsHeight() + m_chrome->topBarsHeight();
}

void EditorViewController::relayout()
{
    if (!m_areaLayout)
        return;
    m_areaLayout->invalidate();
    m_areaLayout->activate();
}

void EditorViewController::updateScrollRange()
{
    if (!m_textView)
        return;
    EditorTextView& view = *m_textView;
    // The text container.
    const double layoutWidth = std::max(view.width() - containerWidthLoss, smallestLayoutWidth);
    const double containerWidth = m_isWordWrapEnabled ? layoutWidth : unwrappedContainerWidth;
    if (std::abs(configuredContainerWidth - containerWidth) > 1) {
        view.setWordWrap(m_isWordWrapEnabled);
        configuredContainerWidth = containerWidth;
    }
    if (m_isWordWrapEnabled)
        setHorizontalOffset(0);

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
        if (m_horizontalScroller && !m_horizontalScroller->isHidden()) {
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

    if (m_editorScroller) {
        m_editorScroller->setKnobProportion(knobProportion(visibleHeight, scrollHeight));
        m_editorScroller->setDoubleValue(largestOffset > 0 ? textScrollOffset() / largestOffset : 0);
        m_editorScroller->setEnabled(largestOffset > 0);
        m_editorScroller->setVisible(!m_chrome->splitColumnFillsArea());
    }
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
    relayout();
    scheduleSyntaxHighlight();
}

void EditorViewController::horizontalScrollerChanged()
{
    if (!m_textView || !m_horizontalScroller || m_isWordWrapEnabled)
        return;
    const double largest =
        std::max(m_textView->layoutManager().contentWidth() - m_textView->width() + horizontalOverscroll, 0.0);
    setHorizontalOffset(m_horizontalScroller->doubleValue() * largest);
    relayout();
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
    // The frames stand as they were: a change of the text's size lays the area
    // out by itself (the view reports it), so only a scroll needs a pass here.
    if (offsetsBefore == QPointF(horizontalOffset(), textScrollOffset()) && heightBefore == cachedDocumentHeight) {
        followTextInLabels();
        return;
    }
    relayout();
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
    relayout();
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
