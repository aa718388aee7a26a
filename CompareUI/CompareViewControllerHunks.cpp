/*
 * Moves the current hunk, copies hunks between the sides and responds to what the panes and the
 * gutter report. Each change of selection made here goes through one method, which passes the
 * index on to the views. A copy takes effect at once with a finished diff, whereas typing marks
 * the alignment stale and schedules a new one. Pane events also decide which side is active, and
 * the cursor and the search follow that side.
 */
#include "CompareViewController.h"

#include "CompareChangeListView.h"
#include "CompareFindBar.h"
#include "CompareGutterView.h"
#include "CompareHost.h"
#include "CompareTextPane.h"
#include "CompareError.h"

#include <CompareCore/HunkCopy.h>

#include <QApplication>

// The current hunk, hunk copies and what the panes and the gutter report. The two
// panes and the gutter always share one vertical offset.

void CompareViewController::selectHunk(std::optional<qsizetype> hunk, bool scroll)
{
    const qsizetype count = qsizetype(m_diffResult.hunks.size());
    // Keeps m_currentHunk either empty or inside the list. With 3 hunks, both -1 and 3 clear the
    // selection.
    const bool valid = hunk && *hunk >= 0 && *hunk < count;
    m_currentHunk = valid ? hunk : std::nullopt;
    m_leftPane->setCurrentHunk(m_currentHunk);
    m_rightPane->setCurrentHunk(m_currentHunk);
    m_gutter->setCurrentHunk(m_currentHunk);
    updateToolbar();
    updateStatus();
    m_changeList->setCurrentHunk(m_currentHunk);
    if (!scroll || !valid)
        return;
    const qsizetype row = m_diffResult.hunks[size_t(*m_currentHunk)].rowRange.lowerBound;
    pane(m_activeSide)->moveCursor(row, 0, false);
    // The left pane scrolls first, and the offset it reports afterwards is given to the right pane
    // and the gutter, so all of them end at the same position.
    m_leftPane->scrollToRow(row);
    syncScroll(m_leftPane->scrollOffset(), m_leftPane);
}

void CompareViewController::previousHunk()
{
    const qsizetype count = qsizetype(m_diffResult.hunks.size());
    if (count == 0)
        return;
    // Adding the count keeps the remainder from going negative: with 5 hunks, index 0 gives (0 - 1
    // + 5) % 5 = 4. Without a selection it starts at the last hunk.
    selectHunk(m_currentHunk ? (*m_currentHunk - 1 + count) % count : count - 1, true);
}

void CompareViewController::nextHunk()
{
    const qsizetype count = qsizetype(m_diffResult.hunks.size());
    if (count == 0)
        return;
    // Wraps at the end: with 5 hunks, index 4 gives 5 % 5 = 0.
    selectHunk(m_currentHunk ? (*m_currentHunk + 1) % count : 0, true);
}

void CompareViewController::mergeCurrentHunk(DiffSide destination, std::optional<qsizetype> hunkIndex)
{
    m_leftPane->document().endEditBurst();
    m_rightPane->document().endEditBurst();
    // The line ranges in the hunks belong to the text of the last applied diff. After an edit they
    // could name other lines, so the copy is refused.
    if (m_alignmentStale) {
        QApplication::beep();
        return;
    }
    // The gutter passes the index of its own hunk; without one, the current hunk is copied.
    const std::optional<qsizetype> index = hunkIndex ? hunkIndex : m_currentHunk;
    if (!index || *index < 0 || *index >= qsizetype(m_diffResult.hunks.size()))
        return;
    // Refers into m_diffResult, which applyAlignment() replaces at the end, so it must not be used
    // after that call.
    const DiffHunk& hunk = m_diffResult.hunks[size_t(*index)];
    const DiffSide source = destination == DiffSide::left ? DiffSide::right : DiffSide::left;
    const IndexRange sourceRange = source == DiffSide::left ? hunk.leftLines : hunk.rightLines;
    const IndexRange targetRange = destination == DiffSide::left ? hunk.leftLines : hunk.rightLines;
    CompareTextPane* target = pane(destination);
    if (const auto& file = target->document().file(); file && file->isReadOnly) {
        presentError(CompareError::saveFailed(file->displayName).error());
        return;
    }
    const QStringList lines = pane(source)->document().text(sourceRange);
    // Only a copy with nothing on either side is refused. An empty source alone deletes the target
    // lines, and an empty target range alone inserts the source lines.
    if (targetRange.isEmpty() && lines.isEmpty()) {
        QApplication::beep();
        return;
    }
    // The copy changes only this hunk, so the diff is patched instead of run
    // again over both whole texts; a longest common subsequence stays one.
    DiffResult aligned = HunkCopy::afterCopying(m_diffResult, *index, destination);
    target->document().replaceSourceLines(targetRange, lines, aligned, destination);
    updateHeaders();
    m_activeSide = destination;
    // The old index is passed on and clamped there, so the selection stays near the place of the
    // copy.
    applyAlignment(aligned, index);
}

void CompareViewController::syncScroll(qreal y, CompareTextPane* from)
{
    // The pane that scrolled already has the offset; only its counterpart has to be moved.
    CompareTextPane* other = from == m_leftPane ? m_rightPane : m_leftPane;
    other->setScrollOffset(y);
    m_gutter->setScrollOffset(y);
    m_gutter->rebuildButtons();
    m_gutter->update();
}

void CompareViewController::comparePaneDidBeginEditing(CompareTextPane* pane)
{
    m_activeSide = pane->side();
}

void CompareViewController::comparePaneTextDidChange(CompareTextPane* pane)
{
    m_activeSide = pane->side();
    m_alignmentStale = true;
    updateHeaders();
    updateStatus();
    updateToolbar();
    // Each keystroke cancels the delayed run before it, so a diff starts only once typing has
    // paused.
    recomputeDiff(false, true, false);
}

void CompareViewController::comparePaneDidFocus(CompareTextPane* pane)
{
    m_activeSide = pane->side();
    updateStatus();
    updateToolbar();
    // Shows the newly active side's own query and result without searching again.
    if (m_findBarVisible)
        syncFindBar(false);
}

void CompareViewController::comparePaneSelectionDidChange(CompareTextPane* pane)
{
    // Selection changes in the inactive pane do not refresh the status.
    if (pane->side() == m_activeSide)
        updateStatus();
}

void CompareViewController::comparePaneDidScroll(CompareTextPane* pane)
{
    syncScroll(pane->scrollOffset(), pane);
}

void CompareViewController::comparePaneDidRequestUndo(CompareTextPane*)
{
    recomputeDiff(true, true, false);
}

void CompareViewController::comparePaneDidRequestRedo(CompareTextPane*)
{
    recomputeDiff(true, true, false);
}

void CompareViewController::compareGutterCopyHunk(CompareGutterView*, qsizetype hunk, DiffSide destination)
{
    mergeCurrentHunk(destination, hunk);
}

void CompareViewController::compareGutterSelectHunk(CompareGutterView*, qsizetype hunk)
{
    selectHunk(hunk, true);
}

void CompareViewController::presentError(const Platform::Error& error)
{
    m_host->errors().presentCompareError(error, window());
}
