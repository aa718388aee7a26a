/*
 * Reads a whole ELF file into memory and collects the names its dynamic symbol table exports. The
 * header leads to the section headers, the first dynamic symbol section leads to its string table,
 * and each symbol kept takes its name from there. A malformed structure met on the way ends the
 * read with an empty optional.
 */
#include "ElfExports.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

template <typename T>
bool readAt(const std::vector<char>& bytes, std::uint64_t offset, T& out)
{
    // The offset is compared first because the subtraction is unsigned and would wrap for an
    // offset past the end.
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T))
        return false;
    // Copying avoids reading a structure through a pointer that may not be aligned for it.
    std::memcpy(&out, bytes.data() + offset, sizeof(T));
    return true;
}

} // namespace

std::optional<std::set<std::string>> elfExportedSymbols(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};

    Elf64_Ehdr header;
    if (!readAt(bytes, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0
        || header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_shentsize != sizeof(Elf64_Shdr))
        return std::nullopt;

    auto section = [&](std::uint64_t index, Elf64_Shdr& out) {
        return index < header.e_shnum && readAt(bytes, header.e_shoff + index * sizeof(Elf64_Shdr), out);
    };

    for (std::uint64_t i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr dynsym;
        if (!section(i, dynsym))
            return std::nullopt;
        if (dynsym.sh_type != SHT_DYNSYM)
            continue;
        Elf64_Shdr strtab;
        // The link field of a symbol section holds the index of its string table.
        if (!section(dynsym.sh_link, strtab) || dynsym.sh_entsize != sizeof(Elf64_Sym))
            return std::nullopt;

        std::set<std::string> names;
        // Entry 0 is the reserved null symbol.
        for (std::uint64_t k = 1; k < dynsym.sh_size / sizeof(Elf64_Sym); ++k) {
            Elf64_Sym symbol;
            if (!readAt(bytes, dynsym.sh_offset + k * sizeof(Elf64_Sym), symbol))
                return std::nullopt;
            const auto binding = ELF64_ST_BIND(symbol.st_info);
            const auto visibility = ELF64_ST_VISIBILITY(symbol.st_other);
            // Undefined entries are imports, and local or hidden ones cannot be bound from other
            // objects.
            if (symbol.st_shndx == SHN_UNDEF
                || (binding != STB_GLOBAL && binding != STB_WEAK && binding != STB_GNU_UNIQUE)
                || (visibility != STV_DEFAULT && visibility != STV_PROTECTED))
                continue;
            if (symbol.st_name >= strtab.sh_size || strtab.sh_offset + strtab.sh_size > bytes.size())
                return std::nullopt;
            const char* name = bytes.data() + strtab.sh_offset + symbol.st_name;
            // The length stops at the table's end even without a terminator: offset 90 in a table
            // of 100 bytes gives at most 10 characters.
            names.emplace(name, strnlen(name, strtab.sh_size - symbol.st_name));
        }
        return names;
    }
    // A file without a dynamic symbol table exports nothing, which is not a read failure.
    return std::set<std::string>{};
}
