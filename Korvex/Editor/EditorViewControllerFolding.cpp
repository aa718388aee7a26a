// Code folding. The folded display is a storage of its own shown in the text
// view (and the split view); the document keeps the full text and its history
// untouched, so saving, autosave and undo never see the display. The view's
// edit gate is closed while folded: nothing typed, pasted, dropped, undone or
// redone reaches the display, and the full text comes back unchanged.
#include "EditorViewController.h"

#include "EditorPaneTree.h"

#include "EditorTextView.h"
#include "FoldedDisplay.h"

#include <Korvex/Documents/Document.h>
#include <Korvex/Documents/DocumentExtension.h>
#include <Korvex/Highlighting/TreeSitterHighlighter.h>
#include <Platform/Foundation/Dispatch.h>

#include <QApplication>
#include <QPointer>

#include <algorithm>

using Platform::TextRange;

namespace {

QString foldExtension(const Document* document)
{
    return document ? DocumentExtension::of(*document) : QString();
}

} // namespace

void EditorViewController::foldCurrentBlock()
{
    if (!m_textView)
        return;
    const QString source = foldedOriginalText.value_or(m_textView->string());
    const TextRange selection = m_textView->selectedRange();
    qsizetype caret = m_foldsActive && !foldDisplayToOriginal.isEmpty()
        ? foldDisplayToOriginal[std::min<qsizetype>(foldDisplayToOriginal.size() - 1, selection.location)]
        : selection.location;
    caret = std::clamp<qsizetype>(caret, 0, source.size());
    FoldBlockChoice choice;
    choice.source = source;
    choice.selection = selection;
    choice.caret = caret;
    choice.foldsActive = m_foldsActive;
    const QString extension = foldExtension(m_document.get());
    choice.candidates = m_foldRangeProvider ? m_foldRangeProvider(source, extension)
                                          : TreeSitterHighlighter::shared().foldRanges(source, extension);
    choice.folded = m_foldedRanges;
    const std::optional<TextRange> block = choice.choose();
    if (!block) {
        QApplication::beep();
        return;
    }
    QList<TextRange> ranges = m_foldedRanges;
    ranges.append(*block);
    applyFoldedDisplay(source, ranges, block->location);
}

void EditorViewController::applyFoldedDisplay(const QString& original, const QList<TextRange>& ranges,
                                               qsizetype caretOriginal)
{
    if (!m_textView)
        return;
    FoldedDisplay display = FoldedDisplay::build(original, ranges, caretOriginal);
    if (display.applied.isEmpty()) {
        if (m_foldsActive)
            unfoldAllFolds();
        return;
    }
    // The display goes into a storage of its own; the document's stays as it is.
    m_foldedStorage = std::make_shared<Platform::TextStorage>(std::move(display.text));
    foldedOriginalText = original;
    m_foldedRanges = display.applied;
    foldDisplayToOriginal = std::move(display.displayToOriginal);
    m_foldsActive = true;
    // The gutter numbers the file's lines, not the display's.
    m_textView->setFileLineNumbers(std::move(display.lineNumbers));
    showFoldStorage(m_foldedStorage, display.caret);
}

void EditorViewController::showFoldStorage(const std::shared_ptr<Platform::TextStorage>& storage, qsizetype caret)
{
    isApplyingText = true;
    m_textView->setTextStorage(storage);
    if (EditorTextView* split = splitTextView())
        split->setTextStorage(storage);
    m_textView->setSelectedRange(TextRange(std::min(storage->length(), caret), 0));
    isApplyingText = false;
    setFoldedDisplayFlag(m_foldsActive);
    cachedDocumentHeight = 0;
    scheduleSyntaxHighlight();
    relayout();
    updateStatusBar();
}

void EditorViewController::setFoldedDisplayFlag(bool folded)
{
    if (!folded)
        m_textView->setFileLineNumbers({});
    // The folded display takes no typing: a key or a click brings the full text
    // back (the click then places the caret there), rather than being lost.
    const auto unfold = [self = QPointer<EditorViewController>(this)] {
        if (self)
            self->unfoldAllFolds();
    };
    m_textView->onUnfoldRequest = folded ? std::function<void()>(unfold) : std::function<void()>();
    m_textView->isFoldedDisplay = folded;
    m_textView->rebuildLineStarts();
    if (EditorTextView* split = splitTextView()) {
        split->setFileLineNumbers(m_textView->fileLineNumbers());
        split->isFoldedDisplay = folded;
        split->rebuildLineStarts();
    }
}

void EditorViewController::unfoldAllFolds()
{
    if (!m_foldsActive || !m_textView || !m_document)
        return;
    const qsizetype displayCaret = m_textView->selectedRange().location;
    const std::shared_ptr<Platform::TextStorage> full = m_document->textStorage();
    const qsizetype caret = foldDisplayToOriginal.isEmpty()
        ? std::min(full->length(), displayCaret)
        : foldDisplayToOriginal[std::min<qsizetype>(foldDisplayToOriginal.size() - 1, displayCaret)];
    m_foldedStorage.reset();
    foldedOriginalText.reset();
    m_foldedRanges.clear();
    foldDisplayToOriginal.clear();
    m_foldsActive = false;
    showFoldStorage(full, caret);
}

void EditorViewController::restoreFolds(const QList<TextRange>& ranges)
{
    if (!m_textView || m_foldsActive)
        return;
    const QString text = m_textView->string();
    QList<TextRange> kept;
    for (const TextRange& range : ranges)
        if (range.length > 0 && range.location >= 0 && range.end() <= text.size())
            kept.append(range);
    if (kept.isEmpty())
        return;
    applyFoldedDisplay(text, kept, kept.first().location);
}

qsizetype EditorViewController::fullTextOffset(qsizetype shown) const
{
    if (!m_foldsActive || foldDisplayToOriginal.isEmpty())
        return shown;
    return foldDisplayToOriginal[std::min<qsizetype>(shown, foldDisplayToOriginal.size() - 1)];
}

qsizetype EditorViewController::shownTextOffset(qsizetype full) const
{
    if (!m_foldsActive || foldDisplayToOriginal.isEmpty())
        return full;
    // A hidden offset stands at its fold's start, which the placeholder's first unit maps to.
    for (const TextRange& fold : m_foldedRanges) {
        if (fold.location <= full && full < fold.end()) {
            full = fold.location;
            break;
        }
    }
    const auto found = std::lower_bound(foldDisplayToOriginal.begin(), foldDisplayToOriginal.end(), full);
    return qsizetype(found - foldDisplayToOriginal.begin());
}
