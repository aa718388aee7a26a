#include "MinimapImageView.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

MinimapViewportIndicator::MinimapViewportIndicator(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void MinimapViewportIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(255, 255, 255, int(0.28 * 255)), 1));
    painter.setBrush(QColor(255, 255, 255, int(0.08 * 255)));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
}

MinimapImageView::MinimapImageView(QWidget* parent)
    : QWidget(parent), m_indicator(new MinimapViewportIndicator(this))
{
    setObjectName(QStringLiteral("MinimapImageView"));
}

void MinimapImageView::setImage(QImage image, std::optional<QUuid> document)
{
    m_image = std::move(image);
    m_imageDocument = m_image.isNull() ? std::nullopt : std::move(document);
    update();
}

void MinimapImageView::dropImageUnlessOf(const std::optional<QUuid>& document)
{
    if (!m_image.isNull() && m_imageDocument != document)
        setImage({});
}

void MinimapImageView::setBackgroundColor(const QColor& color)
{
    m_background = color;
    update();
}

void MinimapImageView::layoutIndicator()
{
    // In Qt's top-down coordinates: progress 0 puts the frame at the top, 1 at the bottom.
    const double H = height();
    const double frameHeight = std::max(H * viewportRatio, 18.0);
    const double top = (H - frameHeight) * viewportProgress;
    m_indicator->setGeometry(QRectF(2, top, std::max(width() - 4.0, 0.0), frameHeight).toRect());
}

double MinimapImageView::jumpRatio(double y, double height)
{
    return std::clamp(y / std::max(height, 1.0), 0.0, 1.0);
}

void MinimapImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_background.isValid())
        painter.fillRect(rect(), m_background);
    if (!m_image.isNull())
        painter.drawImage(rect(), m_image);
}

void MinimapImageView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (onJump)
        onJump(jumpRatio(event->position().y(), height()));
}

void MinimapImageView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutIndicator();
}
