#pragma once

#include <QWidget>

#include <functional>
#include <optional>

// The thin handle over the sidebar's right edge: a left-right resize cursor, a
// one-point separator, a tinted band while hovered, and each horizontal step of
// a drag reported as a difference in points (positive to the right).
class SidebarResizeHandle : public QWidget {
    Q_OBJECT
public:
    explicit SidebarResizeHandle(QWidget* parent = nullptr);

    std::function<void(double delta)> onDrag;
    bool isHovering = false;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<double> m_lastX;
};
