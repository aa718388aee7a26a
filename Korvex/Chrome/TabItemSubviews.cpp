#include "TabItemSubviews.h"

#include <Korvex/Editor/SystemColors.h>

#include <QEvent>
#include <QPainter>

TabTitleLabel::TabTitleLabel(QWidget* parent)
    : QLabel(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TabTitleLabel::setFullText(const QString& text)
{
    m_fullText = text;
    refreshElision();
}

void TabTitleLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    refreshElision();
}

void TabTitleLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    // The selected tab's title is set in a heavier weight, which is wider.
    if (event->type() == QEvent::FontChange)
        refreshElision();
}

bool TabTitleLabel::isTruncated() const
{
    return fontMetrics().horizontalAdvance(m_fullText) > width();
}

void TabTitleLabel::refreshElision()
{
    setText(fontMetrics().elidedText(m_fullText, Qt::ElideMiddle, std::max(width(), 0)));
}

DirtyDotView::DirtyDotView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DirtyDotView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(SystemColors::orange());
    painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
