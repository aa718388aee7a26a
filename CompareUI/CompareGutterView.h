#pragma once

#include "CompareTheme.h"

#include <CompareCore/DiffResult.h>

#include <QRectF>
#include <QWidget>

#include <optional>
#include <vector>

class CompareGutterViewDelegate;

// The narrow column between the two compare panes. For each hunk it draws a
// band level with the hunk's rows and two copy arrows (into the right file and
// into the left file), follows the panes' vertical scrolling, highlights the
// hunk and arrow under the pointer and marks the current hunk. Clicks go to the
// delegate; everything shown comes from the fields its owner sets.
//
// Row r begins at y = r·rowHeight + topInset − scrollOffset. The arrows are
// derived from diff, rowHeight, scrollOffset and the width and rebuilt when any
// of them changes; their outline colours are fixed at that moment, so a theme
// or current-hunk change reaches the outlines at the next rebuild.
class CompareGutterView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int gutterWidth = 64;
    static constexpr qreal arrowSide = 22;

    struct Arrow {
        QRectF rect;
        qsizetype hunkIndex = 0;
        DiffSide destination = DiffSide::right;
        QColor color;
        // The hunk has no lines on the source side: copying deletes lines.
        bool destructive = false;
    };
    struct HoveredArrow {
        qsizetype hunk = 0;
        DiffSide destination = DiffSide::right;
        friend bool operator==(const HoveredArrow&, const HoveredArrow&) = default;
    };

    explicit CompareGutterView(QWidget* parent = nullptr);

    CompareGutterViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(CompareGutterViewDelegate* delegate) { m_delegate = delegate; }

    const CompareTheme& theme() const { return m_theme; }
    void setTheme(const CompareTheme& theme);
    const DiffResult& diff() const { return m_diff; }
    void setDiff(DiffResult diff);
    std::optional<qsizetype> currentHunk() const { return m_currentHunk; }
    void setCurrentHunk(std::optional<qsizetype> hunk);
    qreal rowHeight() const { return m_rowHeight; }
    void setRowHeight(qreal height);
    qreal topInset() const { return m_topInset; }
    void setTopInset(qreal inset) { m_topInset = inset; }
    qreal scrollOffset() const { return m_scrollOffset; }
    void setScrollOffset(qreal offset);

    void rebuildButtons();

    // The band of `hunk`: full width inside the edge lines, level with its rows.
    QRectF bandRect(const DiffHunk& hunk) const;
    // The outline colour of a hunk's band and arrows: accent when current, else
    // its kind's strong colour darkened (light) or lightened (dark).
    QColor borderColor(const DiffHunk& hunk, bool current) const;

    // Draws the part inside `dirty`.
    void draw(QPainter& painter, const QRectF& dirty) const;

    const std::vector<Arrow>& arrowsForTesting() const { return m_arrows; }
    std::vector<DiffSide> arrowDirectionsForTesting() const;
    void updateHoverForTesting(QPointF point) { updateHover(point); }
    std::optional<DiffSide> hoveredArrowForTesting() const;
    std::optional<qsizetype> hoveredHunkForTesting() const { return m_hoveredHunk; }
    std::optional<QRectF> arrowRectForTesting(qsizetype hunk, DiffSide destination) const;
    int repaintRequestsForTesting() const { return m_repaintRequests; }

    QSize sizeHint() const override { return QSize(gutterWidth, 100); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void updateHover(QPointF point);
    void redraw();
    const Arrow* arrowAt(QPointF point) const;
    std::optional<qsizetype> hunkAt(qreal y) const;
    void drawArrow(QPainter& painter, const Arrow& arrow) const;

    CompareGutterViewDelegate* m_delegate = nullptr;
    CompareTheme m_theme = CompareTheme::light();
    DiffResult m_diff;
    std::optional<qsizetype> m_currentHunk;
    qreal m_rowHeight = 20;
    qreal m_topInset = 6;
    qreal m_scrollOffset = 0;
    std::vector<Arrow> m_arrows;
    std::optional<qsizetype> m_hoveredHunk;
    std::optional<HoveredArrow> m_hoveredArrow;
    int m_repaintRequests = 0;
};
