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
    composeIfNeeded();
    return m_empty ? QString() : m_left + QLatin1Char('\t') + m_right;
}

qreal StatusBarTextView::tabStop() const
{
    composeIfNeeded();
    return m_tabStop;
}

void StatusBarTextView::setNeedsContent()
{
    m_stale = true;
    if (m_composePosted)
        return;
    m_composePosted = true;
    // A posted call of normal priority comes before the window's paint, which
    // Qt posts at low priority: the bar is filled once and painted with the rest.
    QMetaObject::invokeMethod(this, [this] {
        m_composePosted = false;
        composeIfNeeded();
    }, Qt::QueuedConnection);
}

void StatusBarTextView::composeIfNeeded() const
{
    if (!m_stale || !composer)
        return;
    m_stale = false;
    ++m_compositions;
    composer();
}

void StatusBarTextView::setContent(const QString& left, const QString& right, qreal tabStop)
{
    m_left = left;
    m_right = right;
    m_tabStop = tabStop;
    m_empty = false;
    showIfChanged();
}

void StatusBarTextView::clear()
{
    m_left.clear();
    m_right.clear();
    m_empty = true;
    showIfChanged();
}

void StatusBarTextView::showIfChanged()
{
    Shown now{m_left, m_right, m_tabStop, m_empty, backgroundColor, primaryColor, secondaryColor, textFont};
    if (now == m_shown)
        return;
    m_shown = std::move(now);
    // A bar it fills whole needs nothing of what lies below painted first.
    setAttribute(Qt::WA_OpaquePaintEvent, backgroundColor.alpha() == 255);
    update();
}

qreal StatusBarTextView::textAdvance(const QString& text) const
{
    if (!m_measured || m_measured->first != text || m_measured->second != textFont) {
        m_measured = std::pair{text, textFont};
        m_measuredAdvance = QFontMetricsF(textFont).horizontalAdvance(text);
    }
    return m_measuredAdvance;
}

void StatusBarTextView::paintEvent(QPaintEvent*)
{
    composeIfNeeded();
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
