/*
 * Lays out equally wide tab views in a row and scrolls them sideways. The geometry rests on the
 * item width and the offset: item i starts at i times the width minus the offset. A change to the
 * items, their width or the view's size clamps the offset, places the items and then reveals the
 * selected one, while a wheel step only moves the offset. Presses, drops and width changes go out
 * through optional callbacks.
 */
#include "NonFocusingCollectionView.h"

#include "TabCollectionViewItem.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QWheelEvent>

#include <cmath>

NonFocusingCollectionView::NonFocusingCollectionView(QWidget* parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAcceptDrops(true);
}

void NonFocusingCollectionView::reloadData(const QList<TabItem>& items)
{
    for (const QPointer<TabCollectionViewItem>& view : std::as_const(m_items)) {
        if (view) {
            view->hide();
            // Deferred deletion keeps a view alive until control is back in the event loop, which
            // matters when its own onPressed leads to this reload.
            view->deleteLater();
        }
    }
    m_items.clear();
    for (qsizetype i = 0; i < items.size(); ++i) {
        auto* view = new TabCollectionViewItem(this);
        view->tabDelegate = itemDelegate;
        view->onPressed = [this, view] {
            // The position is looked up at press time; a view that has left the row gives -1 and
            // is ignored.
            const qsizetype index = m_items.indexOf(view);
            if (index >= 0 && onItemPressed)
                onItemPressed(index);
        };
        view->setSelected(m_selectedIndex == i);
        view->configure(items[i]);
        m_items.append(view);
    }
    // Must follow the rebuilding of the list, since maxOffset() depends on the item count.
    m_offset = std::clamp(m_offset, 0.0, maxOffset());
    placeItems();
    revealSelected();
    for (const QPointer<TabCollectionViewItem>& view : std::as_const(m_items))
        view->show();
}

void NonFocusingCollectionView::setItemWidth(double width)
{
    m_itemWidth = width;
    m_offset = std::clamp(m_offset, 0.0, maxOffset());
    placeItems();
    revealSelected();
}

void NonFocusingCollectionView::setSelectedIndex(std::optional<qsizetype> index)
{
    m_selectedIndex = index;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items[i])
            m_items[i]->setSelected(index == i);
    }
    revealSelected();
}

void NonFocusingCollectionView::configureItem(qsizetype index, const TabItem& item)
{
    // itemView() gives null for a tab scrolled out of sight, so the second branch configures such
    // a tab directly.
    if (TabCollectionViewItem* view = itemView(index))
        view->configure(item);
    else if (index >= 0 && index < m_items.size() && m_items[index])
        m_items[index]->configure(item);
}

void NonFocusingCollectionView::scrollToItem(qsizetype index)
{
    if (index < 0 || index >= m_items.size())
        return;
    // With items 168 wide in a view 400 wide at offset 0, item 2 spans 336 to 504 and overruns the
    // right edge, so the offset becomes 104.
    const double left = index * m_itemWidth;
    const double right = left + m_itemWidth;
    if (left < m_offset)
        setScrollOffset(left);
    else if (right > m_offset + width())
        setScrollOffset(right - width());
}

void NonFocusingCollectionView::revealSelected()
{
    if (m_selectedIndex && width() > 0)
        scrollToItem(*m_selectedIndex);
}

void NonFocusingCollectionView::setScrollOffset(double offset)
{
    offset = std::clamp(offset, 0.0, maxOffset());
    if (offset == m_offset)
        return;
    m_offset = offset;
    placeItems();
}

TabCollectionViewItem* NonFocusingCollectionView::itemView(qsizetype index) const
{
    if (index < 0 || index >= m_items.size() || !m_items[index])
        return nullptr;
    const double left = index * m_itemWidth - m_offset;
    if (left + m_itemWidth <= 0 || left >= width())
        return nullptr;
    return m_items[index];
}

qsizetype NonFocusingCollectionView::insertionIndexAt(double x) const
{
    if (m_itemWidth <= 0)
        return m_items.size();
    // Adding half a width puts the switch at the middle of a tab: at width 168 and offset 0, x =
    // 83 gives 0 and x = 84 gives 1.
    const auto index = qsizetype(std::floor((x + m_offset + m_itemWidth / 2) / m_itemWidth));
    return std::clamp<qsizetype>(index, 0, m_items.size());
}

double NonFocusingCollectionView::maxOffset() const
{
    return std::max(0.0, m_items.size() * m_itemWidth - width());
}

void NonFocusingCollectionView::placeItems()
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (!m_items[i])
            continue;
        // Rounding both edges and taking the difference leaves no gap or overlap at fractional
        // widths: at 100.5, the first two items span 0 to 101 and 101 to 201.
        const int left = int(std::lround(i * m_itemWidth - m_offset));
        const int right = int(std::lround((i + 1) * m_itemWidth - m_offset));
        m_items[i]->setGeometry(left, 0, right - left, height());
    }
    update();
}

void NonFocusingCollectionView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_offset = std::clamp(m_offset, 0.0, maxOffset());
    placeItems();
    revealSelected();
    if (std::abs(event->size().width() - event->oldSize().width()) > 0.01 && onSizeChange)
        onSizeChange();
}

void NonFocusingCollectionView::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    const int step = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
    if (step == 0 || maxOffset() <= 0) {
        // An ignored wheel event goes on to the parent widget.
        event->ignore();
        return;
    }
    // One wheel notch of 120 moves the row by half a tab, 84 pixels at width 168; a positive step
    // goes toward the start.
    setScrollOffset(m_offset - step / 120.0 * m_itemWidth / 2);
    event->accept();
}

void NonFocusingCollectionView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void NonFocusingCollectionView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void NonFocusingCollectionView::dropEvent(QDropEvent* event)
{
    const bool taken = event->mimeData()->hasText() && onDrop
        && onDrop(event->mimeData()->text(), insertionIndexAt(event->position().x()));
    if (!taken) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
}
