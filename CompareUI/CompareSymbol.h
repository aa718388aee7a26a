#pragma once

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>

// The compare window's symbol images: one SVG per symbol name in the resources
// folder "icons/compare" (e.g. "chevron.up" → icons/compare/chevron.up.svg),
// drawn in one colour by putting the tint where the file says "currentColor".
// The views depend on nothing of the application for them: the folder is found
// through Platform::Bundle, so a host only has to ship the files.
namespace CompareSymbol {

// The symbol drawn at `size` (device-independent pixels) for a screen of
// `devicePixelRatio`; a null pixmap when the symbol has no file or the file is
// not a readable SVG.
QPixmap pixmap(const QString& name, const QColor& tint, QSize size, qreal devicePixelRatio = 1.0);

// Whether the symbol's file exists and parses.
bool exists(const QString& name);

} // namespace CompareSymbol
