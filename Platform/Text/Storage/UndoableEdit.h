#pragma once

#include "TextStorage.h"

#include <functional>
#include <memory>
#include <vector>

namespace Platform {

class UndoManager;

// Edits a storage and registers the inverse edit with an undo manager, so that
// edits made without any view (replace-all, macro playback, workspace edits,
// the compare window) are undone and redone like typing, in the document's one
// history. Undoing registers the redo the same way. A view adds only what it
// shows: `restore` is called with the change after each undo or redo of this
// edit (the view selects the restored text there); it is carried along the
// whole undo/redo chain.
class UndoableEdit {
public:
    using Restore = std::function<void(const TextChange& change)>;

    // Replaces `range` with `text` and registers the inverse with `manager`
    // (none: not undoable). A non-empty `coalescingKind` joins the previous
    // undo step of the same kind, as typing does. The history holds the storage
    // weakly: an undo after the storage is gone does nothing.
    static Result<TextChange> replace(const std::shared_ptr<TextStorage>& storage, UndoManager* manager,
                                      TextRange range, const QString& text, const QString& coalescingKind = {},
                                      Restore restore = {});

    using Edit = TextStorage::Edit;
    // Applies `edits` (ranges of the current text, ascending, not overlapping)
    // as one undo step and one storage edit (TextStorage::replaceMany), so that
    // the storage announces one change however many edits there are; undoing
    // and redoing the step are one such edit each as well. Moving positions
    // follow every edit. Returns the number of edits applied (all, or none when
    // a range lies outside the text).
    static qsizetype replaceMany(const std::shared_ptr<TextStorage>& storage, UndoManager* manager,
                                 const std::vector<Edit>& edits);

private:
    static void registerInverse(const std::shared_ptr<TextStorage>& storage, UndoManager* manager,
                                TextRange range, const QString& replacement, const QString& coalescingKind,
                                Restore restore);
};

} // namespace Platform
