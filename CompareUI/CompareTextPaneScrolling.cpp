/*
 * Moves the pane's visible area and caret, and finds text in it. Wheel input, scroll requests and
 * setScrollOffset meet in scrollClipTo, which clamps the position, moves the view and calls
 * scrollDidChange to update the number column and tell the delegate. m_isSyncingScroll silences
 * that last step while an offset is applied from outside, so that two linked panes do not drive
 * each other. Search keeps its matches and a current index, which the highlight layer reads, so
 * each change to them is followed by a refresh, except in resetSearch.
 */
#include "CompareTextPane.h"

#include "CompareCodeTextView.h"
#include "CompareTextPaneDelegate.h"

#include <QScopedValueRollback>
#include <QRegularExpression>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------- scrolling

qreal CompareTextPane::scrollOffset() const
{
    return m_codeView->contentOffset();
}

bool CompareTextPane::scrollClipTo(QPointF origin)
{
    const QSizeF visible = viewportSize();
    // Content smaller than the viewport gives 0, which also keeps the lower bound of clamp from
    // exceeding the upper one.
    const qreal maxX = std::max<qreal>(0, m_contentSize.width() - visible.width());
    const qreal maxY = std::max<qreal>(0, m_contentSize.height() - visible.height());
    const qreal x = std::clamp<qreal>(origin.x(), 0, maxX);
    const qreal y = std::clamp<qreal>(origin.y(), 0, maxY);
    // Nothing is reported for a position already reached, for example on wheel turns at the end of
    // the text.
    if (x == m_codeView->horizontalOffset() && y == m_codeView->contentOffset())
        return false;
    m_codeView->setHorizontalOffset(x);
    m_codeView->setContentOffset(y);
    updateScrollers();
    scrollDidChange();
    return true;
}

void CompareTextPane::scrollDidChange()
{
    if (m_isSyncingScroll)
        return;
    m_lineNumberView->scrollOffset = m_codeView->contentOffset();
    m_lineNumberView->update();
    if (m_delegate)
        m_delegate->comparePaneDidScroll(this);
}

void CompareTextPane::setScrollOffset(qreal y)
{
    // Differences up to half a unit count as equal: 100.3 against 100 does not move the pane.
    if (std::abs(m_codeView->contentOffset() - y) <= 0.5)
        return;
    {
        const QScopedValueRollback syncing(m_isSyncingScroll, true);
        scrollClipTo(QPointF(m_codeView->horizontalOffset(), std::max<qreal>(y, 0)));
    }
    // scrollDidChange returned early under the flag, so the number column is brought along here.
    m_lineNumberView->scrollOffset = m_codeView->contentOffset();
    m_lineNumberView->update();
}

void CompareTextPane::scrollToRow(qsizetype row)
{
    const auto& ranges = m_document.lineRanges();
    if (row < 0 || row >= qsizetype(ranges.size()))
        return;
    // One report whether or not the visible area had to move.
    const qreal before = m_codeView->contentOffset();
    const qreal beforeX = m_codeView->horizontalOffset();
    // The empty range at the row's start asks for that point only, so a long line does not pull
    // the view toward its end.
    m_codeView->scrollRangeToVisible(Platform::TextRange{ranges[std::size_t(row)].location, 0});
    // A move has already been reported through scrollClipTo; this supplies the report when there
    // was none.
    if (before == m_codeView->contentOffset() && beforeX == m_codeView->horizontalOffset())
        scrollDidChange();
}

void CompareTextPane::codeViewScrollRectToVisible(const QRectF& rect)
{
    // The least movement that brings the rectangle (container coordinates)
    // into view.
    const QRectF target = rect.translated(horizontalInset, verticalInset);
    // Each axis is handled alone. With offset 100 and height 300, a target from 390 to 410 ends
    // below 400, so y becomes min(390, 110) = 110. For a target taller than the viewport, min
    // picks its top, so that the beginning is shown.
    const QSizeF visible = viewportSize();
    qreal x = m_codeView->horizontalOffset();
    qreal y = m_codeView->contentOffset();
    // A target within the inset of an edge takes the inset along, so that the
    // start of a line is shown with its margin.
    if (target.top() < y)
        y = target.top() <= verticalInset ? 0 : target.top();
    else if (target.bottom() > y + visible.height())
        y = std::min(target.top(), target.bottom() - visible.height());
    if (target.left() < x)
        x = target.left() <= horizontalInset ? 0 : target.left();
    else if (target.right() > x + visible.width())
        x = std::min(target.left(), target.right() - visible.width());
    scrollClipTo(QPointF(x, y));
}

void CompareTextPane::codeViewWheel(QWheelEvent* event)
{
    // Devices without pixel deltas report angles, where 120 is one notch of a common wheel; a
    // notch moves three rows.
    QPointF delta = event->pixelDelta();
    if (delta.isNull())
        delta = QPointF(event->angleDelta()) / 120.0 * 3 * rowHeight();
    const bool sideways = (event->modifiers() & Qt::ShiftModifier) || std::abs(delta.x()) > std::abs(delta.y());
    QPointF origin(m_codeView->horizontalOffset(), m_codeView->contentOffset());
    // Shift with an ordinary wheel gives no x delta, so the vertical one is used sideways. Deltas
    // are subtracted because a positive one means moving toward the start.
    if (sideways)
        origin.rx() -= delta.x() != 0 ? delta.x() : delta.y();
    else
        origin.ry() -= delta.y();
    scrollClipTo(origin);
    // Accepted even when nothing moved, so that a parent widget does not start scrolling at the
    // end of the text.
    event->accept();
}

void CompareTextPane::moveCursor(qsizetype toRow, qsizetype column, bool scroll)
{
    const auto& ranges = m_document.lineRanges();
    if (toRow < 0 || toRow >= qsizetype(ranges.size()))
        return;
    const UnitRange range = ranges[std::size_t(toRow)];
    // The column counts from 0 and stops at the row's end: column 50 in a row of 12 units puts the
    // caret at 12.
    const qsizetype clamped = std::clamp<qsizetype>(column, 0, range.length);
    m_codeView->setSelectedRange(Platform::TextRange{range.location + clamped, 0});
    if (scroll)
        scrollToRow(toRow);
    if (m_delegate)
        m_delegate->comparePaneSelectionDidChange(this);
}

IndexRange CompareTextPane::visibleRowRange() const
{
    const qsizetype count = qsizetype(m_document.lineRanges().size());
    if (count == 0)
        return IndexRange{0, 0};
    const qreal top = m_codeView->contentOffset() - verticalInset;
    const qreal bottom = m_codeView->contentOffset() + viewportSize().height() - verticalInset;
    const auto first = qsizetype(std::floor(top / rowHeight()));
    const auto last = qsizetype(std::ceil(bottom / rowHeight()));
    // The result is half-open and holds at least one row, even when the view lies beyond the text.
    // With 10 rows of height 20, top 45 and bottom 145, first is 2 and last is 8, giving 2 to 9.
    const qsizetype lo = std::max<qsizetype>(std::min(count - 1, first), 0);
    const qsizetype hi = std::max(lo, std::min(count - 1, last)) + 1;
    return IndexRange{lo, hi};
}

void CompareTextPane::focus()
{
    if (window() && isVisible())
        m_codeView->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------- search

CompareTextPane::SearchResult CompareTextPane::updateSearch(const QString& query, bool caseSensitive, bool wholeWord)
{
    m_searchQuery = query;
    m_searchCaseSensitive = caseSensitive;
    m_searchWholeWord = wholeWord;
    m_searchMatches.clear();
    m_searchIndex = 0;
    // The old highlights are removed even though there is nothing to look for.
    if (query.isEmpty()) {
        refreshTemporaryHighlights();
        return {};
    }
    // Literal text; a whole word is bounded by ASCII word characters only, so
    // that letters outside A–Z do not join words.
    QString pattern = QRegularExpression::escape(query);
    // Lookarounds test the neighbouring characters without consuming them, so the match covers the
    // query alone. "row" is found in "row(1)" but not in "rows" or "row_1".
    if (wholeWord)
        pattern = QStringLiteral("(?<![A-Za-z0-9_])") + pattern + QStringLiteral("(?![A-Za-z0-9_])");
    const QRegularExpression expression(pattern, caseSensitive ? QRegularExpression::NoPatternOption
                                                               : QRegularExpression::CaseInsensitiveOption);
    if (!expression.isValid()) {
        refreshTemporaryHighlights();
        return {};
    }
    auto matches = expression.globalMatch(m_document.displayText());
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        if (match.capturedLength() > 0)
            m_searchMatches.push_back(Platform::TextRange{match.capturedStart(), match.capturedLength()});
    }
    refreshTemporaryHighlights();
    if (m_searchMatches.empty())
        return {};
    selectSearchMatch(0, true);
    return SearchResult{qsizetype(m_searchMatches.size()), 1};
}

void CompareTextPane::selectSearchMatch(qsizetype index, bool scroll)
{
    if (index < 0 || index >= qsizetype(m_searchMatches.size()))
        return;
    // The index is set before the refresh below, which uses it to pick the colour of the current
    // match.
    m_searchIndex = index;
    const Platform::TextRange match = m_searchMatches[std::size_t(index)];
    m_codeView->setSelectedRange(match);
    if (scroll)
        m_codeView->scrollRangeToVisible(match);
    refreshTemporaryHighlights();
}

void CompareTextPane::findNext()
{
    const auto count = qsizetype(m_searchMatches.size());
    // Wraps around: with 3 matches, index 2 goes to 0.
    if (count > 0)
        selectSearchMatch((m_searchIndex + 1) % count, true);
}

void CompareTextPane::findPrevious()
{
    const auto count = qsizetype(m_searchMatches.size());
    // Adding count first avoids a negative remainder: with 3 matches, index 0 gives (0 + 2) % 3 =
    // 2.
    if (count > 0)
        selectSearchMatch((m_searchIndex + count - 1) % count, true);
}

QString CompareTextPane::searchResultText() const
{
    if (m_searchMatches.empty())
        return QStringLiteral("0 / 0");
    return QStringLiteral("%1 / %2").arg(m_searchIndex + 1).arg(m_searchMatches.size());
}

// Query and options are kept; only the matches and their highlights go.
void CompareTextPane::clearSearch()
{
    m_searchMatches.clear();
    m_searchIndex = 0;
    refreshTemporaryHighlights();
}

// Forgets the query and options too, but leaves the highlight layer alone; a caller that needs the
// old highlights gone must refresh or clear that layer.
void CompareTextPane::resetSearch()
{
    m_searchQuery.clear();
    m_searchCaseSensitive = false;
    m_searchWholeWord = false;
    m_searchMatches.clear();
    m_searchIndex = 0;
}
