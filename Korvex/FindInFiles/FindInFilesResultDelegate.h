#pragma once

#include <QStyledItemDelegate>

// Draws a row of the find-in-files results in its two runs: a file row's path in
// bold and its count in small secondary digits; a match row's "line:col" in small
// secondary digits and the line's text in the fixed font with the match on a
// yellow background. Rows are 20 pixels high.
class FindInFilesResultDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
