#include "DoubleSlider.h"

#include <algorithm>
#include <cmath>

DoubleSlider::DoubleSlider(QWidget* parent)
    : QSlider(Qt::Horizontal, parent)
{
    setSingleStep(scale);
    setPageStep(4 * scale);
}

void DoubleSlider::setDoubleRange(double minimum, double maximum)
{
    setRange(int(std::lround(minimum * scale)), int(std::lround(maximum * scale)));
}

void DoubleSlider::setDoubleValue(double value)
{
    // QSlider clamps to its range itself.
    const double scaled = std::clamp(value * scale, double(minimum()), double(maximum()));
    setValue(int(std::lround(scaled)));
}
