#include "EncodingConverter.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <memory>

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

bool isContinuationByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

} // namespace

std::optional<QString> decodeUtf8(QByteArrayView bytes)
{
    // Chunks ending on a character boundary let an invalid file stop early instead
    // of converting all of it first; each chunk is complete, so a stateless decoder
    // also reports a sequence cut off at the very end.
    constexpr qsizetype chunkSize = qsizetype(1) << 20;
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    qsizetype position = 0;
    while (position < bytes.size()) {
        qsizetype end = std::min(position + chunkSize, bytes.size());
        if (end < bytes.size()) {
            qsizetype boundary = end;
            while (boundary > position && end - boundary < 4 && isContinuationByte(bytes[boundary]))
                --boundary;
            if (boundary > position && !isContinuationByte(bytes[boundary]))
                end = boundary;
        }
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        out = decoder.appendToBuffer(out, bytes.sliced(position, end - position));
        if (decoder.hasError())
            return std::nullopt;
        position = end;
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

std::optional<QString> decode(const char* converterName, QByteArrayView bytes)
{
    ConverterHandle converter = openConverter(converterName);
    if (!converter)
        return std::nullopt;
    // One unit per byte is enough for every converter we offer; the loop grows the
    // buffer for any other.
    QString text(bytes.size() + 16, Qt::Uninitialized);
    const char* source = bytes.data();
    const char* sourceEnd = source + bytes.size();
    qsizetype written = 0;
    for (;;) {
        auto* begin = reinterpret_cast<UChar*>(text.data());
        UChar* target = begin + written;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_toUnicode(converter.get(), &target, begin + text.size(), &source, sourceEnd, nullptr, true,
                       &status);
        written = target - begin;
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            text.resize(text.size() * 2);
            continue;
        }
        if (U_FAILURE(status))
            return std::nullopt;
        break;
    }
    text.truncate(written);
    return text;
}

std::optional<QByteArray> encode(const char* converterName, QStringView text)
{
    ConverterHandle converter = openConverter(converterName);
    if (!converter)
        return std::nullopt;
    QByteArray bytes(text.size() * 2 + 16, Qt::Uninitialized);
    const auto* source = reinterpret_cast<const UChar*>(text.utf16());
    const UChar* sourceEnd = source + text.size();
    qsizetype written = 0;
    for (;;) {
        char* begin = bytes.data();
        char* target = begin + written;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_fromUnicode(converter.get(), &target, begin + bytes.size(), &source, sourceEnd, nullptr, true,
                         &status);
        written = target - begin;
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            bytes.resize(bytes.size() * 2);
            continue;
        }
        if (U_FAILURE(status))
            return std::nullopt;
        break;
    }
    bytes.truncate(written);
    return bytes;
}

} // namespace EncodingConverter
