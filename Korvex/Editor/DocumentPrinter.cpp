/*
 * Prints a text by wrapping each of its lines to the page width and drawing the resulting rows at
 * a fixed height, with a new page whenever the next row would not fit. Counting and printing both
 * measure with the printer's own font metrics, so they agree on the row height.
 */
#include "DocumentPrinter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QTextLayout>

#include <cmath>

QPrinter& DocumentPrinter::sharedPrinter()
{
    // Never destroyed: it must outlive every window, and the application too.
    static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
    return *printer;
}

namespace {

// A point size becomes pixels through the device's resolution, so a font measured for the screen
// would give the wrong row height on paper.
QFont deviceFont(const QFont& font, QPrinter& printer)
{
    return QFont(font, &printer);
}

} // namespace

int DocumentPrinter::linesPerPage(const QFont& font, QPrinter& printer)
{
    const QFontMetricsF metrics(deviceFont(font, printer), &printer);
    const double pageHeight = printer.pageLayout().paintRectPixels(printer.resolution()).height();
    // Only whole rows count: a page 1000 high with rows of 30 holds 33. A font taller than the
    // page still gives 1.
    return std::max(1, int(std::floor(pageHeight / metrics.height())));
}

int DocumentPrinter::print(const QString& text, const QFont& font, int tabWidth, QPrinter& printer)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return 0;
    const QFont printFont = deviceFont(font, printer);
    painter.setFont(printFont);
    // Only the size is taken, since the painter's origin already lies at the corner of the
    // printable area.
    const QRectF page(QPointF(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
    const QFontMetricsF metrics(printFont, &printer);
    const double lineHeight = metrics.height();
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // A tab stop is as wide as that many spaces, and at least one.
    option.setTabStopDistance(metrics.horizontalAdvance(QString(std::max(tabWidth, 1), u' ')));

    // Beginning to paint opens the first page. Later ones are opened only when a row needs them,
    // so no blank page follows the last row.
    int pages = 1;
    double y = 0;
    const auto place = [&] {
        // The small allowance absorbs rounding: on a page 300 high with rows of 100, the third row
        // ends at 300 and stays, while the fourth would end at 400 and moves on.
        if (y + lineHeight > page.height() + 0.01) {
            printer.newPage();
            ++pages;
            y = 0;
        }
    };
    QList<QStringView> lines = QStringView(text).split(u'\n');
    // The LF that ends the text starts no line of its own.
    if (lines.size() > 1 && lines.back().isEmpty())
        lines.removeLast();
    for (const QStringView line : std::as_const(lines)) {
        QTextLayout layout(line.toString(), printFont, &printer);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine())
            row.setLineWidth(page.width());
        layout.endLayout();
        for (int i = 0; i < layout.lineCount(); ++i) {
            place();
            const QTextLine row = layout.lineAt(i);
            // Drawing adds the row's own offset within its layout; subtracting it leaves y alone
            // to place the row, also after a page break inside a wrapped line.
            row.draw(&painter, QPointF(0, y - row.y()));
            y += lineHeight;
        }
        if (layout.lineCount() == 0) { // an empty line still takes its row
            place();
            y += lineHeight;
        }
    }
    painter.end();
    return pages;
}
