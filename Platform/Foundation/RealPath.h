#pragma once

#include <QString>

#include <optional>

namespace Platform {

// The path with every symbolic link, "." and ".." resolved, as the system
// resolves it when the file is opened. A path whose last part does not exist
// (yet) is resolved through its folder, so a file about to be created has a real
// place too. None when the folder cannot be resolved (missing, no permission).
// Any thread.
std::optional<QString> realPath(const QString& path);

// The file an existing path leads to, resolved by the system alone: none when it
// leads nowhere (a link to nothing, a missing part, a loop) or to a name that
// cannot be spelled back to its bytes. Any thread.
std::optional<QString> existingRealPath(const QString& path);

// Whether `path` is `folder` or lies under it, both compared as they are given
// (absolute and clean; resolve them first where links matter).
bool isAtOrUnder(const QString& path, const QString& folder);

// Whether the file `path` reaches, every link followed, lies under the folder
// `realFolder` (a resolved path). False when the path cannot be resolved.
bool liesUnder(const QString& path, const QString& realFolder);

} // namespace Platform
