/*
 * Lets ICU read a TextSnapshot through its UText interface, one rope chunk at a time. setUp places
 * a copy of the snapshot in the extra space of the UText and points `context` at it; access,
 * nativeLength and extract read that copy, and close destroys it. Native indexes are UTF-16
 * offsets throughout.
 */
#include "SnapshotUText.h"

#include <algorithm>
#include <new>

namespace Platform {

namespace {

const TextSnapshot& snapshotOf(const UText* text)
{
    return *static_cast<const TextSnapshot*>(text->context);
}

// Makes the chunk holding `index` (forward) or the character before it
// (backward) the current one; false past the end in that direction.
UBool access(UText* text, int64_t index, UBool forward)
{
    const TextSnapshot& snapshot = snapshotOf(text);
    const qsizetype length = snapshot.length();
    index = std::clamp<int64_t>(index, 0, length);
    const bool outside = forward ? index >= length : index <= 0;
    // At either end of the text the nearest character is probed, so a chunk is set even when the
    // result is false. An empty text probes offset 0.
    const qsizetype probe = forward ? std::min<qsizetype>(index, std::max<qsizetype>(0, length - 1))
                                    : std::max<qsizetype>(0, index - 1);
    const TextRope::Chunk chunk = snapshot.rope().chunkAt(probe);
    text->chunkContents = reinterpret_cast<const UChar*>(chunk.text.utf16());
    text->chunkNativeStart = chunk.start;
    text->chunkNativeLimit = chunk.end();
    text->chunkLength = int32_t(chunk.text.size());
    // Covers the whole chunk, which tells ICU that a native index is the chunk start plus the
    // offset in it, so no mapping functions are needed.
    text->nativeIndexingLimit = text->chunkLength;
    // Going backward from 10 over a chunk [0,10) probes 9 and gives offset 10, just behind the
    // character to be read.
    text->chunkOffset = int32_t(std::clamp<int64_t>(index - chunk.start, 0, chunk.text.size()));
    return !outside;
}

int64_t nativeLength(UText* text)
{
    return snapshotOf(text).length();
}

int32_t extract(UText* text, int64_t start, int64_t limit, UChar* destination, int32_t capacity, UErrorCode* status)
{
    if (U_FAILURE(*status))
        return 0;
    // A null destination is accepted with capacity 0, which lets a caller ask for the length
    // first.
    if (capacity < 0 || (destination == nullptr && capacity > 0) || start > limit) {
        *status = U_ILLEGAL_ARGUMENT_ERROR;
        return 0;
    }
    const TextSnapshot& snapshot = snapshotOf(text);
    start = std::clamp<int64_t>(start, 0, snapshot.length());
    limit = std::clamp<int64_t>(limit, start, snapshot.length());
    // The full length is returned even when less fits: 2 to 12 with capacity 4 copies 4 units,
    // returns 10 and reports an overflow.
    const auto length = int32_t(limit - start);
    int32_t copied = 0;
    snapshot.forEachChunk(TextRange{qsizetype(start), qsizetype(std::min(length, capacity))}, [&](QStringView piece) {
        std::copy(piece.utf16(), piece.utf16() + piece.size(), reinterpret_cast<char16_t*>(destination) + copied);
        copied += int32_t(piece.size());
        return true;
    });
    if (length > capacity)
        *status = U_BUFFER_OVERFLOW_ERROR;
    else if (length == capacity)
        *status = U_STRING_NOT_TERMINATED_WARNING;
    else
        destination[length] = 0;
    // ICU expects the iteration position to be at the limit after an extract.
    access(text, limit, true);
    return length;
}

void close(UText* text)
{
    // Just the destructor runs here, as the memory belongs to the UText and ICU manages it.
    static_cast<TextSnapshot*>(text->pExtra)->~TextSnapshot();
}

// Declared ahead because the function table names it, while its body reaches that table through
// setUp.
UText* clone(UText* destination, const UText* source, UBool deep, UErrorCode* status);

const UTextFuncs functions = {
    sizeof(UTextFuncs),
    0, 0, 0,
    clone,
    nativeLength,
    access,
    extract,
    nullptr, // replace: read-only
    nullptr, // copy: read-only
    nullptr, // native indexes are UTF-16 offsets
    nullptr,
    close,
    nullptr, nullptr, nullptr,
};

UText* setUp(UText* text, const TextSnapshot& snapshot, UErrorCode* status)
{
    // ICU allocates a UText when given null and provides the extra space. On failure no snapshot
    // has been constructed, so there is none to destroy.
    text = utext_setup(text, int32_t(sizeof(TextSnapshot)), status);
    if (U_FAILURE(*status))
        return text;
    auto* copy = new (text->pExtra) TextSnapshot(snapshot);
    text->context = copy;
    text->pFuncs = &functions;
    text->providerProperties = 0; // not writable, no stable chunks beyond the copy it holds
    // Loads the first chunk, so the UText is positioned at 0 before ICU reads from it.
    access(text, 0, true);
    return text;
}

UText* clone(UText* destination, const UText* source, UBool deep, UErrorCode* status)
{
    if (U_FAILURE(*status))
        return destination;
    // A deep clone would need its own copy of the text, which is not offered. A shallow one gets
    // its own TextSnapshot, so either UText can be closed first.
    if (deep) {
        *status = U_UNSUPPORTED_ERROR;
        return destination;
    }
    UText* result = setUp(destination, snapshotOf(source), status);
    // setUp leaves the clone at 0, so the position of the source is carried over.
    if (U_SUCCESS(*status))
        utext_setNativeIndex(result, utext_getNativeIndex(source));
    return result;
}

} // namespace

// The UText holds its own copy, so the caller's `snapshot` object need not outlive it. The caller
// ends its use with utext_close, which runs the destructor of that copy.
UText* openSnapshotUText(UText* text, const TextSnapshot& snapshot, UErrorCode* status)
{
    if (U_FAILURE(*status))
        return text;
    return setUp(text, snapshot, status);
}

} // namespace Platform
