#include "EditorScroller.h"

#include <algorithm>
#include <cmath>

namespace {
// Steps of the underlying bar: enough that a pixel of knob travel is never lost.
constexpr int barSteps = 100000;
}

EditorScroller::EditorScroller(QWidget* parent, Qt::Orientation orientation)
    : QScrollBar(orientation, parent)
{
    setFocusPolicy(Qt::NoFocus);
    applyToBar();
    connect(this, &QScrollBar::valueChanged, this, [this](int value) {
        if (m_applying)
            return;
        const int range = maximum();
        m_value = range > 0 ? double(value) / range : 0;
        sendAction();
    });
}

void EditorScroller::setKnobProportion(double proportion)
{
    m_knobProportion = std::clamp(proportion, 0.0, 1.0);
    applyToBar();
}

void EditorScroller::setDoubleValue(double value)
{
    m_value = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0;
    applyToBar();
}

void EditorScroller::sendAction()
{
    if (action)
        action(this);
}

void EditorScroller::applyToBar()
{
    m_applying = true;
    // The knob's length is pageStep / (range + pageStep).
    const int page = std::max(1, int(std::lround(m_knobProportion * barSteps)));
    const int range = std::max(0, barSteps - page);
    setPageStep(page);
    setSingleStep(std::max(1, page / 20));
    setRange(0, range);
    setValue(int(std::lround(m_value * range)));
    m_applying = false;
}
