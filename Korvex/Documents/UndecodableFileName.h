#pragma once

#include <Platform/Foundation/Result.h>

#include <QString>

#include <optional>

// Qt spells every file name as UTF-8 text: a name whose bytes are not valid
// UTF-8 reaches the program (from the command line, a link, a panel) with
// U+FFFD in place of those bytes, and that spelling names no file, so the file
// cannot be opened or saved. This tells such a path apart from a file that is
// simply missing, so that the user learns the reason. Any thread.
namespace UndecodableFileName {

// The error for `path` when a part of it stands for an existing name whose
// bytes are not UTF-8; none otherwise (the path exists, or is plainly missing).
std::optional<Platform::Error> errorFor(const QString& path);

} // namespace UndecodableFileName
