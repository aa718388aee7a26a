/*
 * Edits the list of tabs and reports each edit through one callback. Methods check their indexes
 * first and call changed() last, so a listener sees the finished list.
 */
#include "TabCollectionViewDataSource.h"

void TabCollectionViewDataSource::addItem(const TabItem& item)
{
    items.append(item);
    changed();
}

void TabCollectionViewDataSource::removeItem(qsizetype index)
{
    if (index < 0 || index >= items.size())
        return;
    items.removeAt(index);
    changed();
}

void TabCollectionViewDataSource::updateItem(qsizetype index, const TabItem& item)
{
    if (index < 0 || index >= items.size())
        return;
    items[index] = item;
    changed();
}

void TabCollectionViewDataSource::moveItem(qsizetype from, qsizetype to)
{
    const qsizetype count = items.size();
    if (from < 0 || from >= count || to < 0 || to > count || from == to)
        return;
    TabItem item = items.takeAt(from);
    // Taking the item out shifts later positions down by one. In A, B, C, moving 0 to 2 leaves B,
    // C, and inserting at 1 gives B, A, C.
    if (from < to)
        --to;
    items.insert(std::min(to, items.size()), std::move(item));
    changed();
}

qsizetype TabCollectionViewDataSource::indexOf(const QUuid& id) const
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i].id == id)
            return i;
    }
    return -1;
}

void TabCollectionViewDataSource::changed()
{
    if (onChange)
        onChange();
}
