#include "TextFileReader.h"

#include "ByteStatistics.h"
#include "DocumentError.h"
#include "DocumentFileTypes.h"
#include "EncodingConverter.h"
#include "FileVersion.h"
#include "RegularFile.h"

#include <Platform/Foundation/Dispatch.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

namespace TextFileReader {

namespace {

// Most files are UTF-8 without a mark, NUL or escape byte, and for those every
// step of the general path gives UTF-8 in the end. This path reads such a file in
// pieces and never holds all of its bytes, nor all of its text in one string.
// Each piece is cut into slices at character boundaries; the slices are checked,
// decoded and given LF line ends in parallel into a scratch buffer indexed like
// the bytes (a slice never yields more units than it has bytes, so slices cannot
// overlap there), then handed to the rope, which makes its chunks in parallel.
// None when the file is anything else (the general path then decides); an error
// when it is not text or cannot be read.
Platform::Result<std::optional<TextFile>> readPlainUtf8(RegularFile& file, const Progress& progress)
{
    constexpr qsizetype largestPiece = qsizetype(4) << 20;
    constexpr qsizetype sliceSize = qsizetype(256) << 10;
    const qint64 expected = file.size();
    if (expected == 0)
        return std::nullopt;

    const qsizetype pieceSize = qsizetype(std::min<qint64>(expected, largestPiece));
    QByteArray buffer(pieceSize + 4, Qt::Uninitialized);
    std::vector<char16_t> scratch(size_t(buffer.size()));
    Platform::TextRope::Builder text;
    ByteStatistics statistics;
    ContentHasher hasher;
    qsizetype carried = 0;  // the start of a sequence cut by the end of the last piece
    bool started = false;   // some text was decoded
    bool afterCR = false;   // the bytes so far end with a CR, whose LF may start the next slice
    bool sawCR = false;
    bool sawCRLF = false;

    struct Slice {
        qsizetype begin = 0;
        qsizetype end = 0;
        ByteStatistics statistics;
        qsizetype written = -1;  // -1: invalid UTF-8
        NormalizedLineEnds lineEnds;
    };
    std::vector<Slice> slices;
    std::vector<QStringView> decoded;
    for (;;) {
        const auto got = file.readSome(buffer.data() + carried, pieceSize);
        if (!got)
            return std::unexpected(got.error());
        if (*got == 0)
            break;
        if (statistics.byteCount + carried + *got > expected)
            return std::nullopt;  // the file grew while it was read
        const QByteArrayView available(buffer.constData(), carried + *got);
        const qsizetype complete = EncodingConverter::completeUtf8PrefixLength(available);
        hasher.add(available.first(complete));

        slices.clear();
        for (qsizetype begin = 0; begin < complete;) {
            qsizetype end = std::min(begin + sliceSize, complete);
            if (end < complete) {
                const qsizetype cut = EncodingConverter::completeUtf8PrefixLength(available.sliced(begin, end - begin));
                if (cut > 0)
                    end = begin + cut;
            }
            slices.push_back(Slice{.begin = begin, .end = end, .statistics = {}, .lineEnds = {}});
            begin = end;
        }
        Platform::Dispatch::concurrentPerform(slices.size(), [&](size_t index) {
            Slice& slice = slices[index];
            const QByteArrayView bytes = available.sliced(slice.begin, slice.end - slice.begin);
            slice.statistics = ByteStatistics::of(bytes);
            auto* target = reinterpret_cast<QChar*>(scratch.data() + slice.begin);
            const auto end = EncodingConverter::appendUtf8(target, bytes);
            if (!end)
                return;
            slice.written = *end - target;
            if (slice.statistics.hasCarriageReturn) {
                slice.lineEnds = normalizeLineEndingsInPlace(target, slice.written);
                slice.written = slice.lineEnds.length;
            }
        });
        for (const Slice& slice : slices) {
            statistics.add(slice.statistics);
            if (slice.written < 0)
                return std::nullopt;
        }
        if (statistics.hasNul || statistics.hasEscape)
            return std::nullopt;
        // A UTF-8 mark: the general path decides.
        if (!started && !slices.empty() && slices.front().written > 0 && scratch.front() == u'\xFEFF')
            return std::nullopt;
        started = started || !slices.empty();

        decoded.clear();
        for (const Slice& slice : slices) {
            QStringView units(scratch.data() + slice.begin, slice.written);
            // A CR LF pair cut by the slice edge: its CR already became the LF.
            if (afterCR && !units.isEmpty() && units.front() == u'\n') {
                units = units.sliced(1);
                sawCRLF = true;
            }
            afterCR = available[slice.end - 1] == '\r';
            sawCR = sawCR || slice.lineEnds.sawCR;
            sawCRLF = sawCRLF || slice.lineEnds.sawCRLF;
            decoded.push_back(units);
        }
        text.append(decoded);
        if (progress)
            progress(double(statistics.byteCount) / double(expected));
        carried = available.size() - complete;
        std::memmove(buffer.data(), buffer.constData() + complete, size_t(carried));
    }
    // A sequence cut off at the end: the general path decides.
    if (carried > 0)
        return std::nullopt;
    if (!statistics.fewEnoughControlBytes())
        return std::unexpected(DocumentError::notText());
    const LineEnding ending = sawCRLF ? LineEnding::crlf : sawCR ? LineEnding::cr : LineEnding::lf;
    return TextFile{TextEncoding::utf8(), text.finish(), ending, hasher.result()};
}

// The bytes are let go before the text is normalised, which may copy it.
TextFile normalized(TextEncoding encoding, QString text, QByteArray& bytes)
{
    ContentHasher hasher;
    hasher.add(bytes);
    bytes.clear();
    const LineEnding ending = detectAndNormalizeLineEndings(text);
    return TextFile{std::move(encoding), Platform::TextRope(text), ending, hasher.result()};
}

// A file larger than the memory we can get is an error like any other, not the
// end of the program and of every unsaved document in it.
template <typename Read>
Platform::Result<TextFile> withinMemory(const QString& path, Read read)
{
    try {
        return read();
    } catch (const std::bad_alloc&) {
        return RegularFile::errnoFailure(ENOMEM, path);
    }
}

Platform::Result<TextFile> readDetecting(const QString& path, const Progress& progress)
{
    {
        auto file = RegularFile::open(path);
        if (!file)
            return std::unexpected(file.error());
        auto plain = readPlainUtf8(*file, progress);
        if (!plain)
            return std::unexpected(plain.error());
        if (*plain)
            return std::move(**plain);
    }
    auto bytes = RegularFile::read(path);
    if (!bytes)
        return std::unexpected(bytes.error());
    if (!DocumentFileTypes::looksLikeText(*bytes))
        return std::unexpected(DocumentError::notText());
    auto detection = TextEncoding::detectAndDecode(*bytes);
    if (!detection.text)
        return std::unexpected(DocumentError::undecodable());
    return normalized(std::move(detection.encoding), std::move(*detection.text), *bytes);
}

Platform::Result<TextFile> readWith(const QString& path, const TextEncoding& encoding)
{
    auto bytes = RegularFile::read(path);
    if (!bytes)
        return std::unexpected(bytes.error());
    std::optional<QString> text;
    if (DocumentFileTypes::looksLikeText(*bytes))
        text = encoding.decode(*bytes);
    if (!text)
        return std::unexpected(DocumentError::cannotDecode(encoding));
    return normalized(encoding, std::move(*text), *bytes);
}

} // namespace

Platform::Result<TextFile> read(const QString& path, const Progress& progress)
{
    if (readHookForTesting)
        readHookForTesting(path);
    return withinMemory(path, [&] { return readDetecting(path, progress); });
}

Platform::Result<TextFile> read(const QString& path, const TextEncoding& encoding)
{
    if (readHookForTesting)
        readHookForTesting(path);
    return withinMemory(path, [&] { return readWith(path, encoding); });
}

} // namespace TextFileReader
