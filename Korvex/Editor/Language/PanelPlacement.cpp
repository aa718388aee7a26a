#include "PanelPlacement.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace PanelPlacement {

namespace {

QFont fixedFont(qreal pixelSize)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setWeight(QFont::Normal);
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setPointSizeF(pixelSize * 72.0 / 96.0);
    return font;
}

// Below the anchor `gap` points down, or 4 points above it when that leaves the
// area; kept 8 points inside the area on every side (the top edge first), so a
// caret near the top of a low window, or scrolled out of view, never puts the
// panel off the screen.
QRectF belowOrAbove(const QRectF& anchor, const QRectF& available, QSizeF size, qreal gap)
{
    qreal x = anchor.left();
    qreal y = anchor.bottom() + gap;
    if (available.isValid()) {
        if (y + size.height() > available.bottom() - 8)
            y = anchor.top() - 4 - size.height();
        x = std::max(x, available.left() + 8);
        x = std::min(x, available.right() - size.width() - 8);
        y = std::min(y, available.bottom() - size.height() - 8);
        y = std::max(y, available.top() + 8);
    }
    return {x, y, size.width(), size.height()};
}

} // namespace

QRectF listFrame(const QRectF& anchor, const QRectF& available, QSizeF size)
{
    return belowOrAbove(anchor, available, size, 0);
}

QRectF hoverFrame(const QRectF& anchor, const QRectF& available, qreal height)
{
    constexpr qreal width = 480;
    qreal x = anchor.right() + 6;
    qreal y = anchor.top();
    if (available.isValid()) {
        if (x + width > available.right() - 8)
            x = anchor.left() - width - 6;
        x = std::max(x, available.left() + 8);
        y = std::min(y, available.bottom() - 8 - height);
        y = std::max(y, available.top() + 8);
    }
    return {x, y, width, height};
}

QRectF completionFrame(const QRectF& anchor, const QRectF& available, QSizeF size)
{
    return belowOrAbove(anchor, available, size, 4);
}

qreal hoverHeight(const QString& text)
{
    const QFontMetricsF metrics(fixedFont(11.5));
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, 440, 600), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    return std::clamp<qreal>(bounds.height() + 40, 70, 300);
}

QString hoverDisplayText(const QString& text)
{
    QString shown = text;
    shown.remove(QStringLiteral("```swift"));
    shown.remove(QStringLiteral("```"));
    return shown.trimmed();
}

qreal completionWidth(const QStringList& rowTexts)
{
    const QFontMetricsF metrics(fixedFont(12));
    qreal widest = 0;
    for (const QString& row : rowTexts)
        widest = std::max(widest, metrics.horizontalAdvance(row));
    return std::clamp<qreal>(widest + 40, 260, 560);
}

qreal completionHeight(qsizetype count)
{
    return std::clamp<qreal>(22.0 * qreal(count) + 12, 60, 320);
}

QRectF toScreen(const QWidget* view, const QRectF& rect)
{
    if (!view)
        return rect;
    const QPoint topLeft = view->mapToGlobal(rect.topLeft().toPoint());
    return {QPointF(topLeft), rect.size()};
}

QRectF availableArea(const QWidget* view, const QRectF& screenRect)
{
    QScreen* screen = QGuiApplication::screenAt(screenRect.center().toPoint());
    if (!screen && view)
        screen = view->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? QRectF(screen->availableGeometry()) : QRectF();
}

} // namespace PanelPlacement
