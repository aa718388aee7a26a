// korvex-line-transform sort|unique|align|copy FILE: the editor's line and CSV
// transforms over a whole UTF-8 file, written to standard output, so that
// compare-line-commands can time them beside sort and column on the same data.
// "copy" is their floor: the file read, decoded, its line feeds found, and
// written back as it was, which every transform does around its own work.
#include <Korvex/Editing/DelimitedText.h>
#include <Korvex/Editing/LineBlock.h>

#include <Platform/Foundation/Dispatch.h>
#include <Platform/Foundation/MemoryArenas.h>

#include <QFile>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The peers stream their input; the editor holds it decoded. Decoding and
// encoding tens of megabytes on one thread would be most of a command's time
// here, so both run by slices on every core, cut where a character starts.
std::size_t sliceCount(qsizetype size)
{
    return std::size_t(std::clamp<qsizetype>(size >> 20, 1, std::max(QThread::idealThreadCount(), 1)));
}

QString decoded(const QByteArray& bytes)
{
    const std::size_t slices = sliceCount(bytes.size());
    std::vector<qsizetype> bounds(slices + 1, bytes.size());
    bounds[0] = 0;
    for (std::size_t slice = 1; slice < slices; ++slice) {
        qsizetype at = std::max(bounds[slice - 1], bytes.size() * qsizetype(slice) / qsizetype(slices));
        while (at < bytes.size() && (uchar(bytes[at]) & 0xC0) == 0x80)
            ++at; // a continuation byte belongs to the character before it
        bounds[slice] = at;
    }
    std::vector<QString> parts(slices);
    Platform::Dispatch::concurrentPerform(slices, [&](std::size_t slice) {
        parts[slice] = QString::fromUtf8(bytes.constData() + bounds[slice], bounds[slice + 1] - bounds[slice]);
    });
    if (slices == 1)
        return parts.front();
    std::vector<qsizetype> offsets(slices + 1, 0);
    for (std::size_t slice = 0; slice < slices; ++slice)
        offsets[slice + 1] = offsets[slice] + parts[slice].size();
    QString text(offsets[slices], Qt::Uninitialized);
    Platform::Dispatch::concurrentPerform(slices, [&](std::size_t slice) {
        std::copy_n(parts[slice].constData(), parts[slice].size(), text.data() + offsets[slice]);
    });
    return text;
}

void write(const QString& text)
{
    const std::size_t slices = sliceCount(text.size() * 2);
    std::vector<qsizetype> bounds(slices + 1, text.size());
    bounds[0] = 0;
    for (std::size_t slice = 1; slice < slices; ++slice) {
        qsizetype at = std::max(bounds[slice - 1], text.size() * qsizetype(slice) / qsizetype(slices));
        if (at < text.size() && text[at].isLowSurrogate())
            ++at; // a surrogate pair is one character
        bounds[slice] = at;
    }
    std::vector<QByteArray> parts(slices);
    Platform::Dispatch::concurrentPerform(slices, [&](std::size_t slice) {
        parts[slice] = QStringView(text).sliced(bounds[slice], bounds[slice + 1] - bounds[slice]).toUtf8();
    });
    for (const QByteArray& part : parts)
        std::fwrite(part.constData(), 1, std::size_t(part.size()), stdout);
}

} // namespace

int main(int argc, char** argv)
{
    Platform::limitMemoryArenas();
    // No application object: nothing here needs one, and a command-line tool
    // does not start one.
    if (argc != 3) {
        std::fprintf(stderr, "usage: korvex-line-transform sort|unique|align|copy FILE\n");
        return 2;
    }
    const char* mode = argv[1];
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }
    const QString text = decoded(file.readAll());
    QString result;
    if (std::strcmp(mode, "sort") == 0)
        result = LineBlock::sortedAscending(text);
    else if (std::strcmp(mode, "unique") == 0)
        result = LineBlock::unique(text);
    else if (std::strcmp(mode, "align") == 0)
        result = DelimitedText::aligned(text, u',').value_or(text);
    else if (std::strcmp(mode, "copy") == 0)
        result = text.count(u'\n') >= 0 ? text : QString();
    else
        return 2;
    write(result);
    return 0;
}
