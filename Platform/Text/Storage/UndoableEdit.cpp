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
        if (!storage || range.end() > storage->length())
            return;
        const auto change = replace(storage, manager, range, replacement, {}, restore);
        if (change && restore)
            restore(*change);
    };
    if (!coalescingKind.isEmpty() && !manager->isUndoing() && !manager->isRedoing())
        manager->registerCoalescingUndo(coalescingKind, std::move(action));
    else
        manager->registerUndo(std::move(action));
}

qsizetype UndoableEdit::replaceMany(const std::shared_ptr<TextStorage>& storage, UndoManager* manager,
                                    const std::vector<Edit>& edits)
{
    qsizetype previousEnd = 0;
    for (const Edit& edit : edits) {
        if (!edit.range.isValid() || edit.range.location < previousEnd || edit.range.end() > storage->length())
            return 0;
        previousEnd = edit.range.end();
    }
    if (edits.empty())
        return 0;
    const bool registers = manager && manager->isUndoRegistrationEnabled();
    if (registers) {
        manager->beginUndoGrouping();
        // Undo runs a group's actions last to first: this one runs last and
        // closes the transaction that the boundary registered below opens.
        registerTransactionBoundary(storage, manager, false);
    }
    {
        TextStorage::Transaction transaction(*storage);
        // Back to front, so that every range still means the text it was found in.
        for (auto it = edits.rbegin(); it != edits.rend(); ++it)
            (void)replace(storage, registers ? manager : nullptr, it->range, it->text);
    }
    if (registers) {
        registerTransactionBoundary(storage, manager, true);
        manager->endUndoGrouping();
    }
    return qsizetype(edits.size());
}

void UndoableEdit::registerTransactionBoundary(const std::shared_ptr<TextStorage>& storage, UndoManager* manager,
                                               bool begins)
{
    manager->registerUndo([manager, weakStorage = std::weak_ptr<TextStorage>(storage), begins]() {
        const auto storage = weakStorage.lock();
        if (!storage)
            return;
        if (begins) {
            storage->beginEditing();
            registerTransactionBoundary(storage, manager, false);
        } else {
            registerTransactionBoundary(storage, manager, true);
            storage->endEditing();
        }
    });
}

} // namespace Platform
