/*
 * Sizes a font in place or as a copy: 13 becomes 13 pixels, 13.5 becomes 10.125 points,
 * nonpositive sizes change nothing.
 */
#include "FontSize.h"

#include <cmath>

namespace Platform {

void setFontSize(QFont& font, qreal points)
{
    if (points <= 0)
        return;
    if (std::floor(points) == points)
        font.setPixelSize(int(points));
    else
        font.setPointSizeF(points * 72.0 / 96.0);
}

QFont fontWithSize(QFont font, qreal points)
{
    setFontSize(font, points);
    return font;
}

} // namespace Platform
