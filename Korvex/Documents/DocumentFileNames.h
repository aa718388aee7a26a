#pragma once

#include <QString>

#include <optional>

namespace DocumentFileTypes {

// canOpen's answer for an existing regular file from its name alone (the
// extension lists, then the MIME table by name); none when looksLikeTextFile
// must decide. For callers that read the file anyway and sniff its bytes
// themselves (find in files).
std::optional<bool> canOpenByName(const QString& fileName);

} // namespace DocumentFileTypes
