#pragma once

#include <QColor>
#include <QPushButton>

// A button that shows a colour and lets the user pick another one in the colour
// dialog. colorChanged() is emitted for a colour the user picked, never for
// setColor().
class ColorWell : public QPushButton {
    Q_OBJECT
public:
    explicit ColorWell(QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    // Opens the colour dialog on the well's colour (the theme editor's way of
    // editing one key).
    void chooseColor();

Q_SIGNALS:
    void colorChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color = Qt::black;
};
