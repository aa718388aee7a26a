#pragma once

#include <QRectF>

namespace Platform {

// Frames stored in sessions use a bottom-left origin (y grows upwards, measured
// from the bottom of the screen's available area); Qt uses top-left. These two
// functions are the only place the conversion happens.
QRectF flippedRect(const QRectF& rect, double containerHeight);
inline QRectF toTopLeftOrigin(const QRectF& bottomLeftRect, double containerHeight)
{
    return flippedRect(bottomLeftRect, containerHeight);
}
inline QRectF toBottomLeftOrigin(const QRectF& topLeftRect, double containerHeight)
{
    return flippedRect(topLeftRect, containerHeight);
}

} // namespace Platform
