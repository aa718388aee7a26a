/*
 * Paints a result row in two passes: the style draws the item without its text, then paint() lays
 * the model's text over it as two runs with their own fonts and colours. The split point, the row
 * kind and the match range come from the model's roles. Positions there count from the start of
 * the whole row text, so paint() shifts the match range before drawRun() turns it into pixels.
 */
#include "FindInFilesResultDelegate.h"

#include "FindInFilesResultsModel.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <QTextLayout>

namespace {

QFont fixedFont(int pixels)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixels);
    return font;
}

QFont systemFont(int pixels, bool bold)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// One run laid out on a single line at `x`; answers its width.
qreal drawRun(QPainter* painter, const QString& text, const QFont& font, const QColor& colour, qreal x,
              const QRectF& area, std::optional<std::pair<qsizetype, qsizetype>> marked = std::nullopt)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Only one line is created, so its width must exceed that of the text; a narrower one would
    // wrap and lose the rest.
    line.setLineWidth(1e6);
    layout.endLayout();
    const qreal y = area.top() + (area.height() - line.height()) / 2;
    if (marked) {
        QColor yellow(0xFF, 0xCC, 0x00);
        yellow.setAlphaF(0.35f);
        // Text positions become pixel offsets through the layout itself, so the mark fits the real
        // glyph widths. A range of (4, 3) is filled from cursor position 4 to 7, before the text
        // is drawn over it.
        const qreal x1 = line.cursorToX(int(marked->first));
        const qreal x2 = line.cursorToX(int(marked->first + marked->second));
        painter->fillRect(QRectF(x + x1, y, x2 - x1, line.height()), yellow);
    }
    painter->setPen(colour);
    line.draw(painter, QPointF(x, y));
    // The natural width, not the huge line width, tells the caller where the next run starts.
    return line.naturalTextWidth();
}

} // namespace

void FindInFilesResultDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    const QString text = plain.text;
    // With the text cleared, the style still draws the background and selection but does not draw
    // the text a second time.
    plain.text.clear();
    const QWidget* widget = plain.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, widget);

    // A missing role reads as 0, which puts the whole text in the second run; clamping keeps both
    // halves inside the text.
    const int split = std::clamp(index.data(FindInFilesResultsModel::firstRunLengthRole).toInt(), 0, int(text.size()));
    const bool isGroup = index.data(FindInFilesResultsModel::isGroupRole).toBool();
    const bool selected = option.state & QStyle::State_Selected;
    const QColor label = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    const QColor secondary = selected ? label : option.palette.color(QPalette::PlaceholderText);
    const QRectF area = QRectF(option.rect).adjusted(4, 1, -4, -1);

    painter->save();
    painter->setClipRect(area);
    qreal x = area.left();
    if (isGroup) {
        x += drawRun(painter, text.left(split), systemFont(11, true), label, x, area);
        drawRun(painter, text.mid(split), systemFont(10, false), secondary, x, area);
    } else {
        x += drawRun(painter, text.left(split), systemFont(10, false), secondary, x, area);
        std::optional<std::pair<qsizetype, qsizetype>> marked;
        if (const QVariant range = index.data(FindInFilesResultsModel::highlightRole); range.isValid()) {
            const QPoint point = range.toPoint();
            // For "12:5   foo bar" the first run is 7 long and "bar" is reported at 11, so it
            // starts at 4 within the second run.
            marked = std::pair<qsizetype, qsizetype>(point.x() - split, point.y());
        }
        drawRun(painter, text.mid(split), fixedFont(11), label, x, area, marked);
    }
    painter->restore();
}

QSize FindInFilesResultDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(20);
    return size;
}
