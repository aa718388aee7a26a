#pragma once

#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

// The thin line along the strip's bottom edge, interrupted under the selected
// tab so that its pill merges into the editor below. Takes no clicks.
class TabStripLineView : public QWidget {
    Q_OBJECT
public:
    explicit TabStripLineView(QWidget* parent = nullptr);

    // The gap under the selected tab in this view's coordinates; none draws the whole line.
    std::function<std::optional<QRectF>()> activeTabFrame;

    // The filled parts of a line `width` wide with that gap.
    static QList<QRectF> segments(double width, double height, const std::optional<QRectF>& gap);

protected:
    void paintEvent(QPaintEvent* event) override;
};
