// Printing a document's text to a PDF file, without a dialog.

#include <Korvex/Editor/DocumentPrinter.h>

#include <QFile>
#include <QFontDatabase>
#include <QPageLayout>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Gives each test a printer that writes A4 pages to a PDF file in a temporary folder of its own.
class DocumentPrinterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folder.filePath(QStringLiteral("out.pdf")));
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSize(10);
    }

    // The pages the written PDF file holds.
    int pagesInFile() const
    {
        QFile file(folder.filePath(QStringLiteral("out.pdf")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        // Counts the page objects but not the page tree: /Type /Page matches, while in /Type
        // /Pages the lookahead rejects the s. Latin-1 maps every byte to one character, so binary
        // parts do no harm.
        static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
        return int(QString::fromLatin1(file.readAll()).count(page));
    }

    // Declared before the printer and therefore destroyed after it, so the folder outlives the
    // object that writes into it.
    QTemporaryDir folder;
    QPrinter printer{QPrinter::HighResolution};
    QFont font;
};

TEST_F(DocumentPrinterTest, ThePageCountFollowsTheLinesOfTheText)
{
    // The cases are built from this value because the rows on a page depend on the system's fixed
    // font.
    const int perPage = DocumentPrinter::linesPerPage(font, printer);
    ASSERT_GT(perPage, 20);
    struct Case {
        int lines;
        bool finalLineFeed;
        int pages;
    };
    const Case cases[] = {
        {0, false, 1},                  // an empty text is one blank page
        {perPage, true, 1},             // the final LF starts no line
        {perPage + 1, false, 2},
        {2 * perPage + 1, true, 3},
    };
    for (const Case& c : cases) {
        QStringList lines;
        for (int i = 0; i < c.lines; ++i)
            lines.append(QStringLiteral("line %1").arg(i + 1));
        QString text = lines.join(u'\n');
        if (c.finalLineFeed)
            text.append(u'\n');
        // All cases print to the same out.pdf, so its pages are counted before the next case
        // replaces it.
        EXPECT_EQ(DocumentPrinter::print(text, font, 4, printer), c.pages) << c.lines;
        EXPECT_EQ(pagesInFile(), c.pages) << c.lines;
    }
}

TEST_F(DocumentPrinterTest, ALongLineWrapsOntoMoreRows)
{
    const int perPage = DocumentPrinter::linesPerPage(font, printer);
    // Lines that each wrap onto two rows fill a page with half as many.
    const QString wide = QString(300, u'x');
    QStringList lines;
    for (int i = 0; i < perPage; ++i)
        lines.append(wide);
    // Unwrapped, these perPage lines would fit on one page, so a second page can only come from
    // wrapping.
    EXPECT_GE(DocumentPrinter::print(lines.join(u'\n'), font, 4, printer), 2);
}

TEST_F(DocumentPrinterTest, APrinterThatCannotStartPrintsNothing)
{
    // These folders are never created, so the output file cannot be opened. The result 0 differs
    // from the one blank page of an empty text.
    printer.setOutputFileName(folder.filePath(QStringLiteral("missing/folder/out.pdf")));
    EXPECT_EQ(DocumentPrinter::print(QStringLiteral("text"), font, 4, printer), 0);
}

} // namespace
