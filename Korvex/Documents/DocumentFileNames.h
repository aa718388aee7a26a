#pragma once

#include <QString>

#include <optional>

namespace DocumentFileTypes {

// canOpen's answer for an existing regular file from its name alone (the
// extension lists, then the MIME table by name); none when looksLikeTextFile
// must decide. For callers that read the file anyway and sniff its bytes
// themselves (find in files).
std::optional<bool> canOpenByName(const QString& fileName);

// The extension lists' part of canOpenByName, without the MIME table (whose
// lookups are serialised behind one lock). Where this gives none, canOpenByName
// answers true or none, never false: a caller that finds the bytes look like text
// has canOpen's answer without asking it.
std::optional<bool> canOpenByExtension(const QString& fileName);

} // namespace DocumentFileTypes
