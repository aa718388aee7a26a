#pragma once

#include <QFont>
#include <QString>

class QPrinter;

// Prints a document's text as the editor shows it: its font, lines wrapped at
// the page's width, tabs at the editor's tab stops, as many lines on a page as
// fit. Main thread (it paints).
namespace DocumentPrinter {

// The print information every window shares: page setup and the last printer
// chosen. Lives as long as the application.
QPrinter& sharedPrinter();

// Prints `text` on `printer` and returns the pages printed; 0 when the printer
// could not start (a file that cannot be written, no printer).
int print(const QString& text, const QFont& font, int tabWidth, QPrinter& printer);

// How many lines of `font` one page of `printer` holds.
int linesPerPage(const QFont& font, QPrinter& printer);

} // namespace DocumentPrinter
