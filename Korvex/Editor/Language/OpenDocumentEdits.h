#pragma once

#include <Platform/Text/Storage/UndoableEdit.h>

#include <QList>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

class Document;
class EditorViewController;

// Where edits made for a file go while the file is open: into its document,
// whichever window, tab or pane holds it, as one undo step of that document's
// history. Main thread only.
namespace OpenDocumentEdits {

struct OpenDocument {
    std::shared_ptr<Document> document;
    EditorViewController* owner = nullptr;  // the window editor whose tabs hold it
};

// The documents with a file of every window editor of the application, in
// window then tab order, then `fallback`'s when the shell does not list it.
QList<OpenDocument> all(EditorViewController& fallback);

// The first open document of the file `fileURL` reaches, whatever name reaches
// it: its own path, a path through links (resolved as the system resolves it,
// links before ".."), or another hard link (the device and inode it was read
// from). A document whose file was replaced on disk by a link is still found by
// its own path, never by the link's target.
std::optional<OpenDocument> find(const QUrl& fileURL, EditorViewController& fallback);

// Applies `edits` (ascending ranges of the document's current text) to the
// document: through the view that shows it (unfolded first, so the edit is not
// refused), else directly in its storage, marking it modified. False when the
// view refuses edits (a read-only document) or a range is outside the text.
bool apply(const OpenDocument& open, const std::vector<Platform::UndoableEdit::Edit>& edits);

} // namespace OpenDocumentEdits
