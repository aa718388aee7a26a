// korvex-line-transform sort|unique|align FILE: the editor's line and CSV
// transforms over a whole UTF-8 file, written to standard output, so that
// compare-line-commands can time them beside sort and column on the same data.
#include <Korvex/Editing/DelimitedText.h>
#include <Korvex/Editing/LineBlock.h>

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: korvex-line-transform sort|unique|align FILE\n");
        return 2;
    }
    QFile file(arguments[2]);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(arguments[2]));
        return 1;
    }
    const QString text = QString::fromUtf8(file.readAll());
    const QString& mode = arguments[1];
    QString result;
    if (mode == u"sort")
        result = LineBlock::sortedAscending(text);
    else if (mode == u"unique")
        result = LineBlock::unique(text);
    else if (mode == u"align")
        result = DelimitedText::aligned(text, u',').value_or(text);
    else
        return 2;
    const QByteArray bytes = result.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    return 0;
}
