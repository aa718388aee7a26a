#pragma once

#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

// How the user-interface audit writes what it sees into "report.txt": frames as
// "(x, y, width, height)" in the parent's top-left coordinates, sizes as
// "(width, height)", flags as "true"/"false".
namespace UIAuditReport {

QString rectText(const QRect& rect);
QString sizeText(const QSize& size);
QString flag(bool value);
// The frame of a view; the zero rectangle for none.
QString frameText(const QWidget* view);
// Characters as a reader counts them (grapheme clusters), not UTF-16 units.
qsizetype characterCount(const QString& text);
// The class name of a view without namespace, as the screenshot file names use it.
QString className(const QWidget* view);

// One line per direct child of the preferences content view:
// "  <class> frame=<rect> hidden=<flag>" followed by " selected=<title>" for a
// pop-up, " title=<title> state=<0|1|-1>" for another button, " text=<text>" for
// a label or field.
QString preferencesSubviewLine(const QWidget* view);
// The grammar panel's labels ("  text=…") and buttons ("  button=…"), each with
// its frame and hidden flag; none for other views.
QString panelSubviewLine(const QWidget* view);

} // namespace UIAuditReport
