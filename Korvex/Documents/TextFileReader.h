#pragma once

#include "LineEnding.h"
#include "TextEncoding.h"

#include <Platform/Foundation/Result.h>
#include <Platform/Text/Storage/TextRope.h>

#include <QString>

#include <cstddef>
#include <functional>

// A text file turned into document text: the encoding it was decoded with, the
// line ending it used and the text with LF line ends only, built as the
// document keeps it so that taking it costs nothing on the interface thread.
struct TextFile {
    TextEncoding encoding;
    Platform::TextRope text;
    LineEnding lineEnding = LineEnding::lf;
    size_t contentHash = 0;  // ContentHasher over the file's bytes as read
};

// The same with the text in one string, for a reader that keeps the whole text
// in one piece and refers to its parts by range (the compare window): decoded
// straight into that string, never held a second time.
struct TextFileString {
    TextEncoding encoding;
    QString text;
    LineEnding lineEnding = LineEnding::lf;
    size_t contentHash = 0;
};

// Reading for Document::read() and reload(): only regular files; the
// text-or-binary decision over all bytes; detection (or the given encoding);
// strict decoding; line ends normalised. Errors are the document's own (not text,
// undecodable, wrong encoding) or the file system's, and a file too large for the
// memory available is ENOMEM. Any thread.
namespace TextFileReader {

// The share of the file read so far (0 to 1), told from the reading thread.
using Progress = std::function<void(double)>;

Platform::Result<TextFile> read(const QString& path, const Progress& progress = {});
Platform::Result<TextFile> read(const QString& path, const TextEncoding& encoding);
// read(path) into one string: the same checks, detection, errors and text.
Platform::Result<TextFileString> readString(const QString& path);

// Told of every read of a file (any of the three), on the reading thread; tests count them.
inline std::function<void(const QString& path)> readHookForTesting;

} // namespace TextFileReader
