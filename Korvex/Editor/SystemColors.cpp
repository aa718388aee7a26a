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
QColor green() { return isDark() ? QColor(0x30, 0xD1, 0x58) : QColor(0x34, 0xC7, 0x59); }
QColor teal() { return isDark() ? QColor(0x40, 0xC8, 0xE0) : QColor(0x30, 0xB0, 0xC7); }
QColor purple() { return isDark() ? QColor(0xBF, 0x5A, 0xF2) : QColor(0xAF, 0x52, 0xDE); }
QColor secondaryLabel() { return labelWithAlpha(0.5, 0.55); }
QColor tertiaryLabel() { return labelWithAlpha(0.26, 0.25); }
QColor selectedTextBackground() { return QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight); }

} // namespace SystemColors
