#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The file operations of the sidebar's context menu, on the file system alone.
// None of them ever replaces an existing item. Each answers none on success, or
// the reason it failed, for the user. Qt Core only; any thread.
namespace SidebarFileOperations {

// The reason when an item of that name already exists.
QString alreadyExistsReason();
// Creates `name` in `folder`: an empty file, or a folder with the missing
// folders a name like "a/b" needs.
std::optional<QString> createItem(const QString& folder, const QString& name, bool isDirectory);
// Gives an item a new name in its own folder.
std::optional<QString> rename(const QString& path, const QString& newName);
// Moves an item to the desktop's trash (never deletes it outright).
std::optional<QString> moveToTrash(const QString& path);

} // namespace SidebarFileOperations
