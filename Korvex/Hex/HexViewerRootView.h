#pragma once

#include <QWidget>

class HexView;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Platform {
class ElidingLabel;
class Scroller;
}

// The content of a hex viewer window: file name and size at the top with the
// go-to-offset field, the rows with their scroller, and a status line. Lays its
// children out by hand on every resize.
class HexViewerRootView : public QWidget {
    Q_OBJECT
public:
    explicit HexViewerRootView(QWidget* parent = nullptr);

    Platform::ElidingLabel* titleLabel;
    Platform::ElidingLabel* sizeLabel;
    QLineEdit* offsetField;
    QPushButton* goButton;
    HexView* hexView;
    Platform::Scroller* scroller;
    Platform::ElidingLabel* statusLabel;
    QLabel* hintLabel;
    QFrame* headerSeparator;
    QFrame* footerSeparator;

    void layoutSubviews();

protected:
    void resizeEvent(QResizeEvent* event) override;
};
