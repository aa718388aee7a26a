#pragma once

#include "Result.h"

#include <QByteArray>
#include <QString>

namespace Platform {

// The one way the program writes a file: a temporary file in the target's folder,
// fsync, rename over the target. The reader sees the old bytes or the new ones,
// never a mix. An existing file keeps its permissions; a symbolic link is written
// through to its target and stays a link.
Result<void> writeFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace Platform
