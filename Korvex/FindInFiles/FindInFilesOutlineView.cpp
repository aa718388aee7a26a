#include "FindInFilesOutlineView.h"

#include "FindInFilesResultDelegate.h"

#include <Platform/UI/ListActivationKeys.h>

FindInFilesOutlineView::FindInFilesOutlineView(QWidget* parent)
    : QTreeView(parent)
{
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setAlternatingRowColors(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Double-click opens a match; on a file row it folds through the controller alone.
    setExpandsOnDoubleClick(false);
    setItemDelegate(new FindInFilesResultDelegate(this));
}

void FindInFilesOutlineView::keyPressEvent(QKeyEvent* event)
{
    if (!Platform::handleListActivationKey(event, onActivate, onEscape))
        QTreeView::keyPressEvent(event);
}
