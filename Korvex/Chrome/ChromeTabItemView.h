#pragma once

#include <QPainterPath>
#include <QWidget>

// The drawing of one tab: an unselected tab is a thin separator at its left
// edge on the strip's background; the selected tab is a pill with rounded top
// corners whose bottom corners flare out onto the strip line, reaching down to
// the strip's bottom edge.
class ChromeTabItemView : public QWidget {
    Q_OBJECT
public:
    explicit ChromeTabItemView(QWidget* parent = nullptr);

    bool isSelected() const { return m_isSelected; }
    void setSelected(bool selected);

    // The open outline of the pill for a view of that size standing on a strip
    // line `lineHeight` high (top-left origin), and its closed fill shape.
    static QPainterPath pillOutline(const QSizeF& size, double lineHeight);
    static QPainterPath pillFill(const QSizeF& size, double lineHeight);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_isSelected = false;
};
