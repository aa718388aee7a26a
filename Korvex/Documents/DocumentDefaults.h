#pragma once

class Document;

// What the application's open, reload and save paths take from and give to the
// user's settings for a document; the document model itself touches neither.
// Main thread only.
namespace DocumentDefaults {

// The undo limit to create documents with: "UndoLimit", where below 1 (or no
// value) means unlimited (0).
int undoLimit();

// Puts the document's file at the front of the recent documents; called after each
// successful Document::read, reload and write. Does nothing for an untitled document.
void noteRecentDocument(const Document& document);

} // namespace DocumentDefaults
