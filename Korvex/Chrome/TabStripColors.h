#pragma once

#include <QColor>

class QWidget;

// The strip's own colours (the system orange and secondary label colours are
// SystemColors'), decided per appearance each time a view paints, so a
// change between light and dark needs no rebuilt view. Dark: the widget's
// window colour is dark.
namespace TabStripColors {

bool isDark(const QWidget* widget);

QColor chromeColor(bool dark);
QColor pillColor(bool dark);
QColor stripLineColor(bool dark);
QColor activeTextColor(bool dark);
QColor inactiveTextColor(bool dark);
QColor activeIconColor(bool dark);
QColor activeBorderColor(bool dark);
// The line between two unselected tabs.
QColor separatorColor(bool dark);

} // namespace TabStripColors
