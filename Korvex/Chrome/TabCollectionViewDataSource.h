#pragma once

#include "TabItem.h"

#include <QList>

#include <functional>

// The tabs of one strip, in strip order. Every change that changes something
// runs onChange afterwards (the controller then re-measures and redraws);
// indexes outside the list change nothing and report nothing. Plain model: no
// widgets.
class TabCollectionViewDataSource {
public:
    std::function<void()> onChange;
    QList<TabItem> items;

    void addItem(const TabItem& item);
    void removeItem(qsizetype index);
    void updateItem(qsizetype index, const TabItem& item);
    // Moves the item at `from` to the insertion position `to`, counted among the
    // positions before the move (0 to count): a move to `from` or `from + 1`
    // changes nothing, and moving one place right needs `from + 2`.
    void moveItem(qsizetype from, qsizetype to);
    // The index of the tab with that id; -1 when none has it.
    qsizetype indexOf(const QUuid& id) const;

private:
    void changed();
};
