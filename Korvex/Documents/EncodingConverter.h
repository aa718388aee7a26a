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
std::optional<QByteArray> encodeUtf8(QStringView text);

// Any converter ICU knows by this name. ICU's default callbacks substitute
// silently; these install the stop callbacks in both directions.
std::optional<QString> decode(const char* converterName, QByteArrayView bytes);
std::optional<QByteArray> encode(const char* converterName, QStringView text);

} // namespace EncodingConverter
