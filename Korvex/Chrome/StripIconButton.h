#pragma once

#include <QAbstractButton>
#include <QColor>

// A borderless image-only button of the window chrome that never takes the
// keyboard focus; its icon is drawn in `tint` (the label colour when unset).
class StripIconButton : public QAbstractButton {
    Q_OBJECT
public:
    StripIconButton(const QString& iconName, int side, int iconSize, QWidget* parent = nullptr);

    void setIconName(const QString& iconName);
    QString iconName() const { return m_iconName; }
    void setTint(const QColor& tint);
    QColor tint() const { return m_tint; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_iconName;
    int m_side;
    int m_iconSize;
    QColor m_tint;
};
