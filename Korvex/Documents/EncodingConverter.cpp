#include "EncodingConverter.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <Platform/Foundation/Dispatch.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

namespace EncodingConverter {

namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterHandle = std::unique_ptr<UConverter, ConverterCloser>;

ConverterHandle openConverter(const char* name)
{
    UErrorCode status = U_ZERO_ERROR;
    ConverterHandle converter(ucnv_open(name, &status));
    if (U_FAILURE(status))
        return nullptr;
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFallback(converter.get(), false);
    if (U_FAILURE(status))
        return nullptr;
    return converter;
}

} // namespace

qsizetype completeUtf8PrefixLength(QByteArrayView bytes)
{
    // Back over at most three continuation bytes to the byte that starts the last
    // sequence; cut before it when the sequence it announces is not all there.
    const qsizetype size = bytes.size();
    qsizetype start = size;
    while (start > 0 && size - start < 4 && (static_cast<unsigned char>(bytes[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start == 0)
        return size;
    const auto lead = static_cast<unsigned char>(bytes[start - 1]);
    const qsizetype length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return size - (start - 1) < length ? start - 1 : size;
}

std::optional<QChar*> appendUtf8(QChar* out, QByteArrayView completeBytes)
{
    // Stateless: a sequence cut off at the end is an error, not kept for later.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QChar* end = decoder.appendToBuffer(out, completeBytes);
    if (decoder.hasError())
        return std::nullopt;
    return end;
}

std::optional<QString> decodeUtf8(QByteArrayView bytes)
{
    // In pieces, so that an invalid file stops early instead of being converted
    // whole first.
    constexpr qsizetype pieceSize = qsizetype(1) << 20;
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    qsizetype position = 0;
    while (position < bytes.size()) {
        QByteArrayView piece = bytes.sliced(position, std::min(pieceSize, bytes.size() - position));
        if (position + piece.size() < bytes.size() && completeUtf8PrefixLength(piece) > 0)
            piece.truncate(completeUtf8PrefixLength(piece));
        const auto next = appendUtf8(out, piece);
        if (!next)
            return std::nullopt;
        out = *next;
        position += piece.size();
    }
    text.truncate(out - text.constData());
    return text;
}

std::optional<QByteArray> encodeUtf8(QStringView text)
{
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    return bytes;
}

namespace {

enum class Conversion { done, invalid, noRoom };

// ICU refuses a call whose input or output exceeds 2^30 units or 2^31 bytes, and
// says so with the error it uses for bad input; larger texts go through in pieces
// (the converter keeps any state and partial character between them).
std::atomic<qsizetype> g_pieceSize = qsizetype(1) << 28;

// Converts until the bytes or the room run out; `bytes` is left holding what was
// not converted.
Conversion toUnicode(UConverter* converter, QByteArrayView& bytes, QChar* out, qsizetype room, qsizetype& written)
{
    const qsizetype pieceSize = g_pieceSize.load(std::memory_order_relaxed);
    const char* source = bytes.data();
    const char* const sourceEnd = bytes.data() + bytes.size();
    auto* const begin = reinterpret_cast<UChar*>(out);
    auto* target = begin;
    UErrorCode status = U_ZERO_ERROR;
    for (;;) {
        const char* sourceLimit = sourceEnd - source > pieceSize ? source + pieceSize : sourceEnd;
        UChar* const roomEnd = begin + room;
        UChar* const targetLimit = roomEnd - target > pieceSize ? target + pieceSize : roomEnd;
        status = U_ZERO_ERROR;
        ucnv_toUnicode(converter, &target, targetLimit, &source, sourceLimit, nullptr, sourceLimit == sourceEnd,
                       &status);
        if (status == U_BUFFER_OVERFLOW_ERROR && targetLimit < roomEnd)
            continue;  // only this piece's window is full
        if (U_FAILURE(status) || (source == sourceEnd && status != U_BUFFER_OVERFLOW_ERROR))
            break;
    }
    written = target - begin;
    bytes = bytes.sliced(source - bytes.data());
    if (status == U_BUFFER_OVERFLOW_ERROR)
        return Conversion::noRoom;
    return U_FAILURE(status) ? Conversion::invalid : Conversion::done;
}

std::optional<QString> decodeWhole(const char* converterName, QByteArrayView bytes)
{
    ConverterHandle converter = openConverter(converterName);
    if (!converter)
        return std::nullopt;
    // One unit per byte is enough for every converter we offer; the loop grows the
    // buffer for any other.
    QString text(bytes.size() + 16, Qt::Uninitialized);
    qsizetype written = 0;
    for (;;) {
        qsizetype more = 0;
        const Conversion result = toUnicode(converter.get(), bytes, text.data() + written, text.size() - written, more);
        written += more;
        if (result == Conversion::invalid)
            return std::nullopt;
        if (result == Conversion::done)
            break;
        text.resize(text.size() * 2);
    }
    text.truncate(written);
    return text;
}

// Slices that end after an LF byte decode on their own, in parallel, each into the
// part of the text that starts at its byte offset (it yields at most one unit per
// byte there); the parts are then moved together.
std::optional<QString> decodeAtLineFeeds(const char* converterName, QByteArrayView bytes)
{
    constexpr qsizetype sliceSize = qsizetype(1) << 20;
    struct Slice {
        qsizetype begin = 0;
        qsizetype end = 0;
        qsizetype written = 0;
        Conversion result = Conversion::invalid;
    };
    std::vector<Slice> slices;
    for (qsizetype begin = 0; begin < bytes.size();) {
        qsizetype end = std::min(begin + sliceSize, bytes.size());
        if (end < bytes.size()) {
            const void* lineFeed = std::memchr(bytes.data() + end, '\n', size_t(bytes.size() - end));
            end = lineFeed ? static_cast<const char*>(lineFeed) - bytes.data() + 1 : bytes.size();
        }
        slices.push_back(Slice{.begin = begin, .end = end});
        begin = end;
    }
    QString text(bytes.size() + 16, Qt::Uninitialized);
    Platform::Dispatch::concurrentPerform(slices.size(), [&](size_t index) {
        Slice& slice = slices[index];
        QByteArrayView piece = bytes.sliced(slice.begin, slice.end - slice.begin);
        if (ConverterHandle converter = openConverter(converterName))
            slice.result = toUnicode(converter.get(), piece, text.data() + slice.begin, piece.size(), slice.written);
    });
    QChar* out = text.data();
    for (const Slice& slice : slices) {
        if (slice.result == Conversion::noRoom)
            return decodeWhole(converterName, bytes);
        if (slice.result == Conversion::invalid)
            return std::nullopt;
        std::memmove(static_cast<void*>(out), text.constData() + slice.begin, size_t(slice.written) * sizeof(QChar));
        out += slice.written;
    }
    text.truncate(out - text.constData());
    return text;
}

} // namespace

std::optional<QString> decode(const char* converterName, QByteArrayView bytes, bool lineFeedIsAlwaysACharacter)
{
    constexpr qsizetype parallelFrom = qsizetype(4) << 20;
    if (lineFeedIsAlwaysACharacter && bytes.size() >= parallelFrom)
        return decodeAtLineFeeds(converterName, bytes);
    return decodeWhole(converterName, bytes);
}

std::optional<QByteArray> encode(const char* converterName, QStringView text)
{
    ConverterHandle converter = openConverter(converterName);
    if (!converter)
        return std::nullopt;
    const qsizetype pieceSize = g_pieceSize.load(std::memory_order_relaxed);
    QByteArray bytes(text.size() * 2 + 16, Qt::Uninitialized);
    const auto* source = reinterpret_cast<const UChar*>(text.utf16());
    const UChar* const sourceEnd = source + text.size();
    qsizetype written = 0;
    for (;;) {
        char* const begin = bytes.data();
        char* target = begin + written;
        char* const roomEnd = begin + bytes.size();
        char* const targetLimit = roomEnd - target > pieceSize ? target + pieceSize : roomEnd;
        const UChar* const sourceLimit = sourceEnd - source > pieceSize ? source + pieceSize : sourceEnd;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_fromUnicode(converter.get(), &target, targetLimit, &source, sourceLimit, nullptr,
                         sourceLimit == sourceEnd, &status);
        written = target - begin;
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            if (targetLimit == roomEnd)
                bytes.resize(bytes.size() * 2);
            continue;
        }
        if (U_FAILURE(status))
            return std::nullopt;
        if (source == sourceEnd && sourceLimit == sourceEnd)
            break;
    }
    bytes.truncate(written);
    return bytes;
}

void setPieceSizeForTesting(qsizetype units)
{
    g_pieceSize.store(units > 0 ? units : qsizetype(1) << 28, std::memory_order_relaxed);
}

} // namespace EncodingConverter
