#pragma once

#include "ChromeTabItemView.h"
#include "StripIconButton.h"
#include "TabItem.h"
#include "TabItemSubviews.h"

#include <QPoint>
#include <QPointer>

#include <functional>
#include <optional>

class TabCollectionViewItemDelegate;

// One tab of the strip: pin (or document) icon, title, dirty dot and close
// button over the tab drawing. Narrower than 96 points it is compact and shows
// only its icon, centred. Pressing it selects it; dragging it carries the tab's
// id as text, for the strip to reorder on the drop.
class TabCollectionViewItem : public ChromeTabItemView {
    Q_OBJECT
public:
    static constexpr double compactWidth = 96;
    // The tab width that shows `title` whole, in the selected tab's heavier font.
    static double wholeTitleWidth(const QString& title);

    explicit TabCollectionViewItem(QWidget* parent = nullptr);

    TabCollectionViewItemDelegate* tabDelegate = nullptr;
    // Runs when the tab is pressed (not on its buttons).
    std::function<void()> onPressed;

    const std::optional<TabItem>& representedObject() const { return m_item; }
    void configure(const TabItem& item);
    void setSelected(bool selected);
    std::optional<bool> isCompact() const { return m_isCompact; }

    TabTitleLabel* titleLabel() const { return m_titleLabel; }
    StripIconButton* pinButton() const { return m_pinButton; }
    StripIconButton* closeButton() const { return m_closeButton; }
    DirtyDotView* dirtyIndicator() const { return m_dirtyIndicator; }

    // The text that carries a dragged tab: its id in the standard string form.
    static QString dragText(const QUuid& id);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void layoutSubviews();
    void updateCompactAppearance();
    void updateSelectionAppearance();
    void updateToolTip();
    void pinTapped();
    void closeTapped();

    QPointer<TabTitleLabel> m_titleLabel;
    QPointer<StripIconButton> m_pinButton;
    QPointer<StripIconButton> m_closeButton;
    QPointer<DirtyDotView> m_dirtyIndicator;
    std::optional<TabItem> m_item;
    std::optional<bool> m_isCompact;
    std::optional<QPoint> m_pressPosition;
};
