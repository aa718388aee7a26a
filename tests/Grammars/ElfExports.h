#pragma once

#include <optional>
#include <set>
#include <string>

// Names a 64-bit ELF shared object offers to other objects: defined symbols of
// its dynamic symbol table with global or weak binding and default or protected
// visibility. Empty optional when the file cannot be read or is not such an object.
std::optional<std::set<std::string>> elfExportedSymbols(const std::string& path);
