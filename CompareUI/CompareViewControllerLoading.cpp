/*
 * Brings files into the panes and takes them out again, resetting the diff state to fit. Loading a
 * pair replaces both sides and starts a first diff; loading a single file empties the other side,
 * so there is nothing to compare; loading into one side keeps the other and compares again.
 * Release empties both panes and ends their syntax sessions. The queries at the end can be called
 * before the view exists.
 */
#include "CompareViewController.h"

#include "CompareChangeListView.h"
#include "CompareGutterView.h"
#include "CompareHost.h"
#include "CompareTextPane.h"

// Loading files into the two sides. Files are read only through the host; a
// failed read leaves the comparison on screen exactly as it was.

Platform::Result<void> CompareViewController::load(const QUrl& left, const QUrl& right)
{
    loadViewIfNeeded();
    auto leftFile = m_host->files().loadCompareFile(left);
    if (!leftFile)
        return std::unexpected(leftFile.error());
    // Both reads finish before install() runs, so a failure here cannot leave a new left file
    // beside an old right one.
    auto rightFile = m_host->files().loadCompareFile(right);
    if (!rightFile)
        return std::unexpected(rightFile.error());
    install(std::move(*leftFile), std::move(*rightFile));
    return {};
}

void CompareViewController::install(CompareFile leftFile, CompareFile rightFile)
{
    loadViewIfNeeded();
    // Pending work is dropped before the panes change, since an older result would describe the
    // previous files.
    cancelDiffWork();
    ++m_diffGeneration;
    m_leftPane->loadAwaitingAlignment(std::move(leftFile));
    m_rightPane->loadAwaitingAlignment(std::move(rightFile));
    m_leftPane->setCurrentHunk(std::nullopt);
    m_rightPane->setCurrentHunk(std::nullopt);
    m_gutter->setDiff(DiffResult::empty());
    m_gutter->setCurrentHunk(std::nullopt);
    m_diffResult = DiffResult::empty();
    m_currentHunk.reset();
    // Keeps hunk copies blocked until the first diff of the new files has been applied.
    m_alignmentStale = true;
    if (m_findBarVisible)
        hideFind();
    m_changeList->update(m_diffResult, m_leftPane->document(), m_rightPane->document());
    updateHeaders();
    updateTitle();
    updateStatus();
    updateToolbar();
    // The last argument marks a first diff, which makes applyDiff() select the first hunk and
    // scroll to it.
    recomputeDiff(true, true, true);
}

Platform::Result<void> CompareViewController::loadSingle(const QUrl& url, DiffSide side)
{
    loadViewIfNeeded();
    auto file = m_host->files().loadCompareFile(url);
    if (!file)
        return std::unexpected(file.error());
    installSingle(*file, side);
    return {};
}

void CompareViewController::installSingle(const CompareFile& file, DiffSide side)
{
    loadViewIfNeeded();
    cancelDiffWork();
    ++m_diffGeneration;
    // Both panes are emptied, including the one about to be filled, so nothing of an earlier pair
    // remains.
    m_leftPane->clear();
    m_rightPane->clear();
    pane(side)->load(file);
    // No diff is started here, so no result would come back to reset this flag.
    m_isComparing = false;
    m_alignmentStale = false;
    if (m_findBarVisible)
        hideFind();
    clearDiffState();
    updateHeaders();
    updateTitle();
    updateStatus();
    updateToolbar();
}

// Replaces the side's text without asking about unsaved edits; replaceFile() asks before it calls
// this.
Platform::Result<void> CompareViewController::loadFile(const QUrl& url, DiffSide side)
{
    loadViewIfNeeded();
    auto file = m_host->files().loadCompareFile(url);
    if (!file)
        return std::unexpected(file.error());
    pane(side)->load(*file);
    m_alignmentStale = true;
    updateHeaders();
    updateTitle();
    // Not a first diff: the current hunk keeps its index as far as the new list allows, and the
    // view does not jump.
    recomputeDiff(true, true, false);
    return {};
}

void CompareViewController::clearDiffState()
{
    m_diffResult = DiffResult::empty();
    m_currentHunk.reset();
    m_alignmentStale = false;
    // The fields above are reset even without a view, because recomputeDiff() also comes here
    // before one is loaded. The widgets below exist only after that.
    if (!m_viewLoaded)
        return;
    m_leftPane->setCurrentHunk(std::nullopt);
    m_rightPane->setCurrentHunk(std::nullopt);
    m_gutter->setDiff(DiffResult::empty());
    m_gutter->setCurrentHunk(std::nullopt);
    m_changeList->update(m_diffResult, m_leftPane->document(), m_rightPane->document());
}

void CompareViewController::releaseDocuments()
{
    // Late results are shut out before the panes are cleared; otherwise one could be applied to
    // the empty documents.
    cancelDiffWork();
    ++m_diffGeneration;
    m_isComparing = false;
    if (!m_viewLoaded)
        return;
    if (m_findBarVisible)
        hideFind();
    m_leftPane->clear();
    m_rightPane->clear();
    m_leftPane->setCurrentHunk(std::nullopt);
    m_rightPane->setCurrentHunk(std::nullopt);
    m_diffResult = DiffResult::empty();
    m_currentHunk.reset();
    m_alignmentStale = false;
    m_gutter->setDiff(DiffResult::empty());
    m_gutter->setCurrentHunk(std::nullopt);
    // Fresh empty documents, so the list keeps no reference to the panes' ones.
    const CompareDocument emptyLeft, emptyRight;
    m_changeList->update(m_diffResult, emptyLeft, emptyRight);
    // The sessions are released by name, one for each side, after the panes have let go of their
    // text.
    m_host->syntax().releaseCompareSyntaxSession(QStringLiteral("compare-left"));
    m_host->syntax().releaseCompareSyntaxSession(QStringLiteral("compare-right"));
    updateHeaders();
    updateStatus();
    updateToolbar();
    updateTitle();
}

// Gives the URL of a file, not of its folder: the side's own file if it has one, else the other
// side's, and nothing when neither has a location.
std::optional<QUrl> CompareViewController::compareStartDirectory(DiffSide side) const
{
    const std::optional<QUrl> own = side == DiffSide::left ? leftURL() : rightURL();
    if (own)
        return own;
    return side == DiffSide::left ? rightURL() : leftURL();
}

std::optional<QUrl> CompareViewController::leftURL() const
{
    // Without a view there is no pane to ask, so the answer is empty.
    return m_viewLoaded ? m_leftPane->document().url() : std::nullopt;
}

std::optional<QUrl> CompareViewController::rightURL() const
{
    return m_viewLoaded ? m_rightPane->document().url() : std::nullopt;
}

bool CompareViewController::hasDocuments() const
{
    // One side is enough here, while hasBothDocuments() is what a diff requires. A side counts as
    // soon as it has a file record, even one without a location.
    return m_viewLoaded && (m_leftPane->document().file() || m_rightPane->document().file());
}

bool CompareViewController::hasBothDocuments() const
{
    return m_viewLoaded && m_leftPane->document().file() && m_rightPane->document().file();
}

bool CompareViewController::hasUnsavedChanges() const
{
    // False before the view is loaded, so confirmDiscardChanges() then lets the caller go on
    // without a question.
    return m_viewLoaded && (m_leftPane->document().isModified() || m_rightPane->document().isModified());
}
