#pragma once

#include <QSlider>

// A horizontal slider over a range of real numbers (in hundredths), so that a value
// between two whole numbers can be set and read back.
class DoubleSlider : public QSlider {
    Q_OBJECT
public:
    explicit DoubleSlider(QWidget* parent = nullptr);

    void setDoubleRange(double minimum, double maximum);
    double minDoubleValue() const { return minimum() / double(scale); }
    double maxDoubleValue() const { return maximum() / double(scale); }
    // Kept within the range.
    double doubleValue() const { return value() / double(scale); }
    void setDoubleValue(double value);

private:
    static constexpr int scale = 100;
};
