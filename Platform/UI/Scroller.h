#pragma once

#include <QScrollBar>

#include <functional>

namespace Platform {

// A vertical scroller that does not scroll anything by itself: it shows a
// position as a fraction (0 … 1) and a knob whose length is a proportion of the
// track, and reports which part the user hit to its action, which does the
// scrolling and then sets the position back. Used by views that keep their own
// scroll offset.
class Scroller : public QScrollBar {
    Q_OBJECT
public:
    enum class Part { noPart, decrementPage, knob, incrementPage, decrementLine, incrementLine, knobSlot };

    explicit Scroller(QWidget* parent = nullptr);

    // The position as a fraction of the track, 0 at the top and 1 at the bottom.
    // While the knob is dragged this is where the knob is.
    double doubleValue() const;
    void setDoubleValue(double value);

    // The knob's length as a proportion of the track, 0 … 1.
    double knobProportion() const { return m_knobProportion; }
    void setKnobProportion(double proportion);

    // The part hit by the user gesture that is running the action.
    Part hitPart() const { return m_hitPart; }

    // Runs when the user moves the scroller (the target's action).
    std::function<void()> action;
    // Runs the action as if the knob had been moved to the current position.
    void sendAction();

private:
    void userAction(int sliderAction);

    double m_knobProportion = 1.0;
    Part m_hitPart = Part::noPart;
};

} // namespace Platform
