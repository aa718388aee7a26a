#pragma once

#include "CompareSymbolButton.h"

// The icon button of the compare toolbar and the pane headers: a symbol button
// that lays a rounded highlight under its symbol while the pointer is over it
// and it is enabled. Whoever themes the button sets the highlight's colour.
class CompareChromeButton final : public CompareSymbolButton {
    Q_OBJECT

public:
    explicit CompareChromeButton(const QString& symbol = {}, QWidget* parent = nullptr);

    const QColor& hoverBackground() const { return m_hoverBackground; }
    void setHoverBackground(const QColor& color);
    bool isHovering() const { return m_hovering; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_hoverBackground;
    bool m_hovering = false;
};
