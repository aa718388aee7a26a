#pragma once

#include <QColor>
#include <QWidget>

// The plain filled background of window chrome (the tab strip draws on it).
// Opaque. Setting the colour does not redraw by itself; the owner asks for it.
class ChromeBackgroundView : public QWidget {
    Q_OBJECT
public:
    explicit ChromeBackgroundView(QWidget* parent = nullptr);

    QColor fillColor;

protected:
    void paintEvent(QPaintEvent* event) override;
};
