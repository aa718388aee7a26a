#pragma once

#include "Result.h"

#include <QByteArray>
#include <QString>

namespace Platform {

// The one way the program writes a file: a temporary file in the target's folder,
// fsync, rename over the target. The reader sees the old bytes or the new ones,
// never a mix. A symbolic link is written through to its target and stays a link.
//
// An existing file keeps its owner, group and mode. A file the user may not write
// (for root: one without any write bit) is refused with EACCES and left alone.
// Where the renamed file could not keep the owner, group or mode, or the folder
// does not let the user replace the file (not writable, sticky), the file is
// written in place instead, after a copy of its old contents has been put aside
// (next to it, else in the temporary folder); a write that fails halfway puts the
// old contents back, and the copy is removed once the file is whole again.
Result<void> writeFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace Platform
