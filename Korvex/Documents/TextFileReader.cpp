#include "TextFileReader.h"

#include "ByteStatistics.h"
#include "DocumentError.h"
#include "DocumentFileTypes.h"
#include "EncodingConverter.h"
#include "FileVersion.h"
#include "RegularFile.h"

#include <Platform/Foundation/Dispatch.h>
#include <Platform/Foundation/MemoryAdvice.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <span>
#include <type_traits>
#include <vector>

namespace TextFileReader {

namespace {

// Where the plain UTF-8 path puts its text. It asks for room for a piece's
// units (one per byte at most), decodes the piece there, then hands over the
// decoded stretches of that room, in order, to be kept.
//
// Into a rope: the room is a scratch buffer, and the rope copies each stretch
// into its chunks (made in parallel).
class RopeTarget {
public:
    using Text = Platform::TextRope;

    RopeTarget(qint64, qsizetype largestPiece) : m_scratch(std::size_t(largestPiece)) {}
    char16_t* room(qsizetype units)
    {
        Q_ASSERT(units <= qsizetype(m_scratch.size()));
        Q_UNUSED(units);
        return m_scratch.data();
    }
    void keep(std::span<const QStringView> stretches) { m_builder.append(stretches); }
    Text finish() { return m_builder.finish(); }

private:
    std::vector<char16_t> m_scratch;
    Platform::TextRope::Builder m_builder;
};

// Into one string of the file's size in units, which no text decoded from it
// can exceed: the room is the string's own end, and keeping a stretch moves it
// down onto the end of what was kept (it moves only where a slice decoded to
// fewer units than it had bytes, or lost the LF of a CR LF), so the text is
// never held twice.
class StringTarget {
public:
    using Text = QString;

    StringTarget(qint64 expected, qsizetype) : m_text(qsizetype(expected), Qt::Uninitialized)
    {
        // Written whole and at once: its pages are mapped in one call, in huge
        // pages where the system has them, instead of a fault every 4 KiB.
        Platform::MemoryAdvice::populateHuge(m_text.data(), std::size_t(m_text.size()) * sizeof(QChar));
    }
    char16_t* room(qsizetype units)
    {
        Q_ASSERT(m_kept + units <= m_text.size());
        Q_UNUSED(units);
        return reinterpret_cast<char16_t*>(m_text.data()) + m_kept;
    }
    void keep(std::span<const QStringView> stretches)
    {
        auto* const start = reinterpret_cast<char16_t*>(m_text.data());
        for (const QStringView stretch : stretches) {
            if (stretch.utf16() != start + m_kept)
                std::memmove(start + m_kept, stretch.utf16(), std::size_t(stretch.size()) * sizeof(char16_t));
            m_kept += stretch.size();
        }
    }
    Text finish()
    {
        m_text.truncate(m_kept);
        // Text far shorter than its bytes (most of it CJK, say) gives back the room it did not use.
        if (m_text.capacity() - m_kept > m_kept / 4)
            m_text.squeeze();
        return std::move(m_text);
    }

private:
    QString m_text;
    qsizetype m_kept = 0;
};

template <typename Target>
struct TextFileOf;
template <>
struct TextFileOf<RopeTarget> {
    using type = TextFile;
};
template <>
struct TextFileOf<StringTarget> {
    using type = TextFileString;
};
template <typename Target>
using TextFileFor = typename TextFileOf<Target>::type;

// Most files are UTF-8 without a mark, NUL or escape byte, and for those every
// step of the general path gives UTF-8 in the end. This path reads such a file in
// pieces and never holds all of its bytes. Each piece is cut into slices at
// character boundaries; the slices are checked, decoded and given LF line ends
// in parallel into the target's room, indexed like the bytes (a slice never
// yields more units than it has bytes, so slices cannot overlap there), then
// handed to the target in order.
// None when the file is anything else (the general path then decides); an error
// when it is not text or cannot be read.
template <typename Target>
Platform::Result<std::optional<TextFileFor<Target>>> readPlainUtf8(RegularFile& file, const Progress& progress)
{
    constexpr qsizetype largestPiece = qsizetype(4) << 20;
    constexpr qsizetype sliceSize = qsizetype(256) << 10;
    const qint64 expected = file.size();
    if (expected == 0)
        return std::nullopt;

    const qsizetype pieceSize = qsizetype(std::min<qint64>(expected, largestPiece));
    QByteArray buffer(pieceSize + 4, Qt::Uninitialized);
    // A fresh page for every 4 KiB read was a good part of the time a large file took.
    Platform::MemoryAdvice::populateHuge(buffer.data(), std::size_t(buffer.size()));
    Target text(expected, buffer.size());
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
        char16_t* const room = text.room(available.size());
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
            auto* target = reinterpret_cast<QChar*>(room + slice.begin);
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
        if (!started && !slices.empty() && slices.front().written > 0 && room[0] == u'\xFEFF')
            return std::nullopt;
        started = started || !slices.empty();

        decoded.clear();
        for (const Slice& slice : slices) {
            QStringView units(room + slice.begin, slice.written);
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
        text.keep(decoded);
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
    return TextFileFor<Target>{TextEncoding::utf8(), text.finish(), ending, hasher.result()};
}

// The bytes are let go before the text is normalised, which may copy it.
template <typename Target>
TextFileFor<Target> normalized(TextEncoding encoding, QString text, QByteArray& bytes)
{
    ContentHasher hasher;
    hasher.add(bytes);
    bytes.clear();
    const LineEnding ending = detectAndNormalizeLineEndings(text);
    if constexpr (std::is_same_v<typename Target::Text, QString>)
        return TextFileFor<Target>{std::move(encoding), std::move(text), ending, hasher.result()};
    else
        return TextFileFor<Target>{std::move(encoding), typename Target::Text(text), ending, hasher.result()};
}

// A file larger than the memory we can get is an error like any other, not the
// end of the program and of every unsaved document in it.
template <typename Read>
auto withinMemory(const QString& path, Read read) -> decltype(read())
{
    try {
        return read();
    } catch (const std::bad_alloc&) {
        return RegularFile::errnoFailure(ENOMEM, path);
    }
}

template <typename Target>
Platform::Result<TextFileFor<Target>> readDetecting(const QString& path, const Progress& progress)
{
    {
        auto file = RegularFile::open(path);
        if (!file)
            return std::unexpected(file.error());
        auto plain = readPlainUtf8<Target>(*file, progress);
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
    return normalized<Target>(std::move(detection.encoding), std::move(*detection.text), *bytes);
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
    return normalized<RopeTarget>(encoding, std::move(*text), *bytes);
}

} // namespace

Platform::Result<TextFile> read(const QString& path, const Progress& progress)
{
    if (readHookForTesting)
        readHookForTesting(path);
    return withinMemory(path, [&] { return readDetecting<RopeTarget>(path, progress); });
}

Platform::Result<TextFile> read(const QString& path, const TextEncoding& encoding)
{
    if (readHookForTesting)
        readHookForTesting(path);
    return withinMemory(path, [&] { return readWith(path, encoding); });
}

Platform::Result<TextFileString> readString(const QString& path)
{
    if (readHookForTesting)
        readHookForTesting(path);
    return withinMemory(path, [&] { return readDetecting<StringTarget>(path, {}); });
}

} // namespace TextFileReader
