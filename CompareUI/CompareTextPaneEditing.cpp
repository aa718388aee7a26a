/*
 * Carries the user's edits from the code view into the document, handles undo and redo, and
 * reports both to the delegate. An edit passes through codeViewWillChangeText, which opens an edit
 * burst, and then codeViewDidChangeText, which applies the text; a delayed work item closes the
 * burst once typing pauses. While m_isProgrammatic is set, both callbacks return at once, so the
 * pane's own replacements are not taken for user edits.
 */
#include "CompareTextPane.h"

#include "CompareCodeTextView.h"
#include "CompareTextPaneDelegate.h"

#include <QScopedValueRollback>
#include <QApplication>

#include <algorithm>

void CompareTextPane::codeViewWillChangeText()
{
    if (m_isProgrammatic)
        return;
    // No change is refused, on filler rows or in a read-only file alike.
    m_lastChange.reset();
    m_document.beginEditBurst();
    if (m_delegate)
        m_delegate->comparePaneDidBeginEditing(this);
}

void CompareTextPane::codeViewDidChangeText()
{
    if (m_isProgrammatic)
        return;
    const QString& text = m_codeView->string();
    // An edit the storage did not describe is recovered by comparing texts.
    const UnitRange edited = m_lastChange ? UnitRange{m_lastChange->location, m_lastChange->insertedLength}
                                          : UnitRange{UnitRange::notFound, 0};
    // Both values come from m_lastChange, so they are read before it is reset. The reset keeps a
    // description from being used for a later edit.
    const qsizetype changeInLength = m_lastChange ? m_lastChange->delta() : 0;
    m_lastChange.reset();
    // Whatever the document made of the change, the view is made to agree.
    m_document.applyDisplayEdit(text, edited, changeInLength);
    // Each edit restarts the delay, so quick successive edits share one burst.
    scheduleBurstEnd();
    if (m_codeView->string() != m_document.displayText()) {
        // setString may call back into this class; the flag makes such calls return early, and the
        // rollback restores its previous value at the end of the block.
        const QScopedValueRollback programmatic(m_isProgrammatic, true);
        m_codeView->setString(m_document.displayText());
        applyTextAttributes();
    }
    // The match positions belonged to the text before the edit, so they are dropped, not shifted.
    m_searchMatches.clear();
    m_searchIndex = 0;
    syncFromDocument(false);
    if (m_delegate)
        m_delegate->comparePaneTextDidChange(this);
}

void CompareTextPane::codeViewDidChangeSelection()
{
    if (m_delegate)
        m_delegate->comparePaneSelectionDidChange(this);
}

void CompareTextPane::codeViewDidFocus()
{
    if (m_delegate)
        m_delegate->comparePaneDidFocus(this);
}

void CompareTextPane::scheduleBurstEnd()
{
    cancelBurstEnd();
    QPointer<CompareTextPane> pane(this);
    // The work item may fire after the pane is gone, so it holds a QPointer, which turns null
    // then, and not a bare this.
    m_burstTimer = Platform::Dispatch::makeWorkItem([pane] {
        if (!pane)
            return;
        pane->m_document.endEditBurst();
        pane->m_burstTimer.reset();
    });
    Platform::Dispatch::mainAsyncAfter(burstEndDelay, m_burstTimer);
}

void CompareTextPane::cancelBurstEnd()
{
    if (m_burstTimer)
        m_burstTimer->cancel();
    m_burstTimer.reset();
}

void CompareTextPane::commandUndo()
{
    undoOrRedo(false);
}

void CompareTextPane::commandRedo()
{
    undoOrRedo(true);
}

void CompareTextPane::undoOrRedo(bool redo)
{
    // An open burst closes now, so that it is the step undone.
    cancelBurstEnd();
    m_document.endEditBurst();
    // On failure the burst is already closed, but matches and view stay untouched and the delegate
    // hears nothing.
    if (!(redo ? m_document.redo() : m_document.undo())) {
        QApplication::beep();
        return;
    }
    m_searchMatches.clear();
    m_searchIndex = 0;
    refreshTemporaryHighlights();
    syncFromDocument(true);
    if (!m_delegate)
        return;
    m_delegate->comparePaneTextDidChange(this);
    if (redo)
        m_delegate->comparePaneDidRequestRedo(this);
    else
        m_delegate->comparePaneDidRequestUndo(this);
}

CompareTextPane::LineColumn CompareTextPane::currentLineColumn() const
{
    const qsizetype caret = std::min(m_codeView->selectedRange().location, m_codeView->textStorage()->length());
    const qsizetype row = rowIndex(caret);
    const auto source = row < qsizetype(m_shownRowMap.size()) ? m_shownRowMap[std::size_t(row)] : std::nullopt;
    return LineColumn{source ? *source + 1 : row + 1, std::max<qsizetype>(caret - shownRow(row).location, 0) + 1};
}

Platform::TextRange CompareTextPane::currentSelection() const
{
    return m_codeView->selectedRange();
}

QString CompareTextPane::selectedText() const
{
    const Platform::TextRange selection = m_codeView->selectedRange();
    if (selection.isEmpty())
        return QString();
    return m_codeView->textStorage()->substring(selection);
}
