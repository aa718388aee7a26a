/*
 * Decides from cleaned path text, without touching the disk, whether one path lies under another
 * and where it ends up after a move.
 */
#include "FileMoveNotifications.h"

#include <QDir>

namespace FileMoveNotifications {

bool isAtOrInside(const QString& path, const QString& item)
{
    const QString cleanPath = QDir::cleanPath(path);
    const QString cleanItem = QDir::cleanPath(item);
    if (cleanItem.isEmpty())
        return false;
    // The slash added keeps /a/bc from counting as inside /a/b.
    return cleanPath == cleanItem
        || cleanPath.startsWith(cleanItem.endsWith(u'/') ? cleanItem : cleanItem + u'/');
}

std::optional<QString> movedPath(const QString& path, const QString& from, const QString& to)
{
    if (!isAtOrInside(path, from))
        return std::nullopt;
    const QString rest = QDir::cleanPath(path).mid(QDir::cleanPath(from).size());
    return QDir::cleanPath(to) + rest;
}

} // namespace FileMoveNotifications
