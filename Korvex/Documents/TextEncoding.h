#pragma once

#include <Platform/Foundation/Result.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

// One text encoding as offered to the user: a display name, the two encoding
// numbers that identify it in stored JSON, and the byte-order mark that files in it
// begin with. An immutable value, safe to copy to any thread.
struct TextEncoding {
    QString name;
    quint32 cfEncoding = 0;
    quint64 nsEncoding = 0;
    std::optional<QByteArray> bom;

    // The predefined encodings, each made once on first use.
    static const TextEncoding& utf8();
    static const TextEncoding& utf8WithBOM();
    static const TextEncoding& utf16();
    static const TextEncoding& utf16LE();
    static const TextEncoding& utf32();
    // A file that begins FF FE 00 00 reads and saves as this one, so that its
    // bytes keep their order and their mark; not offered in the menus.
    static const TextEncoding& utf32LE();
    static const TextEncoding& big5();
    static const TextEncoding& gb18030();
    static const TextEncoding& shiftJIS();
    static const TextEncoding& eucJP();
    static const TextEncoding& iso2022JP();
    static const TextEncoding& windows1252();
    static const TextEncoding& korean();

    // The list the menus offer, in menu order.
    static const std::vector<TextEncoding>& all();

    // shownName(), plus " (with BOM)" when there is a mark; never translated.
    QString menuTitle() const;
    // What the status bar calls it: the name, except that "UTF-16" and "UTF-32"
    // with a mark are named with the byte order the mark sets (UTF-32BE), and
    // an "Auto-detected" encoding is called by the standard name of the encoding
    // it reads with (UTF-16BE, ISO-8859-2, windows-1251, KOI8-R…).
    QString shownName() const;

    // The encoding of a file's bytes: marks first (UTF-32 before UTF-16), then the
    // charset guess, then valid UTF-8, then the first legacy encoding that decodes
    // the bytes. Always gives an encoding, and one that writes the bytes back as
    // they were: a mark in the order it was found, no mark where there was none.
    static TextEncoding detect(QByteArrayView data);

    // The text of the bytes in this encoding (after the mark when the bytes begin
    // with exactly this encoding's mark), or none when they do not decode. Nothing
    // is ever replaced.
    std::optional<QString> decode(QByteArrayView data) const;

    // The bytes of the text in this encoding, without the mark; none when a
    // character cannot be represented.
    std::optional<QByteArray> encode(QStringView text) const;

    // detect() and decode() in one go: detection often has the text already, so a
    // large file is converted once. The text is none when the bytes do not decode.
    struct Detection;
    static Detection detectAndDecode(QByteArrayView data);

    // {"name", "cfEncoding", "nsEncoding", "bom" (Base64, left out without a mark)}.
    QJsonObject toJson() const;
    static Platform::Result<TextEncoding> fromJson(const QJsonValue& json);

    friend bool operator==(const TextEncoding&, const TextEncoding&) = default;
};

struct TextEncoding::Detection {
    TextEncoding encoding;
    std::optional<QString> text;
};

size_t qHash(const TextEncoding& encoding, size_t hashSeed = 0);
