// korvex-line-transform sort|unique|align|copy FILE: the editor's line and CSV
// transforms over a whole UTF-8 file, written to standard output, so that
// compare-line-commands can time them beside sort and column on the same data.
// "copy" is their floor: the file read, decoded, its line feeds found, and
// written back as it was, which every transform does around its own work.
#include <Korvex/Editing/DelimitedText.h>
#include <Korvex/Editing/LineBlock.h>

#include <QFile>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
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
    const QString text = QString::fromUtf8(file.readAll());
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
    const QByteArray bytes = result.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    return 0;
}
