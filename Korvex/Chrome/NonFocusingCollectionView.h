#pragma once

#include "TabItem.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class TabCollectionViewItem;
class TabCollectionViewItemDelegate;

// The row of tab views. All tabs have one width; a row longer than the view
// scrolls sideways (wheel, and to bring the selected tab into view) so that no
// tab is out of reach. The selected tab is kept whole in view whenever the row
// changes (reloaded, selected, resized, tabs widened or narrowed); only the
// wheel scrolls it away. Accepts dropped text as a move and reports the
// insertion position under the pointer. Never takes the keyboard focus.
class NonFocusingCollectionView : public QWidget {
    Q_OBJECT
public:
    explicit NonFocusingCollectionView(QWidget* parent = nullptr);

    TabCollectionViewItemDelegate* itemDelegate = nullptr;
    // The width changed by more than 0.01.
    std::function<void()> onSizeChange;
    std::function<void(qsizetype index)> onItemPressed;
    // Text dropped at an insertion position (0 to the count); true when taken.
    std::function<bool(const QString& text, qsizetype insertionIndex)> onDrop;

    void reloadData(const QList<TabItem>& items);
    qsizetype itemCount() const { return m_items.size(); }
    void setItemWidth(double width);
    double itemWidth() const { return m_itemWidth; }
    void setSelectedIndex(std::optional<qsizetype> index);
    std::optional<qsizetype> selectedIndex() const { return m_selectedIndex; }
    void configureItem(qsizetype index, const TabItem& item);
    // Scrolls as little as needed to show the item whole.
    void scrollToItem(qsizetype index);
    double scrollOffset() const { return m_offset; }
    void setScrollOffset(double offset);
    // The view of the item, when it lies at least partly in the visible area.
    TabCollectionViewItem* itemView(qsizetype index) const;
    // The insertion position for a drop at x (view coordinates).
    qsizetype insertionIndexAt(double x) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void placeItems();
    double maxOffset() const;
    // Scrolls the selected item whole into view, once the view has a width.
    void revealSelected();

    QList<QPointer<TabCollectionViewItem>> m_items;
    double m_itemWidth = 168;
    double m_offset = 0;
    std::optional<qsizetype> m_selectedIndex;
};
