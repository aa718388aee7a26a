#pragma once

#include <QString>

#include <optional>

// What a part of the program that renames or trashes files for the user
// announces through the NotificationCenter (main thread), so that open documents
// follow their files. Paths are absolute; an item is a file or a folder.
namespace FileMoveNotifications {

// userInfo "from" and "to": the item's path before and after.
inline const QString itemDidMove = QStringLiteral("KorvexItemDidMove");
// userInfo "path": the item that went to the trash.
inline const QString itemDidMoveToTrash = QStringLiteral("KorvexItemDidMoveToTrash");

// Where `path` is once the item at `from` moved to `to`: none when `path` is
// neither that item nor inside it.
std::optional<QString> movedPath(const QString& path, const QString& from, const QString& to);
// Whether `path` is the item at `item` or lies inside it.
bool isAtOrInside(const QString& path, const QString& item);

} // namespace FileMoveNotifications
