#pragma once

#include "CompareTheme.h"

#include <CompareCore/Ranges.h>

#include <QColor>
#include <QWidget>

#include <optional>
#include <vector>

// The column left of a compare pane: per display row the 1-based source line
// number (none on filler rows) on the row's line-number background, a bar along
// each hunk on the column's outer edge, and a separator at its right edge. It
// only draws what the pane gives it; the pane sets the fields and repaints it.
// Display row i sits at y = topInset + rowHeight·i − scrollOffset, as in the
// code view beside it.
class CompareLineNumberView final : public QWidget {
    Q_OBJECT

public:
    struct HunkBar {
        IndexRange rows;
        QColor color;
        bool current = false;

        friend bool operator==(const HunkBar&, const HunkBar&) = default;
    };

    static constexpr int columnWidth = 46;

    explicit CompareLineNumberView(QWidget* parent = nullptr);

    // One entry per display row; none draws no number.
    std::vector<std::optional<qsizetype>> numbers;
    // One entry per display row; an invalid colour leaves the column's own
    // background. A shorter list leaves the later rows unfilled.
    std::vector<QColor> backgrounds;
    std::vector<HunkBar> hunkBars;
    bool barAtLeft = true;
    CompareTheme theme = CompareTheme::light();
    qreal rowHeight = 20;
    qreal scrollOffset = 0;
    qreal topInset = 6;

    // Draws the part of the column inside `dirty` (widget coordinates).
    void draw(QPainter& painter, const QRectF& dirty) const;

    QSize sizeHint() const override { return QSize(columnWidth, 100); }

protected:
    void paintEvent(QPaintEvent* event) override;
};
