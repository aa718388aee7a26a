/*
 * Draws a file's bytes as rows and turns keys, wheel and mouse into scrolling and byte selection.
 * Painting and hit testing both derive rows from scrollY and columns from metrics, so a change to
 * the layout must reach both. Input scrolls through scrollBy or reveal, which clamp the offset
 * before setScrollOffset stores it, and selects through select, which repaints and notifies. The
 * anchor is updated before select is called, so a listener sees anchor and selection in step.
 * Bytes are fetched from m_source for each paint and copy, not kept here.
 */
#include "HexView.h"

#include <Korvex/Appearance/Localization.h>
#include <Platform/UI/Alert.h>

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace {

QString paddedHex(quint64 value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

int hexDigits(quint64 value)
{
    // Zero still counts as one digit; 0x1F shifts to 1 and then to 0, giving two.
    int digits = 1;
    while (value >>= 4)
        ++digits;
    return digits;
}

QFont monospacedFont(int pixelSize, QFont::Weight weight)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

QColor secondaryLabelColor(const QPalette& palette)
{
    return palette.color(QPalette::PlaceholderText);
}

} // namespace

HexView::HexView(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Qt does not erase the background of an opaque widget, so paintEvent has to fill the whole
    // area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

const std::array<QString, 256>& HexView::hexTable()
{
    // Built once on first use, so painting and dumping look up a finished string per byte instead
    // of formatting it.
    static const std::array<QString, 256> table = [] {
        std::array<QString, 256> t;
        for (int b = 0; b < 256; ++b)
            t[b] = paddedHex(static_cast<quint64>(b), 2);
        return t;
    }();
    return table;
}

const std::array<QString, 256>& HexView::asciiTable()
{
    static const std::array<QString, 256> table = [] {
        std::array<QString, 256> t;
        // Bytes outside printable ASCII become a dot, so each byte takes exactly one column.
        for (int b = 0; b < 256; ++b)
            t[b] = b >= 32 && b <= 126 ? QString(QLatin1Char(static_cast<char>(b))) : QStringLiteral(".");
        return t;
    }();
    return table;
}

QFont HexView::contentFont()
{
    return monospacedFont(12, QFont::Normal);
}

HexView::Metrics HexView::metrics(const HexFileSource* source, const QFont& font)
{
    Metrics m;
    m.charWidth = QFontMetricsF(font).horizontalAdvance(QLatin1Char('0'));
    // The last offset decides the digits, not the size: a file of exactly 4 GiB still fits in 8,
    // one byte more needs 9.
    const quint64 lastOffset = source && source->fileSize() > 0 ? source->fileSize() - 1 : 0;
    m.offsetDigits = std::max(8, hexDigits(lastOffset));
    m.hexCellWidth = 3 * m.charWidth;
    // The 10 matches the default offsetX. With characters 7 pixels wide and 8 digits, hexX is 56 +
    // 10 + 14 = 80, a cell is 21, and asciiX is 80 + 336 + 14 = 430.
    m.hexX = m.offsetDigits * m.charWidth + 10 + 2 * m.charWidth;
    m.asciiX = m.hexX + bytesPerRow * m.hexCellWidth + 2 * m.charWidth;
    return m;
}

QString HexView::hexDump(quint64 offset, const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    const auto& hex = hexTable();
    const auto& ascii = asciiTable();
    // Measured from the offset just past the bytes, which is larger than any printed one, so one
    // width serves all lines.
    const int width = std::max(8, hexDigits(offset + static_cast<quint64>(bytes.size())));
    QString text;
    text.reserve((bytes.size() / bytesPerRow + 1) * (width + 70));
    for (qsizetype start = 0; start < bytes.size(); start += bytesPerRow) {
        if (start > 0)
            text += QLatin1Char('\n');
        const qsizetype n = std::min<qsizetype>(bytesPerRow, bytes.size() - start);
        text += paddedHex(offset + static_cast<quint64>(start), width);
        text += QLatin1String("  ");
        for (qsizetype i = 0; i < n; ++i) {
            // char may be signed; without the cast, bytes from 0x80 up would give a negative
            // index.
            text += hex[static_cast<uchar>(bytes[start + i])];
            if (i + 1 < n || n < bytesPerRow)
                text += QLatin1Char(' ');
        }
        text += QString(3 * (bytesPerRow - n), QLatin1Char(' '));
        text += QLatin1String("  ");
        for (qsizetype i = 0; i < n; ++i)
            text += ascii[static_cast<uchar>(bytes[start + i])];
        text += QString(bytesPerRow - n, QLatin1Char(' '));
    }
    return text;
}

void HexView::setSource(std::shared_ptr<HexFileSource> source)
{
    m_source = std::move(source);
    selection.reset();
    selectionAnchor.reset();
    // Assigned directly because setScrollOffset stays silent when the value is unchanged, while a
    // new source can change the content height even if the view was already at the top.
    scrollY = 0;
    update();
    if (onScrollChanged)
        onScrollChanged();
    if (onSelectionChanged)
        onSelectionChanged();
}

quint64 HexView::rowCount() const
{
    if (!m_source)
        return 0;
    const quint64 size = m_source->fileSize();
    // Rounds up without adding to the size first, which could overflow: 33 bytes give 2 + 1 = 3
    // rows.
    return size / bytesPerRow + (size % bytesPerRow ? 1 : 0);
}

quint64 HexView::topByteOffset() const
{
    if (!hasBytes())
        return 0;
    // A partly hidden row still counts as the top one: scrollY 45 gives row 2, so offset 32. The
    // minimum below keeps the result inside the file.
    const auto row = static_cast<quint64>(std::floor(std::max(0.0, scrollY) / rowHeight));
    return std::min(m_source->fileSize() - 1, row * bytesPerRow);
}

double HexView::maximumScrollOffset() const
{
    const double visible = height() - headerHeight;
    // A view shorter than its header shows no rows, and the limit is then the whole content
    // height. Otherwise 100 rows are 1800 pixels, a view 382 high shows 360 of them, and the limit
    // is 1440.
    return visible < 0 ? contentHeight() : std::max(0.0, contentHeight() - visible);
}

double HexView::clampScrollOffset(double y) const
{
    return std::min(maximumScrollOffset(), std::max(0.0, y));
}

// Stores y as given, so callers clamp first. An unchanged offset neither repaints nor notifies,
// which also ends the round when a listener sets the same value again.
void HexView::setScrollOffset(double y)
{
    if (y == scrollY)
        return;
    scrollY = y;
    update();
    if (onScrollChanged)
        onScrollChanged();
}

void HexView::scrollBy(double points)
{
    setScrollOffset(clampScrollOffset(scrollY + points));
}

void HexView::reveal(quint64 byte)
{
    if (!hasBytes())
        return;
    const quint64 target = std::min(byte, m_source->fileSize() - 1);
    const double rowTop = rowHeight * static_cast<double>(target / bytesPerRow);
    const double visible = height() - headerHeight;
    const double visibleBottom = scrollY + std::max(0.0, visible);
    // A row above the top is aligned with the top, one below the bottom with the bottom, and a
    // fully visible row does not move. With 360 visible pixels and scrollY 0, byte 800 is in row
    // 50 at 900, so the offset becomes 900 - 360 + 18 = 558.
    if (scrollY > rowTop)
        setScrollOffset(clampScrollOffset(rowTop));
    else if (rowTop + rowHeight > visibleBottom)
        setScrollOffset(clampScrollOffset(std::max(0.0, rowTop - std::max(0.0, visible) + rowHeight)));
    selectionAnchor = target;
    select({target, target + 1});
}

// Notifies even when the range equals the current one, so listeners must put up with repeats
// during a drag.
void HexView::select(ByteRange range)
{
    selection = range;
    update();
    if (onSelectionChanged)
        onSelectionChanged();
}

void HexView::selectAll()
{
    if (!hasBytes())
        return;
    selectionAnchor = 0;
    select({0, m_source->fileSize()});
}

// Steps from the anchor rather than from the far end of the selection, so an arrow key after a
// drag continues from where the drag began and leaves one byte selected. Without an anchor it
// counts from the topmost visible row.
void HexView::moveSelection(qint64 step)
{
    if (!hasBytes())
        return;
    const quint64 last = m_source->fileSize() - 1;
    const quint64 base = selectionAnchor.value_or(topByteOffset());
    quint64 target = 0;
    if (step < 0) {
        // Adding one before negating avoids overflow for the smallest qint64, whose magnitude has
        // no signed counterpart. A step of -16 gives 15 + 1 = 16.
        const auto back = static_cast<quint64>(-(step + 1)) + 1;
        target = base >= back ? base - back : 0;
    } else if (__builtin_add_overflow(base, static_cast<quint64>(step), &target) || target > last) {
        // Covers both a sum that wrapped and one past the end, so moving down from the last row
        // lands on the last byte.
        target = last;
    }
    reveal(target);
}

void HexView::copy()
{
    if (!m_source || !selection || selection->isEmpty()) {
        QApplication::beep();
        return;
    }
    // Cannot wrap, because isEmpty has ruled out an upper bound at or below the lower one.
    const quint64 count = selection->upperBound - selection->lowerBound;
    if (count > static_cast<quint64>(copyLimit)) {
        Platform::Alert alert;
        alert.messageText = Localization::string(QStringLiteral("選取範圍超過 1 MB，僅複製前 1 MB。"));
        alert.addButton(Localization::string(QStringLiteral("好")));
        alert.runModal();
    }
    const QByteArray bytes =
        m_source->data(selection->lowerBound, static_cast<qint64>(std::min<quint64>(count, copyLimit)));
    // A short read is still copied as far as it got; only an empty result counts as failure.
    if (bytes.isEmpty()) {
        QApplication::beep();
        return;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(hexDump(selection->lowerBound, bytes));
}

std::optional<quint64> HexView::byteIndex(QPointF point) const
{
    if (!hasBytes() || point.y() < headerHeight)
        return std::nullopt;
    // The header is taken off and the scroll added back before dividing: y 60 with scrollY 30
    // gives 68 / 18, so row 3.
    const auto row = static_cast<quint64>(std::floor(std::max(0.0, (point.y() - headerHeight + scrollY) / rowHeight)));
    if (row >= rowCount())
        return std::nullopt;
    const Metrics m = metrics(m_source.get(), contentFont());
    double column = 0;
    if (point.x() >= m.asciiX)
        column = std::floor((point.x() - m.asciiX) / m.charWidth);
    else if (point.x() >= m.hexX)
        column = std::floor((point.x() - m.hexX) / m.hexCellWidth);
    // Left of the hex column the result stays 0; the gap before the ASCII column and the space to
    // its right would give 16 or more and become 15. With hexX 80 and cells of 21, x 130 gives
    // column 2.
    const auto clampedColumn = static_cast<quint64>(std::clamp(column, 0.0, 15.0));
    // Places after the end of a short last row count as the file's last byte.
    return std::min(row * bytesPerRow + clampedColumn, m_source->fileSize() - 1);
}

void HexView::drawHeader(QPainter& painter, const QColor& textColor) const
{
    painter.fillRect(QRectF(0, 0, width(), headerHeight), palette().color(QPalette::Window));
    if (!m_source)
        return;
    const Metrics m = metrics(m_source.get(), contentFont());
    const QFont font = monospacedFont(10, QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(textColor);
    const double baseline = 5 + QFontMetricsF(font).ascent();
    painter.drawText(QPointF(m.offsetX, baseline), QStringLiteral("OFFSET"));
    painter.drawText(QPointF(m.hexX, baseline), QStringLiteral("00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F"));
    painter.drawText(QPointF(m.asciiX, baseline), QStringLiteral("ASCII"));
    // Lies on the last pixel row of the 22-pixel header, directly above the content.
    painter.fillRect(QRectF(0, 21, width(), 1), palette().color(QPalette::Mid));
}

void HexView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& colors = palette();
    painter.fillRect(rect(), colors.color(QPalette::Base));
    // Drawn before the early returns, so the header band appears without a source, for an empty
    // file and after a failed read.
    drawHeader(painter, secondaryLabelColor(colors));
    if (!m_source)
        return;
    const QRectF content(0, headerHeight, width(), std::max(0.0, height() - headerHeight));
    if (content.height() <= 0)
        return;

    const QFont font = contentFont();
    const QFontMetricsF fontMetrics(font);
    painter.setFont(font);
    // An empty file has to leave here, because rowCount() - 1 further down would wrap around.
    if (m_source->fileSize() == 0) {
        const QString message = Localization::string(QStringLiteral("這個檔案是空的。"));
        const double x = std::max(10.0, (width() - fontMetrics.horizontalAdvance(message)) / 2);
        const double y = content.center().y() - fontMetrics.height() / 2;
        painter.setPen(secondaryLabelColor(colors));
        painter.drawText(QPointF(x, y + fontMetrics.ascent()), message);
        return;
    }

    // Rounding down at both ends includes partly visible rows: scrollY 45 with 360 visible pixels
    // gives rows 2 to 22.
    const auto first = static_cast<quint64>(std::max(0.0, std::floor(scrollY / rowHeight)));
    const auto lastVisible =
        static_cast<quint64>(std::floor((scrollY + std::max(0.0, height() - headerHeight)) / rowHeight));
    const quint64 last = std::min(rowCount() - 1, lastVisible);
    // With an offset beyond the content there is nothing to draw, and the unsigned last - first
    // would wrap.
    if (last < first)
        return;
    const QByteArray bytes = m_source->data(first * bytesPerRow, static_cast<qint64>((last - first) * bytesPerRow + bytesPerRow));
    if (bytes.isEmpty())
        return;

    painter.save();
    // When scrollY is not a multiple of the row height, the first row starts above the content
    // area; the clip keeps it off the header.
    painter.setClipRect(content);
    const Metrics m = metrics(m_source.get(), font);
    const auto& hex = hexTable();
    const auto& ascii = asciiTable();
    const QColor textColor = colors.color(QPalette::Text);
    const QColor selectedBackground = colors.color(QPalette::Highlight);
    const QColor selectedText = colors.color(QPalette::HighlightedText);
    const double ascent = fontMetrics.ascent();
    const double lineHeight = fontMetrics.height();

    // Draws the whole text plainly, then paints the columns from `from` up to `to` again in the
    // selection colours. Positions are column times charWidth, so this relies on a fixed-width
    // font.
    const auto drawRun = [&](double x, double y, const QString& text, qsizetype from, qsizetype to) {
        painter.setPen(textColor);
        painter.drawText(QPointF(x, y + ascent), text);
        if (from >= to)
            return;
        const double left = x + static_cast<double>(from) * m.charWidth;
        const double runWidth = static_cast<double>(to - from) * m.charWidth;
        painter.fillRect(QRectF(left, y, runWidth, lineHeight), selectedBackground);
        painter.setPen(selectedText);
        painter.drawText(QPointF(left, y + ascent), text.mid(from, to - from));
    };

    for (quint64 r = first; r <= last; ++r) {
        const auto rowStart = static_cast<qsizetype>((r - first) * bytesPerRow);
        // A short read leaves the rows it did not reach undrawn.
        if (rowStart >= bytes.size())
            break;
        const qsizetype n = std::min<qsizetype>(bytesPerRow, bytes.size() - rowStart);
        const double textY = headerHeight + rowHeight * static_cast<double>(r) - scrollY + 2;
        painter.setPen(textColor);
        painter.drawText(QPointF(m.offsetX, textY + ascent), paddedHex(r * bytesPerRow, m.offsetDigits));

        QString hexText;
        QString asciiText;
        hexText.reserve(3 * n);
        asciiText.reserve(n);
        for (qsizetype i = 0; i < n; ++i) {
            const auto b = static_cast<uchar>(bytes[rowStart + i]);
            if (i > 0)
                hexText += QLatin1Char(' ');
            hexText += hex[b];
            asciiText += ascii[b];
        }

        qsizetype s = 0;
        qsizetype e = 0;
        const quint64 rowFirstByte = r * bytesPerRow;
        // Cuts the selection to this row as half-open columns. A selection of 20 to 40 gives 4 to
        // 16 in the row starting at 16, and 0 to 8 in the row starting at 32.
        if (selection && !selection->isEmpty() && selection->lowerBound < rowFirstByte + static_cast<quint64>(n)
            && selection->upperBound > rowFirstByte) {
            s = static_cast<qsizetype>(std::max(selection->lowerBound, rowFirstByte) - rowFirstByte);
            e = static_cast<qsizetype>(std::min(selection->upperBound, rowFirstByte + static_cast<quint64>(n)) - rowFirstByte);
        }
        // Each byte takes three characters including the space after it, except the last, which
        // has none. Bytes 14 to 16 would cover characters 42 to 48, and the minimum cuts that to
        // the text's 47.
        drawRun(m.hexX, textY, hexText, 3 * s, std::min(3 * e, hexText.size()));
        drawRun(m.asciiX, textY, asciiText, s, std::min(e, asciiText.size()));
    }
    painter.restore();
}

void HexView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A taller view lowers the maximum offset, so the old one may no longer be valid. Listeners
    // are told below even when it is unchanged, because the visible share of the content may
    // differ.
    const double clamped = clampScrollOffset(scrollY);
    if (clamped != scrollY)
        scrollY = clamped;
    if (onScrollChanged)
        onScrollChanged();
    update();
}

void HexView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    // Copy and select all are consumed above even without bytes; other keys go to the base class,
    // so a parent can handle them.
    if (!hasBytes()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // One row less than what is visible, so a row carries over between pages: 360 visible pixels
    // move by 342.
    const double page = std::max(0.0, height() - headerHeight) - rowHeight;
    switch (event->key()) {
    case Qt::Key_Home: reveal(0); break;
    case Qt::Key_End: reveal(m_source->fileSize() - 1); break;
    case Qt::Key_PageUp: scrollBy(-page); break;
    case Qt::Key_PageDown: scrollBy(page); break;
    case Qt::Key_Left: moveSelection(-1); break;
    case Qt::Key_Right: moveSelection(1); break;
    case Qt::Key_Down: moveSelection(bytesPerRow); break;
    case Qt::Key_Up: moveSelection(-bytesPerRow); break;
    default: QWidget::keyPressEvent(event); break;
    }
}

void HexView::wheelEvent(QWheelEvent* event)
{
    if (!m_source) {
        QWidget::wheelEvent(event);
        return;
    }
    // A trackpad reports pixels; a wheel notch (120 units) scrolls three rows.
    const double delta = !event->pixelDelta().isNull() ? event->pixelDelta().y()
                                                        : event->angleDelta().y() / 120.0 * 3 * rowHeight;
    // Qt reports a positive delta for scrolling up, while scrollY grows downwards, hence the sign.
    // One notch up moves 54 pixels towards the top.
    scrollBy(-delta);
    // Accepted even when already at the top or bottom, so the wheel does not go on to scroll a
    // parent.
    event->accept();
}

void HexView::clickAt(QPointF point, bool extend, int clickCount)
{
    if (!hasBytes())
        return;
    // Focus is taken before the hit test, so a click on the header also makes the keys work here.
    setFocus(Qt::MouseFocusReason);
    const std::optional<quint64> index = byteIndex(point);
    if (!index)
        return;
    const quint64 i = *index;
    // Extending leaves the anchor alone, so further Shift-clicks pivot on the same byte. The + 1
    // includes the higher byte: anchor 10 and a click on 5 select 5 to 11.
    if (extend && selectionAnchor) {
        select({std::min(*selectionAnchor, i), std::max(*selectionAnchor, i) + 1});
    } else if (clickCount == 2) {
        // A double click takes the whole row, cut at the end of the file: byte 37 selects 32 to
        // 48.
        const quint64 start = i - i % bytesPerRow;
        selectionAnchor = start;
        select({start, std::min(m_source->fileSize(), start + bytesPerRow)});
    } else {
        selectionAnchor = i;
        select({i, i + 1});
    }
}

void HexView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    clickAt(event->position(), event->modifiers() & Qt::ShiftModifier, 1);
}

void HexView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    clickAt(event->position(), event->modifiers() & Qt::ShiftModifier, 2);
}

void HexView::mouseMoveEvent(QMouseEvent* event)
{
    // Without an anchor a drag has no fixed end to select from.
    if (!(event->buttons() & Qt::LeftButton) || !selectionAnchor)
        return;
    const QPointF point = event->position();
    // One row per drag event near an edge; there is no timer.
    if (point.y() > height() - rowHeight)
        scrollBy(rowHeight);
    else if (point.y() < 40)
        scrollBy(-rowHeight);
    // Looked up after scrolling, so the selection reaches the byte now under the pointer.
    const std::optional<quint64> index = byteIndex(point);
    if (!index)
        return;
    select({std::min(*selectionAnchor, *index), std::max(*selectionAnchor, *index) + 1});
}

void HexView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    update();
}

void HexView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void HexView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Colours are read from the palette at each paint, so a repaint is enough to adopt new ones.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        update();
}
