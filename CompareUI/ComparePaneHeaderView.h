#pragma once

#include "CompareTheme.h"

#include <QWidget>

#include <functional>

class CompareChromeButton;
class QAbstractButton;
class QLabel;
namespace Platform {
class ElidingLabel;
}

// The 30-pixel bar over one compare pane: document symbol, file name, path,
// an orange dot while the file has unsaved changes, and the file-menu and
// reload buttons. It shows what its owner gives to update() and hands the two
// clicks back through onMenu and onReload.
//
// Space goes to the name first: the path is shortened in the middle as soon as
// the row is short, the name (also in the middle) only once the path has no
// room left. The dot sits right after the path.
class ComparePaneHeaderView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int barHeight = 30;
    // Not themed: the colour of unsaved changes is the same everywhere.
    static QColor modifiedColor() { return QColor(0xff, 0x95, 0x00); }

    explicit ComparePaneHeaderView(QWidget* parent = nullptr);

    const CompareTheme& theme() const { return m_theme; }
    void setTheme(const CompareTheme& theme);
    void applyTheme();

    // Receives the menu button, to open a menu under it.
    std::function<void(QAbstractButton*)> onMenu;
    std::function<void()> onReload;

    // Shows the name and the path, the dot exactly when `modified`, enables
    // reloading exactly when there is a path (a file not yet saved has none)
    // and the menu always. `readOnly` is taken but not shown.
    void update(const QString& name, const QString& path, bool modified, bool readOnly);
    using QWidget::update;

    const Platform::ElidingLabel* nameLabel() const { return m_nameLabel; }
    const Platform::ElidingLabel* pathLabel() const { return m_pathLabel; }
    const QWidget* modifiedDot() const { return m_modifiedDot; }
    CompareChromeButton* menuButton() const { return m_menuButton; }
    CompareChromeButton* reloadButton() const { return m_reloadButton; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutContents();

    CompareTheme m_theme = CompareTheme::light();
    QLabel* m_iconView = nullptr;
    Platform::ElidingLabel* m_nameLabel = nullptr;
    Platform::ElidingLabel* m_pathLabel = nullptr;
    QWidget* m_modifiedDot = nullptr;
    CompareChromeButton* m_menuButton = nullptr;
    CompareChromeButton* m_reloadButton = nullptr;
};
