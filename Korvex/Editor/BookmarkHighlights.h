#pragma once

class DocumentBookmarks;
class EditorTextView;

// Paints a document's bookmarks in one text view: an orange background over each
// bookmarked line (its LF included; an empty last line shows none) in an overlay
// layer under the find colours, never in the text or its history, and the orange
// numbers of the line gutter.
namespace BookmarkHighlights {

void paint(EditorTextView& view, const DocumentBookmarks& bookmarks);

} // namespace BookmarkHighlights
