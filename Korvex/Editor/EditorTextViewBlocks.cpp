// Whole-line and selection rewrites: the one edit path of the line, delimited
// and case commands, so that each is one undo step with or without extra carets.
#include "EditorTextView.h"

#include <algorithm>

using Platform::TextRange;

std::vector<TextRange> EditorTextView::lineBlocks(BlockScope scope) const
{
    const Platform::TextStorage& storage = *textStorage();
    std::vector<TextRange> blocks;
    if (scope == BlockScope::primaryOrWholeText && selectedRange().isEmpty()) {
        blocks.push_back(TextRange{0, storage.length()});
        return blocks;
    }
    if (scope != BlockScope::eachCaret) {
        blocks.push_back(storage.lineRangeForRange(selectedRange()));
        return blocks;
    }
    for (const TextRange& range : multiSelection().editRanges())
        blocks.push_back(storage.lineRangeForRange(range));
    std::sort(blocks.begin(), blocks.end(), [](const TextRange& a, const TextRange& b) { return a.location < b.location; });
    // Carets on one line, or selections sharing lines, make one block: a line is
    // rewritten once, never once per caret.
    std::vector<TextRange> merged;
    for (const TextRange& block : blocks) {
        if (!merged.empty() && block.location < merged.back().end())
            merged.back() = TextRange::fromBounds(merged.back().location, std::max(merged.back().end(), block.end()));
        else if (merged.empty() || block != merged.back())
            merged.push_back(block);
    }
    return merged;
}

bool EditorTextView::rewriteLineBlocks(const BlockRewrite& rewrite, BlockScope scope)
{
    const std::shared_ptr<Platform::TextStorage>& storage = textStorage();
    if (!storage)
        return false;
    const std::vector<TextRange> blocks = lineBlocks(scope);
    std::vector<std::optional<QString>> replacements;
    replacements.reserve(blocks.size());
    bool any = false;
    for (const TextRange& block : blocks) {
        replacements.push_back(rewrite(storage->substring(block)));
        any = any || replacements.back().has_value();
    }
    if (!any)
        return false;

    clearExtraCursors();
    breakUndoCoalescing();
    const qsizetype selectionStart = blocks.front().location;
    const qsizetype tailAfter = storage->length() - blocks.back().end();
    performGroupedEdits([&] {
        for (std::size_t i = blocks.size(); i-- > 0;) {
            if (replacements[i] && *replacements[i] != storage->substring(blocks[i]))
                replaceCharactersKeepingSelection(blocks[i], *replacements[i]);
        }
    });
    breakUndoCoalescing();
    setSelectedRange(TextRange::fromBounds(selectionStart, storage->length() - tailAfter));
    return true;
}

void EditorTextView::rewriteSelections(const std::function<QString(const QString&)>& rewrite)
{
    const std::shared_ptr<Platform::TextStorage>& storage = textStorage();
    if (!storage)
        return;
    std::vector<TextRange> ranges; // highest first
    for (const TextRange& range : multiSelection().editRanges()) {
        if (!range.isEmpty())
            ranges.push_back(range);
    }
    if (ranges.empty())
        return;
    const TextRange primary = selectedRange();
    // The extra carets are positions the edits move; the extra selections become
    // carets after their new text.
    std::vector<qsizetype> carets;
    removeExtraSelectionHighlights();
    m_extraSelectionMarks.clear();
    breakUndoCoalescing();
    std::optional<qsizetype> primaryCaret;
    performGroupedEdits([&] {
        // Edits run downwards, so an end found here moves only by the edits
        // above it, which are all made already: the later ones shift it below.
        std::vector<std::pair<qsizetype, qsizetype>> ends; // end, delta
        for (const TextRange& range : ranges) {
            const QString replacement = rewrite(storage->substring(range));
            qsizetype end = range.end();
            qsizetype delta = 0;
            if (const auto change = replaceCharactersKeepingSelection(range, replacement)) {
                end = change->insertedRange().end();
                delta = change->delta();
            }
            ends.emplace_back(end, delta);
        }
        qsizetype shift = 0;
        for (std::size_t i = ends.size(); i-- > 0;) {
            const qsizetype end = ends[i].first + shift;
            shift += ends[i].second;
            if (ranges[i] == primary)
                primaryCaret = end;
            else
                carets.push_back(end);
        }
    });
    breakUndoCoalescing();
    const std::vector<qsizetype> kept = extraCursors();
    carets.insert(carets.end(), kept.begin(), kept.end());
    const qsizetype caret = primaryCaret.value_or(selectedRange().end());
    std::erase(carets, caret);
    setExtraCursors(std::move(carets));
    setSelectedRange(TextRange{caret, 0});
    if (onExtraCursorsChanged)
        onExtraCursorsChanged();
}

void EditorTextView::replaceDroppingExtraCarets(TextRange range, const QString& text, TextRange selection)
{
    clearExtraCursors();
    breakUndoCoalescing();
    if (!replaceCharacters(range, text))
        return;
    breakUndoCoalescing();
    const qsizetype length = textStorage()->length();
    const qsizetype start = std::min(selection.location, length);
    setSelectedRange(TextRange{start, std::min(selection.length, length - start)});
}
