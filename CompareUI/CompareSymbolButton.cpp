/*
 * Paints a symbol, centred, from a pixmap kept between repaints. The setters store the new value
 * and ask for a repaint; paintSymbol() then builds a key from what the pixmap depends on and
 * fetches a new one when the key differs.
 */
#include "CompareSymbolButton.h"

#include "CompareSymbol.h"

#include <QPainter>

namespace {

constexpr int symbolSide = 16;

} // namespace

CompareSymbolButton::CompareSymbolButton(const QString& symbol, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
}

void CompareSymbolButton::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    update();
}

bool CompareSymbolButton::hasImage() const
{
    return !m_symbol.isEmpty() && CompareSymbol::exists(m_symbol);
}

void CompareSymbolButton::setTint(const QColor& tint)
{
    m_tint = tint;
    update();
}

void CompareSymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintSymbol(painter);
}

void CompareSymbolButton::paintSymbol(QPainter& painter)
{
    if (m_symbol.isEmpty())
        return;
    // Leaves one pixel free at each edge: a 24 × 22 button gives 16, a 12 × 22 one gives 10.
    const int side = std::min({symbolSide, width() - 2, height() - 2});
    if (side <= 0)
        return;
    const QString key = QStringLiteral("%1 %2 %3 %4")
                            .arg(m_symbol, m_tint.name(QColor::HexArgb))
                            .arg(side)
                            .arg(devicePixelRatioF());
    // A null pixmap is kept under its key too, so a missing symbol is not rendered again at each
    // repaint.
    if (key != m_imageKey) {
        m_image = CompareSymbol::pixmap(m_symbol, m_tint, QSize(side, side), devicePixelRatioF());
        m_imageKey = key;
    }
    if (m_image.isNull())
        return;
    painter.save();
    // The button's state changes just the opacity here, so it is not part of the key.
    painter.setOpacity(!isEnabled() ? 0.35 : isDown() ? 0.6 : 1.0);
    painter.drawPixmap(QPointF((width() - side) / 2.0, (height() - side) / 2.0), m_image);
    painter.restore();
}
