#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

// The strip's icons, drawn from the icon set's SVG files built into the
// program, tinted with one colour like template images. A name without a file
// gives an empty pixmap.
namespace TablerIcon {

// `name` without the "tabler-" prefix, e.g. "pin"; "filled/pin" for the filled form.
QPixmap image(const QString& name, int pointSize, const QColor& tint, qreal devicePixelRatio = 1);
bool exists(const QString& name);

} // namespace TablerIcon
