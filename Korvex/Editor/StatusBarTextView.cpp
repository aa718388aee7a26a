#include "StatusBarTextView.h"

#include <QFontDatabase>
#include <QPainter>

StatusBarTextView::StatusBarTextView(QWidget* parent)
    : QWidget(parent)
    , backgroundColor(palette().color(QPalette::Window))
    , primaryColor(palette().color(QPalette::WindowText))
    , secondaryColor(palette().color(QPalette::PlaceholderText))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    textFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // 10.5 points; a point is a device-independent pixel.
    textFont.setPointSizeF(10.5 * 72.0 / 96.0);
}

QString StatusBarTextView::string() const
{
    return m_empty ? QString() : m_left + QLatin1Char('\t') + m_right;
}

void StatusBarTextView::setContent(const QString& left, const QString& right, qreal tabStop)
{
    m_left = left;
    m_right = right;
    m_tabStop = tabStop;
    m_empty = false;
    update();
}

void StatusBarTextView::clear()
{
    m_left.clear();
    m_right.clear();
    m_empty = true;
    update();
}

void StatusBarTextView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), backgroundColor);
    if (m_empty)
        return;
    painter.setFont(textFont);
    const QFontMetricsF metrics(textFont);
    const qreal baseline = verticalInset + metrics.ascent() + std::max<qreal>(0, (height() - 2 * verticalInset - metrics.height()) / 2);
    painter.setPen(primaryColor);
    painter.drawText(QPointF(horizontalInset, baseline), m_left);
    // The right text starts at the tab stop, or after the left text when that is longer.
    const qreal leftEnd = horizontalInset + metrics.horizontalAdvance(m_left);
    const qreal rightStart = std::max(horizontalInset + m_tabStop, leftEnd + metrics.horizontalAdvance(QLatin1Char(' ')));
    painter.setPen(secondaryColor);
    painter.drawText(QPointF(rightStart, baseline), m_right);
}
