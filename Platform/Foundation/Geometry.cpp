#include "Geometry.h"

namespace Platform {

// Mirrors the rectangle inside a container of the given height; applying it
// twice gives the rectangle back, so it converts both ways.
QRectF flippedRect(const QRectF& rect, double containerHeight)
{
    return QRectF(rect.x(), containerHeight - rect.y() - rect.height(), rect.width(), rect.height());
}

} // namespace Platform
