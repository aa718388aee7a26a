#pragma once

#include "CompareTheme.h"

#include <QStyledItemDelegate>

// Paints one row of the change list from the row's three texts (roles below):
// the badge ("#n  kind") on top, the line ranges beside it and the preview of
// the hunk's first line under them, cut at the end when it does not fit.
class CompareChangeCell final : public QStyledItemDelegate {
    Q_OBJECT

public:
    enum Role { BadgeRole = Qt::DisplayRole, RangesRole = Qt::UserRole + 1, PreviewRole };
    static constexpr int rowHeight = 46;

    explicit CompareChangeCell(QObject* parent = nullptr);

    // Colours are read when a row is painted.
    CompareTheme theme = CompareTheme::light();

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the three texts go in a row of `width`, for painting and tests.
    struct Layout {
        QRectF badge;
        QRectF ranges;
        QRectF preview;
    };
    static Layout layout(const QString& badge, const QString& ranges, qreal width);

    static QFont badgeFont();
    static QFont rangesFont();
    static QFont previewFont();
};
