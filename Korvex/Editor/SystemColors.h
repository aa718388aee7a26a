#pragma once

#include <QColor>

// The desktop's named colours the editor decorations use, for the current
// light or dark palette (dark when the palette's window colour is dark).
namespace SystemColors {

QColor blue();
QColor orange();
QColor green();
QColor teal();
QColor purple();
QColor secondaryLabel();
QColor tertiaryLabel();
QColor selectedTextBackground();

} // namespace SystemColors
