/*
 * Draws a change-list row by hand in two steps: layout() turns the badge text, the range text and
 * the row width into three rectangles relative to the row's corner, and paint() moves them to the
 * row's place and draws into them. Both take their fonts from the same static functions, so
 * measured and drawn widths agree. The row height is fixed and does not follow the fonts.
 */
#include "CompareChangeCell.h"

#include "CompareChromeFont.h"

#include <QFontMetricsF>
#include <QPainter>

CompareChangeCell::CompareChangeCell(QObject* parent) : QStyledItemDelegate(parent) {}

QFont CompareChangeCell::badgeFont()
{
    return compareSystemFont(10.5, QFont::DemiBold);
}

QFont CompareChangeCell::rangesFont()
{
    return compareSystemFont(9.5, QFont::Normal);
}

QFont CompareChangeCell::previewFont()
{
    return compareFixedFont(10, QFont::Normal);
}

CompareChangeCell::Layout CompareChangeCell::layout(const QString& badge, const QString& ranges, qreal width)
{
    const QFontMetricsF badgeMetrics(badgeFont());
    const QFontMetricsF rangesMetrics(rangesFont());
    const QFontMetricsF previewMetrics(previewFont());
    Layout result;
    result.badge = QRectF(10, 6, badgeMetrics.horizontalAdvance(badge), badgeMetrics.height());
    // The ranges start 6 after the badge and stop 8 before the right edge. With width 200 and a
    // badge 60 wide they start at 76 and get at most 116, so a text of 150 is held to 116 and
    // elided in paint().
    const qreal rangesLeft = result.badge.right() + 6;
    const qreal rangesWidth = std::clamp(rangesMetrics.horizontalAdvance(ranges), 0.0, width - 8 - rangesLeft);
    result.ranges = QRectF(rangesLeft, result.badge.center().y() - rangesMetrics.height() / 2,
                           std::max(0.0, rangesWidth), rangesMetrics.height());
    result.preview = QRectF(10, result.badge.bottom() + 3, std::max(0.0, width - 8 - 10), previewMetrics.height());
    return result;
}

void CompareChangeCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, theme.selectionBackground);
    const QString badge = index.data(BadgeRole).toString();
    const QString ranges = index.data(RangesRole).toString();
    const QString preview = index.data(PreviewRole).toString();
    const Layout parts = layout(badge, ranges, option.rect.width());
    const QPointF origin = option.rect.topLeft();

    painter->setFont(badgeFont());
    painter->setPen(theme.textPrimary);
    painter->drawText(parts.badge.translated(origin), Qt::AlignLeft | Qt::AlignVCenter, badge);

    painter->setFont(rangesFont());
    painter->setPen(theme.textSecondary);
    // The ranges rectangle is exactly as wide as a text that fits, so half a unit of slack keeps
    // rounding from eliding it.
    const QString shownRanges =
        QFontMetricsF(rangesFont()).elidedText(ranges, Qt::ElideRight, parts.ranges.width() + 0.5);
    painter->drawText(parts.ranges.translated(origin), Qt::AlignLeft | Qt::AlignVCenter, shownRanges);

    painter->setFont(previewFont());
    const QString shownPreview =
        QFontMetricsF(previewFont()).elidedText(preview, Qt::ElideRight, parts.preview.width());
    painter->drawText(parts.preview.translated(origin), Qt::AlignLeft | Qt::AlignVCenter, shownPreview);
    painter->restore();
}

QSize CompareChangeCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(option.rect.width(), rowHeight);
}
