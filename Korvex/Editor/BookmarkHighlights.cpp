/*
 * Turns the bookmarked line numbers into overlay runs and a set of gutter numbers, then replaces
 * both in the view and redraws it.
 */
#include "BookmarkHighlights.h"

#include "EditorOverlayLayer.h"
#include "EditorTextView.h"
#include "SystemColors.h"

#include <Korvex/Documents/DocumentBookmarks.h>

void BookmarkHighlights::paint(EditorTextView& view, const DocumentBookmarks& bookmarks)
{
    const Platform::TextStorage& storage = *view.textStorage();
    QColor background = SystemColors::orange();
    background.setAlphaF(0.28f);
    std::vector<Platform::Overlay> runs;
    QSet<qsizetype> numbers;
    for (const qint64 line : bookmarks.lines()) {
        numbers.insert(qsizetype(line));
        // A bookmark past the end has no line to colour, though its number stays in the set.
        if (line > storage.lineCount())
            continue;
        const Platform::TextRange range = storage.lineRange(qsizetype(line - 1));
        if (!range.isEmpty())
            runs.push_back(Platform::Overlay{range, Platform::OverlayStyle{.background = background}});
    }
    // The shortcut needs both old and new overlays to be empty: with runs present, equal line
    // numbers do not prove that their text ranges are unchanged.
    if (runs.empty() && view.layoutManager().overlays(EditorOverlayLayer::bookmarks).empty() && numbers == view.bookmarkedLines)
        return;
    view.layoutManager().replaceOverlays(EditorOverlayLayer::bookmarks, Platform::TextRange::none(), std::move(runs));
    view.bookmarkedLines = std::move(numbers);
    view.updateLineNumberLabels();
    view.update();
}
