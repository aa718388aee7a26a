#pragma once

#include "SidebarContent.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QMenu;

struct SidebarColors {
    QColor background;
    QColor foreground;
    QColor secondary;
    QColor tertiary;   // dimmed files
    QColor link;
    QColor accent;
    QColor error;
    QColor warning;
    // The platform palette's colours.
    static SidebarColors system();
};

// The sidebar's one view: draws SidebarContent shifted up by `verticalOffset`,
// only the lines in sight (a tree of 100,000 rows scrolls as fast as one of
// ten), and reports clicked links, wheel movement and context-menu requests to
// its controller. Every row and control is a run of text with a link; there is
// no row widget.
class SidebarTextView : public QWidget {
    Q_OBJECT
public:
    static constexpr double insetWidth = 10;
    static constexpr double insetHeight = 8;

    explicit SidebarTextView(QWidget* parent = nullptr);

    // Builds the menu for a right click at a point of the view; null: no menu.
    // A click or right click on a picture older than the content (the rows
    // were rebuilt, or scrolled, before the view was drawn again) would land on
    // another row than the one the user saw under the pointer: it acts on none.
    std::function<QMenu*(QPoint)> contextMenuProvider;
    // The wheel's vertical movement in points, positive towards the top.
    std::function<void(double delta)> onScroll;
    std::function<void(const QString& link)> onLinkClicked;
    double verticalOffset = 0;

    using RowBlock = SidebarRowBlock;
    void setContent(SidebarContent content, SidebarRowBlock rows = SidebarRowBlock());
    qsizetype lineCount() const { return qsizetype(m_content.size()) + m_rows.count; }
    SidebarLine line(qsizetype index) const;
    // The whole text, each line followed by a line feed.
    QString text() const;
    void setColors(const SidebarColors& colors);
    const SidebarColors& colors() const { return m_colors; }

    // Lays the lines out for the view's width; the height of the laid-out text.
    double layoutContent();
    double contentHeight() const { return m_contentHeight; }
    // The link under a point of the view; empty when there is none.
    QString linkAt(QPointF point) const;
    // Where a line lies in view coordinates (offset applied).
    QRectF lineRect(qsizetype line) const;
    // The drawn rectangle of a button line, in view coordinates.
    QRectF buttonRect(qsizetype line) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QFont fontFor(SidebarStyle style) const;
    QColor colorFor(SidebarStyle style) const;
    double lineHeight(const SidebarLine& line, double width) const;
    double buttonWidth() const;
    // The line at content y (the last one above it past the end).
    qsizetype lineAt(double y) const;
    double lineTop(qsizetype line) const;
    double textEnd() const;
    void drawButton(QPainter& painter, const SidebarLine& line, const QRectF& rect) const;
    // Whether the picture on screen shows the content and offset as they are.
    bool isShownAsLaidOut() const;

    SidebarContent m_content;
    RowBlock m_rows;
    double m_rowHeight = 0;
    SidebarColors m_colors;
    std::vector<double> m_tops;  // content y of each line, plus the end
    double m_contentHeight = 0;
    double m_laidOutWidth = -1;
    quint64 m_contentGeneration = 0;
    std::optional<std::pair<quint64, double>> m_painted;  // generation and offset last drawn
};
