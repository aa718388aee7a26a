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

// A set of bytes of 0x80 and above, looked for many at a time.
class HighByteSet {
public:
    void add(unsigned char byte);
    bool contains(unsigned char byte) const { return byte >= 0x80 && (m_low[byte & 0x0F] >> ((byte >> 4) - 8)) & 1; }
    // The first byte of the set at or after `from`, or `size`.
    qsizetype findIn(const char* data, qsizetype from, qsizetype size) const;

private:
    // Bit h - 8 of m_low[l] says whether the byte with high nibble h and low nibble l is in.
    alignas(16) unsigned char m_low[16] = {};
};
// The first of two bytes (they may be equal) at or after `from`, or `size`.
qsizetype findEither(const char* data, qsizetype from, qsizetype size, char a, char b);
// The first place `at` from `from` on where the byte at + firstOffset is one of
// `first` and the byte at + secondOffset one of `second` (each pair may be
// equal), with both offsets inside `size`; or `size`. Offsets are >= 0.
qsizetype findPair(const char* data, qsizetype from, qsizetype size, qsizetype firstOffset, char firstA, char firstB,
                   qsizetype secondOffset, char secondA, char secondB);

qsizetype countNewlines(const char* data, qsizetype from, qsizetype to);
// UTF-16 units of valid UTF-8 bytes, which must start and end on sequence boundaries.
qsizetype utf16Length(const char* data, qsizetype from, qsizetype to);

// Where the line holding `at` starts and ends (its "\n" not included).
qsizetype lineStart(const char* data, qsizetype at);
qsizetype lineEnd(const char* data, qsizetype at, qsizetype size);

} // namespace Utf8Bytes
