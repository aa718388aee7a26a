#pragma once

#include <QImage>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>

// The frame over the minimap that marks the part of the document the editor
// shows. It never takes the mouse: clicks reach the minimap under it.
class MinimapViewportIndicator : public QWidget {
    Q_OBJECT
public:
    explicit MinimapViewportIndicator(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The minimap column: the rendered picture scaled to the view in both axes,
// the viewport indicator over it, and a click that asks to scroll there.
class MinimapImageView : public QWidget {
    Q_OBJECT
public:
    explicit MinimapImageView(QWidget* parent);

    // Run on a press with the ratio 0 (top: the document's start) ... 1 (bottom: its end).
    std::function<void(double ratio)> onJump;
    MinimapViewportIndicator* viewportIndicator() const { return m_indicator; }
    double viewportProgress = 0;  // 0 ... 1
    double viewportRatio = 1;     // 0.02 ... 1

    // The picture and the document (tab) it shows, so that a picture of another
    // document never stays on screen while the new one is drawn.
    void setImage(QImage image, std::optional<QUuid> document = std::nullopt);
    const QImage& image() const { return m_image; }
    const std::optional<QUuid>& imageDocument() const { return m_imageDocument; }
    // Drops the picture when it shows another document than `document`.
    void dropImageUnlessOf(const std::optional<QUuid>& document);
    void setBackgroundColor(const QColor& color);
    // Places the indicator from viewportProgress and viewportRatio.
    void layoutIndicator();
    // The ratio a press at `y` (from the top, Qt coordinates) gives.
    static double jumpRatio(double y, double height);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage m_image;
    std::optional<QUuid> m_imageDocument;
    QColor m_background;
    MinimapViewportIndicator* m_indicator;
};
