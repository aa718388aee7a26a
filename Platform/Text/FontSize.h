#pragma once

#include <QFont>

namespace Platform {

// Font sizes as this program counts them: a point is one device-independent
// pixel, for fonts as for geometry, so an N-point font is N pixels high
// (typographic points would make it a third larger on a 96 dpi screen).
// Whole sizes become pixel sizes; fractional ones a point size scaled by 72/96.
void setFontSize(QFont& font, qreal points);
QFont fontWithSize(QFont font, qreal points);

} // namespace Platform
