#pragma once

#include "TextEncoding.h"

#include <Platform/Foundation/Result.h>

// Errors made by the document's own file operations. Their descriptions are looked
// up in the application bundle's string table when the error is made; errors of
// the file system are passed on as they come.
namespace DocumentError {

inline const QString domain = QStringLiteral("Korvex.Document");

enum Code {
    fileReadCorruptFile = 259,
    fileReadInapplicableStringEncoding = 261,
    fileWriteInapplicableStringEncoding = 517,
};

Platform::Error notText();
Platform::Error undecodable();
Platform::Error cannotDecode(const TextEncoding& encoding);
Platform::Error cannotEncodeLosslessly(const TextEncoding& encoding);

} // namespace DocumentError
