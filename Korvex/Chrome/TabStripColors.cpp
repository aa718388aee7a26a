#include "TabStripColors.h"

#include <Korvex/Editor/SystemColors.h>

#include <QPalette>
#include <QWidget>

namespace TabStripColors {

namespace {

QColor grey(double white) { return QColor::fromRgbF(float(white), float(white), float(white)); }

QColor label(bool dark, double alpha)
{
    QColor color = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

bool isDark(const QWidget* widget)
{
    const QPalette palette = widget ? widget->palette() : QPalette();
    return palette.color(QPalette::Window).lightness() < 128;
}

QColor chromeColor(bool dark) { return grey(dark ? 0.1 : 0.9); }
QColor pillColor(bool dark) { return dark ? grey(0.2) : QColor(Qt::white); }
QColor stripLineColor(bool dark) { return grey(dark ? 0.2 : 0.72); }
QColor activeTextColor(bool dark) { return dark ? QColor(Qt::white) : label(false, 0.85); }
QColor inactiveTextColor(bool dark) { return dark ? SystemColors::secondaryLabel() : label(false, 0.85); }
QColor activeIconColor(bool dark) { return activeTextColor(dark); }
QColor activeBorderColor(bool dark) { return dark ? QColor(Qt::transparent) : grey(0.72); }
QColor separatorColor(bool dark) { return label(dark, 0.1); }

} // namespace TabStripColors
