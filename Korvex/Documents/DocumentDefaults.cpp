/*
 * Connects documents to the shared user settings and recent items, keeping no state of its own.
 */
#include "DocumentDefaults.h"

#include "Document.h"
#include "RecentItemsManager.h"

#include <Platform/Foundation/UserDefaults.h>

#include <algorithm>
#include <limits>

namespace DocumentDefaults {

int undoLimit()
{
    const qint64 limit = Platform::UserDefaults::standard().integer(QStringLiteral("UndoLimit"));
    // Capped before narrowing to int: 3000000000 becomes 2147483647 instead of a wrapped value.
    return limit < 1 ? 0 : int(std::min<qint64>(limit, std::numeric_limits<int>::max()));
}

void noteRecentDocument(const Document& document)
{
    if (document.fileURL)
        RecentItemsManager::shared().add(*document.fileURL);
}

} // namespace DocumentDefaults
