#pragma once

#include <QtGlobal>

// Quick passes over file bytes for searching them without decoding them whole.
// Ranges are [from, to) byte offsets; no state, any thread.
namespace Utf8Bytes {

struct Kind {
    bool ascii = true;        // no byte of 0x80 or above
    bool hasNul = false;
    bool hasEscape = false;
};
Kind classify(const char* data, qsizetype size);

// Well-formed UTF-8 as the Unicode standard defines it: no overlong forms, no
// surrogates, nothing above U+10FFFF, no sequence cut off at the end.
bool isValid(const char* data, qsizetype size);

// The first byte of 0x80 or above at or after `from`, or `size`.
qsizetype findNonASCII(const char* data, qsizetype from, qsizetype size);
// The first of two bytes (they may be equal) at or after `from`, or `size`.
qsizetype findEither(const char* data, qsizetype from, qsizetype size, char a, char b);

qsizetype countNewlines(const char* data, qsizetype from, qsizetype to);
// UTF-16 units of valid UTF-8 bytes, which must start and end on sequence boundaries.
qsizetype utf16Length(const char* data, qsizetype from, qsizetype to);

// Where the line holding `at` starts and ends (its "\n" not included).
qsizetype lineStart(const char* data, qsizetype at);
qsizetype lineEnd(const char* data, qsizetype at, qsizetype size);

} // namespace Utf8Bytes
