#include "SystemColors.h"

#include <QGuiApplication>
#include <QPalette>

namespace SystemColors {

namespace {

bool isDark()
{
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

QColor labelWithAlpha(qreal lightAlpha, qreal darkAlpha)
{
    QColor color = isDark() ? QColor(255, 255, 255) : QColor(0, 0, 0);
    color.setAlphaF(float(isDark() ? darkAlpha : lightAlpha));
    return color;
}

} // namespace

QColor blue() { return isDark() ? QColor(0x0A, 0x84, 0xFF) : QColor(0x00, 0x7A, 0xFF); }
QColor orange() { return isDark() ? QColor(0xFF, 0x9F, 0x0A) : QColor(0xFF, 0x95, 0x00); }
QColor secondaryLabel() { return labelWithAlpha(0.5, 0.55); }
QColor tertiaryLabel() { return labelWithAlpha(0.26, 0.25); }
QColor selectedTextBackground() { return QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight); }

} // namespace SystemColors
