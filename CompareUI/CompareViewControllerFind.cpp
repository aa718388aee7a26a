/*
 * Connects the find bar with the search that each pane runs on its own text. A changed query goes
 * to the active pane, which returns a count and an index for the bar to show. The next and
 * previous commands step through matches while the bar is visible and the active pane has some,
 * and otherwise through the hunks. Closing the bar ends the search on both sides.
 */
#include "CompareViewController.h"

#include "CompareFindBar.h"
#include "CompareTextPane.h"

// One find bar, two searches: each pane keeps its own query and matches, and the
// bar always shows and edits the active side's.

QString CompareViewController::searchResultText(qsizetype count, qsizetype index) const
{
    // A count of 12 and an index of 3 give "3 / 12". Without matches the index is ignored.
    return count < 1 ? QStringLiteral("0 / 0") : QString::number(index) + QStringLiteral(" / ") + QString::number(count);
}

void CompareViewController::showFind()
{
    loadViewIfNeeded();
    // A bar that is already visible only gets the focus back; its query is not run again.
    if (!m_findBarVisible) {
        m_findBarVisible = true;
        m_findBar->show();
        m_findBar->setFixedHeight(findBarShownHeight);
        // Forced, so a query the pane still holds is run against its present text.
        syncFindBar(true);
    }
    m_findBar->focusField();
}

void CompareViewController::hideFind()
{
    if (!m_findBarVisible)
        return;
    m_findBarVisible = false;
    m_findBar->hide();
    m_findBar->setFixedHeight(0);
    // Both panes are cleared, not just the active one, because each may have a search of its own.
    m_leftPane->clearSearch();
    m_rightPane->clearSearch();
}

void CompareViewController::syncFindBar(bool forceSearch)
{
    CompareTextPane* active = pane(m_activeSide);
    QString result;
    // Unforced calls, as on a change of focus, show the result the pane already has. An empty
    // query is not run even when forced.
    if (forceSearch && !active->searchQuery().isEmpty()) {
        const CompareTextPane::SearchResult found =
            active->updateSearch(active->searchQuery(), active->searchCaseSensitive(), active->searchWholeWord());
        result = searchResultText(found.count, found.index);
    } else {
        result = active->searchResultText();
    }
    m_findBar->setState(active->searchQuery(), active->searchCaseSensitive(), active->searchWholeWord(), result);
}

void CompareViewController::compareFindBarDidChangeQuery(CompareFindBar* bar)
{
    const QString query = bar->query();
    const bool caseSensitive = bar->caseSensitive();
    const bool wholeWord = bar->wholeWord();
    const CompareTextPane::SearchResult found = pane(m_activeSide)->updateSearch(query, caseSensitive, wholeWord);
    bar->setState(query, caseSensitive, wholeWord, searchResultText(found.count, found.index));
    updateStatus();
}

void CompareViewController::stepSearchMatch(bool forward)
{
    CompareTextPane* active = pane(m_activeSide);
    // Without matches nothing moves, but the result text and the status are still refreshed.
    if (!active->searchMatches().empty())
        forward ? active->findNext() : active->findPrevious();
    m_findBar->setResult(active->searchResultText());
    updateStatus();
}

void CompareViewController::compareFindBarDidRequestNext(CompareFindBar*)
{
    stepSearchMatch(true);
}

void CompareViewController::compareFindBarDidRequestPrevious(CompareFindBar*)
{
    stepSearchMatch(false);
}

void CompareViewController::compareFindBarDidRequestClose(CompareFindBar*)
{
    hideFind();
}

void CompareViewController::findNextOrNextHunk()
{
    if (m_findBarVisible && !pane(m_activeSide)->searchMatches().empty())
        stepSearchMatch(true);
    else
        nextHunk();
}

void CompareViewController::findPreviousOrPreviousHunk()
{
    if (m_findBarVisible && !pane(m_activeSide)->searchMatches().empty())
        stepSearchMatch(false);
    else
        previousHunk();
}

void CompareViewController::findWithSelection()
{
    CompareTextPane* active = pane(m_activeSide);
    const QString text = active->selectedText();
    // A selection that spans lines is not used; the pane's earlier query then stays in place.
    if (text.isEmpty() || text.contains(u'\n'))
        return;
    // Must come before the new state is set, because opening the bar fills it with the pane's
    // previous query.
    showFind();
    // The result stays blank until the search below has returned its count.
    m_findBar->setState(text, active->searchCaseSensitive(), active->searchWholeWord(), QString());
    const CompareTextPane::SearchResult found =
        active->updateSearch(text, active->searchCaseSensitive(), active->searchWholeWord());
    m_findBar->setState(text, active->searchCaseSensitive(), active->searchWholeWord(),
                        searchResultText(found.count, found.index));
}

// Searches the active pane and fills the bar as typing a query would, without making the bar
// visible.
CompareViewController::SearchCount CompareViewController::searchForTesting(const QString& query, bool caseSensitive,
                                                                           bool wholeWord)
{
    const CompareTextPane::SearchResult found = pane(m_activeSide)->updateSearch(query, caseSensitive, wholeWord);
    m_findBar->setState(query, caseSensitive, wholeWord, searchResultText(found.count, found.index));
    return {found.count, found.index};
}
