#include "Scroller.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Platform {

namespace {

// Steps of the underlying integer range; fine enough that a fraction read back
// from a position differs from the one set by far less than a pixel.
constexpr int resolution = 1'000'000;

} // namespace

Scroller::Scroller(QWidget* parent) : QScrollBar(Qt::Vertical, parent)
{
    setRange(0, resolution);
    setSingleStep(0);
    setFocusPolicy(Qt::NoFocus);
    setKnobProportion(1.0);
    connect(this, &QAbstractSlider::actionTriggered, this, &Scroller::userAction);
}

double Scroller::doubleValue() const
{
    return static_cast<double>(sliderPosition()) / resolution;
}

void Scroller::setDoubleValue(double value)
{
    const double clamped = std::clamp(std::isfinite(value) ? value : 0.0, 0.0, 1.0);
    setValue(static_cast<int>(std::lround(clamped * resolution)));
}

void Scroller::setKnobProportion(double proportion)
{
    m_knobProportion = std::clamp(std::isfinite(proportion) ? proportion : 1.0, 0.0, 1.0);
    // The platform scroll bar draws its knob as pageStep / (range + pageStep).
    constexpr double largest = std::numeric_limits<int>::max() / 2;
    const double step = m_knobProportion >= 1.0 ? largest
                                                : std::min(largest, m_knobProportion / (1.0 - m_knobProportion) * resolution);
    setPageStep(std::max(1, static_cast<int>(step)));
    update();
}

void Scroller::sendAction()
{
    m_hitPart = Part::knob;
    if (action)
        action();
    m_hitPart = Part::noPart;
}

void Scroller::userAction(int sliderAction)
{
    switch (sliderAction) {
    case SliderPageStepSub: m_hitPart = Part::decrementPage; break;
    case SliderPageStepAdd: m_hitPart = Part::incrementPage; break;
    case SliderSingleStepSub: m_hitPart = Part::decrementLine; break;
    case SliderSingleStepAdd: m_hitPart = Part::incrementLine; break;
    case SliderMove: m_hitPart = Part::knob; break;
    default: m_hitPart = Part::knobSlot; break;
    }
    // Page and line steps are the action's to take, in its own units: the
    // scroll bar stays where it was until the action sets it.
    if (m_hitPart != Part::knob && m_hitPart != Part::knobSlot)
        setSliderPosition(value());
    if (action)
        action();
    m_hitPart = Part::noPart;
}

} // namespace Platform
