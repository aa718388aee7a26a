#pragma once

#include <QWidget>

#include <functional>

// The divider between the two columns of a split editor: a left-right resize
// cursor over it, and each drag reports its horizontal movement in points.
class SplitDividerView : public QWidget {
    Q_OBJECT
public:
    explicit SplitDividerView(QWidget* parent);

    std::function<void(double delta)> onDrag;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    double m_lastX = 0;
};
