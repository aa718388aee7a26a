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
// The reason when a typed name would reach outside its folder: a name holding
// "/", or one that is "." or "..".
QString invalidNameReason();
// None when `name` stays inside its folder: one path component that is not "."
// or ".."; with `nestedFolders`, several such components joined by "/" (never a
// leading one). Else invalidNameReason().
std::optional<QString> checkName(const QString& name, bool nestedFolders);
// Creates `name` in `folder`: an empty file, or a folder with the missing
// folders a name like "a/b" needs. Names are checked with checkName() first.
std::optional<QString> createItem(const QString& folder, const QString& name, bool isDirectory);
// Gives an item a new name in its own folder; the name is checked first.
std::optional<QString> rename(const QString& path, const QString& newName);
// Moves an item to the desktop's trash (never deletes it outright).
std::optional<QString> moveToTrash(const QString& path);

} // namespace SidebarFileOperations
