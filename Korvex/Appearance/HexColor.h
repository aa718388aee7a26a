#pragma once

#include <QColor>
#include <QString>

#include <optional>

// The one parser and formatter of hexadecimal colour texts; every theme and fixed
// colour of the program goes through them.

// "RRGGBB" or "RRGGBBAA", white space around it ignored and one leading "#"
// optional. Any other length, a second "#", a "0x" prefix or a character that is
// no hexadecimal digit gives no colour.
std::optional<QColor> colorFromHex(const QString& text);

// "#RRGGBB" in upper case, in sRGB, alpha dropped. Components are clamped to 0..1
// and rounded half away from zero; a colour without RGB form gives "#000000".
QString veskHexString(const QColor& color);
