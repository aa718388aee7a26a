/*
 * Makes an edit and hands the undo manager an action that puts the old text back. That action runs
 * through the same public function as the edit, so undoing registers the redo and redoing the next
 * undo. The text to be removed has to be read before the storage changes, while the range to
 * restore comes from the change the storage reports.
 */
#include "UndoableEdit.h"

#include <Platform/Foundation/UndoManager.h>

namespace Platform {

Result<TextChange> UndoableEdit::replace(const std::shared_ptr<TextStorage>& storage, UndoManager* manager,
                                         TextRange range, const QString& text, const QString& coalescingKind,
                                         Restore restore)
{
    if (!range.isValid() || range.end() > storage->length())
        return storage->replace(range, text); // the storage words the error
    const QString removed = storage->substring(range);
    auto change = storage->replace(range, text);
    // The range comes from the change, not from `text`, whose CR LF pairs shrink. Replacing "ab"
    // at 3+2 by "xyz" registers 3+3 back to "ab".
    if (change && manager)
        registerInverse(storage, manager, change->insertedRange(), removed, coalescingKind, std::move(restore));
    return change;
}

void UndoableEdit::registerInverse(const std::shared_ptr<TextStorage>& storage, UndoManager* manager,
                                   TextRange range, const QString& replacement, const QString& coalescingKind,
                                   Restore restore)
{
    if (!manager->isUndoRegistrationEnabled())
        return;
    UndoManager::Action action = [manager, weakStorage = std::weak_ptr<TextStorage>(storage), range, replacement,
                                  restore]() {
        const auto storage = weakStorage.lock();
        // A step whose range no longer fits the text is dropped without an edit, and so registers
        // no opposite step.
        if (!storage || range.end() > storage->length())
            return;
        const auto change = replace(storage, manager, range, replacement, {}, restore);
        if (change && restore)
            restore(*change);
    };
    // Steps registered during an undo or redo are not joined to others, whatever their kind.
    if (!coalescingKind.isEmpty() && !manager->isUndoing() && !manager->isRedoing())
        manager->registerCoalescingUndo(coalescingKind, std::move(action));
    else
        manager->registerUndo(std::move(action));
}

qsizetype UndoableEdit::replaceMany(const std::shared_ptr<TextStorage>& storage, UndoManager* manager,
                                    const std::vector<Edit>& edits)
{
    if (edits.empty())
        return 0;
    const bool registers = manager && manager->isUndoRegistrationEnabled();
    // What each edit removes, for the inverse; edits that change nothing have none.
    std::vector<QString> removed;
    if (registers) {
        removed.reserve(edits.size());
        for (const Edit& edit : edits) {
            // Skips the same edits as TextStorage::replaceMany, so removed[k] belongs to
            // changes[k]. A range outside the text gets an empty placeholder, which goes unused
            // because the storage then refuses the whole batch.
            if (!edit.range.isEmpty() || !edit.text.isEmpty())
                removed.push_back(edit.range.isValid() && edit.range.end() <= storage->length()
                                      ? storage->substring(edit.range)
                                      : QString());
        }
    }
    const auto changes = storage->replaceMany(edits);
    if (!changes)
        return 0;
    if (registers && !changes->empty()) {
        // The inverse is one pass as well: each edit's new text back to what it replaced.
        std::vector<Edit> inverse;
        inverse.reserve(changes->size());
        // The changes are ascending and each already counts the shifts of those before it, so
        // their inserted ranges fit the final text and can go back to replaceMany as they are.
        for (std::size_t k = 0; k < changes->size(); ++k)
            inverse.push_back(Edit{(*changes)[k].insertedRange(), std::move(removed[k])});
        manager->beginUndoGrouping();
        manager->registerUndo([manager, weakStorage = std::weak_ptr<TextStorage>(storage),
                               inverse = std::move(inverse)]() {
            if (const auto storage = weakStorage.lock())
                (void)replaceMany(storage, manager, inverse);
        });
        manager->endUndoGrouping();
    }
    // Counts the edits passed in, including those that changed nothing.
    return qsizetype(edits.size());
}

} // namespace Platform
