#pragma once

#include <span>

// One named character reference of HTML. Names that end in ";" are the
// ordinary ones; the legacy names a browser also takes without ";" ("amp",
// "copy", "eacute", …) appear a second time without it.
struct HTMLEntity {
    const char* name;      // without the leading "&"
    char32_t codePoints[2]; // the second is 0 for a single character
};

// Every HTML5 named character reference, sorted by name (byte order).
std::span<const HTMLEntity> htmlEntityTable();
