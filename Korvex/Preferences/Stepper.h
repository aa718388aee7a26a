#pragma once

#include <QWidget>

// A pair of small up and down arrows that step a number within a range, shown
// beside a label of its own (the number is not shown by the stepper). Clicking the
// upper half or pressing Up adds the increment, the lower half or Down subtracts
// it; the value stays within minimum ... maximum and does not wrap.
class Stepper : public QWidget {
    Q_OBJECT
public:
    explicit Stepper(QWidget* parent = nullptr);

    double minValue() const { return m_minimum; }
    double maxValue() const { return m_maximum; }
    double increment() const { return m_increment; }
    double value() const { return m_value; }
    int intValue() const { return int(m_value); }

    // Setting the range or the value keeps the value within the range; none of
    // these emits activated().
    void setRange(double minimum, double maximum);
    void setIncrement(double increment);
    void setValue(double value);

    // One step as a click would make it; emits activated() when the value changed.
    void stepBy(int steps);

    QSize sizeHint() const override;

Q_SIGNALS:
    // The user changed the value.
    void activated();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    double m_minimum = 0;
    double m_maximum = 100;
    double m_increment = 1;
    double m_value = 0;
};
