/*
 * Keeps the panes, the gutter and the change list in step with the line differences between the
 * two documents. A request takes a snapshot of both texts, computes the diff away from the main
 * thread, and then stores the result and hands it to the views. Requests from typing wait for a
 * delay first, while immediate ones are queued at once. A result the caller already has skips the
 * queue but ends in the same final step.
 */
#include "CompareViewController.h"

#include "CompareGutterView.h"
#include "CompareTextPane.h"

#include <CompareCore/TextDiffEngine.h>

// Re-diffing. Diffs run on the controller's serial queue against copies of the
// source lines; every canceller also bumps the generation, and a result is
// applied on the main thread only when its generation is still the current one.

void CompareViewController::recomputeDiff(bool immediate, bool realign, bool initial)
{
    // Runs scheduled by typing leave the bursts open. The view test is needed here because the
    // panes are used before hasBothDocuments() has checked for them.
    if (immediate && m_viewLoaded) {
        m_leftPane->document().endEditBurst();
        m_rightPane->document().endEditBurst();
    }
    cancelDiffWork();
    if (!hasBothDocuments()) {
        // Cancelling cannot recall a result already posted to the main queue; the new number makes
        // it stale.
        ++m_diffGeneration;
        m_isComparing = false;
        clearDiffState();
        updateHeaders();
        updateTitle();
        updateStatus();
        updateToolbar();
        return;
    }
    const quint64 generation = ++m_diffGeneration;
    // Copies share the sides' texts; nothing on the worker writes to them.
    SourceLines leftLines = m_leftPane->document().sourceLines();
    SourceLines rightLines = m_rightPane->document().sourceLines();
    const DiffOptions options = m_options;
    // Each run gets its own token, so cancelling an old run cannot stop the one that follows it.
    auto cancellation = std::make_shared<CompareDiffCancellation>();
    m_diffCancellation = cancellation;
    m_isComparing = true;
    updateStatus();
    updateToolbar();

    std::weak_ptr<CompareViewController*> alive = m_alive;
    m_diffWorkItem = Platform::Dispatch::makeWorkItem(
        [cancellation, leftLines = std::move(leftLines), rightLines = std::move(rightLines), options, alive,
         generation, realign, initial] {
            // The engine is not given the token, so a diff that has started runs to its end. The
            // checks before and after it only save the work around it.
            if (cancellation->isCancelled())
                return;
            DiffResult result = TextDiffEngine().diff(leftLines.views(), rightLines.views(), options);
            if (cancellation->isCancelled())
                return;
            Platform::Dispatch::mainAsync([alive, generation, realign, initial, result = std::move(result)] {
                auto strong = alive.lock();
                if (!strong || !*strong)
                    return;
                CompareViewController* controller = *strong;
                // Example: run 7 posts its result, then a keystroke starts run 8. The result of 7
                // must leave here before the resets below, because the work item and the token now
                // belong to run 8.
                if (controller->m_diffGeneration != generation)
                    return;
                controller->m_diffWorkItem.reset();
                controller->m_diffCancellation.reset();
                controller->m_isComparing = false;
                controller->applyDiff(result, realign, initial);
            });
        });
    if (immediate) {
        m_diffQueue->async(m_diffWorkItem);
    } else {
        // The delay runs on the main queue; a cancelled item never reaches the diff queue.
        Platform::Dispatch::mainAsyncAfter(typingDelay, [alive, item = m_diffWorkItem] {
            // The item was captured by value, since m_diffWorkItem may hold a later run's item by
            // the time the delay ends.
            auto strong = alive.lock();
            if (strong && *strong && !item->isCancelled())
                (*strong)->m_diffQueue->async(item);
        });
    }
}

// Two things are cancelled: the work item, which keeps a delayed run from being queued, and the
// token, which a running block polls. The generation is left alone, so the caller has to raise it.
void CompareViewController::cancelDiffWork()
{
    if (m_diffWorkItem) {
        m_diffWorkItem->cancel();
        m_diffWorkItem.reset();
    }
    if (m_diffCancellation) {
        m_diffCancellation->cancel();
        m_diffCancellation.reset();
    }
}

// Blocks the calling thread for the whole diff, so m_diffResult matches the texts when this
// returns.
void CompareViewController::realignSynchronously(std::optional<qsizetype> preferredHunk)
{
    applyAlignment(
        TextDiffEngine().diff(m_leftPane->document().sourceLines().views(),
                             m_rightPane->document().sourceLines().views(), m_options),
        preferredHunk);
}

// The result must describe the texts as they are now. A background run still under way started
// from an earlier snapshot and would overwrite it, so that run is dropped first.
void CompareViewController::applyAlignment(const DiffResult& result, std::optional<qsizetype> preferredHunk)
{
    cancelDiffWork();
    ++m_diffGeneration;
    m_isComparing = false;
    applyDiff(result, true, false);
    if (preferredHunk) {
        const qsizetype count = qsizetype(m_diffResult.hunks.size());
        // Clamps to the hunks that remain: with 3 hunks, a preferred 3 becomes 2 and -1 becomes 0.
        // With no hunks the selection is cleared.
        selectHunk(count == 0 ? std::nullopt : std::optional<qsizetype>(std::min(count - 1, std::max<qsizetype>(*preferredHunk, 0))),
                   true);
    }
}

void CompareViewController::applyDiff(const DiffResult& result, bool realign, bool initial)
{
    m_diffResult = result;
    // Both documents take the result before either pane syncs, because the panes read from them.
    const bool leftChanged = m_leftPane->document().applyDiff(result, DiffSide::left);
    const bool rightChanged = m_rightPane->document().applyDiff(result, DiffSide::right);
    m_leftPane->syncFromDocument(leftChanged || realign);
    m_rightPane->syncFromDocument(rightChanged || realign);

    const qsizetype count = qsizetype(m_diffResult.hunks.size());
    // The selection is kept by position, not by content: index 4 becomes 2 when only 3 hunks are
    // left, and none when there are no hunks.
    if (m_currentHunk && *m_currentHunk >= count)
        m_currentHunk = count > 0 ? std::optional<qsizetype>(count - 1) : std::nullopt;
    if (!m_currentHunk && initial && count > 0)
        m_currentHunk = 0;
    m_leftPane->setCurrentHunk(m_currentHunk);
    m_rightPane->setCurrentHunk(m_currentHunk);

    m_gutter->setDiff(m_diffResult);
    m_gutter->setCurrentHunk(m_currentHunk);
    m_gutter->setRowHeight(CompareTheme::rowHeight());
    m_gutter->setScrollOffset(m_leftPane->scrollOffset());
    m_gutter->rebuildButtons();

    // Hunks and texts agree again, so mergeCurrentHunk() accepts copies from here on.
    m_alignmentStale = false;
    updateHeaders();
    updateStatus();
    updateToolbar();
    updateChangeList();
    refreshSyntax();
    // Stays last because it scrolls to a row, which needs the panes already synced.
    if (initial && m_currentHunk)
        selectHunk(m_currentHunk, true);
}
