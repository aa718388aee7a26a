#pragma once

#include <QScrollBar>

#include <functional>

// The editor's own scrollers, vertical and (for unwrapped lines) horizontal.
// The text never scrolls inside a scroll area: the controller keeps the offset
// and sets the knob from it; moving the knob reports the new position through
// the action. Positions are fractions of the scroll range, 0 ... 1.
class EditorScroller : public QScrollBar {
    Q_OBJECT
public:
    explicit EditorScroller(QWidget* parent = nullptr, Qt::Orientation orientation = Qt::Vertical);

    // The knob's share of the track, 0 ... 1.
    double knobProportion() const { return m_knobProportion; }
    void setKnobProportion(double proportion);
    double doubleValue() const { return m_value; }
    void setDoubleValue(double value);

    // Runs after the user moved the knob (not after the setters above).
    std::function<void(EditorScroller*)> action;
    // Runs the action as a move by the user would; the built-in runners' drag.
    void sendAction();

private:
    void applyToBar();

    double m_knobProportion = 1;
    double m_value = 0;
    bool m_applying = false;
};
