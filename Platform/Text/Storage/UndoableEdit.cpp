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

} // namespace Platform
