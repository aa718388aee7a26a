#include "FindInFilesOutlineView.h"

#include "FindInFilesResultDelegate.h"

#include <QHeaderView>
#include <QKeyEvent>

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
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (onActivate)
            onActivate();
        event->accept();
        return;
    case Qt::Key_Escape:
        if (onEscape)
            onEscape();
        event->accept();
        return;
    default:
        QTreeView::keyPressEvent(event);
    }
}
