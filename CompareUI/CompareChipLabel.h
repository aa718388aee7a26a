#pragma once

#include <QColor>
#include <QLabel>

// A one-line label on a rounded, outlined fill: the toolbar's ignore chip.
class CompareChipLabel final : public QLabel {
    Q_OBJECT

public:
    explicit CompareChipLabel(QWidget* parent = nullptr);

    void setColors(const QColor& fill, const QColor& border);
    const QColor& fill() const { return m_fill; }
    const QColor& border() const { return m_border; }

    static constexpr qreal cornerRadius = 9;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    QColor m_border;
};
