#pragma once

#include "CompareTheme.h"

#include <QWidget>

// The cell over the centre gutter that closes the row of pane headers: the
// gutter's background with separator lines along its bottom, left and right
// edges.
class CompareGutterHeaderView final : public QWidget {
    Q_OBJECT

public:
    explicit CompareGutterHeaderView(QWidget* parent = nullptr);

    const CompareTheme& theme() const { return m_theme; }
    // Only redraws: nothing else depends on the theme.
    void setTheme(const CompareTheme& theme);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CompareTheme m_theme = CompareTheme::light();
};
