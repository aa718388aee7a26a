#pragma once

#include <QRectF>
#include <QWidget>

// A window's content view whose children are placed by fixed frames measured from
// its bottom-left corner (y grows upwards), the way the preferences and theme
// editor windows are drawn up. Each child keeps its distance to the bottom edge
// when the view is resized.
class FramedContentView : public QWidget {
    Q_OBJECT
public:
    explicit FramedContentView(QWidget* parent = nullptr);

    // Makes `child` a child of this view (when it is not yet) at `bottomLeftFrame`.
    void place(QWidget* child, const QRectF& bottomLeftFrame);
    // The frame `child` was placed at, in bottom-left coordinates; empty for a
    // widget never placed here.
    QRectF frameOf(const QWidget* child) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyFrame(QWidget* child, const QRectF& bottomLeftFrame) const;
};
