#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// Strict conversions between bytes and text. Decoding never substitutes: any byte
// sequence that is invalid or unmapped gives none. Encoding never loses a character:
// anything the encoding cannot hold gives none. Each call uses its own converter,
// so they are safe from any thread.
namespace EncodingConverter {

// UTF-8; a leading U+FEFF is kept as a character (the caller strips a mark).
std::optional<QString> decodeUtf8(QByteArrayView bytes);

// For decoding UTF-8 in pieces: the length of the longest prefix that does not end
// inside a multi-byte sequence, and the decoding of such a prefix appended at
// `out` (which needs room for one unit per byte). None on any invalid sequence.
qsizetype completeUtf8PrefixLength(QByteArrayView bytes);
std::optional<QChar*> appendUtf8(QChar* out, QByteArrayView completeBytes);
std::optional<QByteArray> encodeUtf8(QStringView text);

// Any converter ICU knows by this name. ICU's default callbacks substitute
// silently; these install the stop callbacks in both directions. For a stateless
// encoding in which byte 0x0A is never part of another character, large inputs
// are decoded in parallel slices cut after LF bytes.
std::optional<QString> decode(const char* converterName, QByteArrayView bytes,
                              bool lineFeedIsAlwaysACharacter = false);
std::optional<QByteArray> encode(const char* converterName, QStringView text);

// The largest input or output, in bytes or units, that one converter call is
// given (2^28 unless set; 0 restores that). Texts of any size are converted in
// pieces of this size, which tests make small.
void setPieceSizeForTesting(qsizetype units);

} // namespace EncodingConverter
