#include "FlatToolbarButton.h"

#include "ToolbarCommandHost.h"

#include <Korvex/Chrome/TablerIcon.h>
#include <Korvex/Editor/EditorViewController.h>
#include <Korvex/Editor/SystemColors.h>

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>

FlatToolbarButton::FlatToolbarButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_target && m_host && !m_action.isEmpty())
            m_host->send(m_action, this, *m_target);
    });
}

void FlatToolbarButton::setAction(const QString& selector, EditorViewController* target, ToolbarCommandHost* host)
{
    m_action = selector;
    m_target = target;
    m_host = host;
}

EditorViewController* FlatToolbarButton::target() const
{
    return m_target;
}

void FlatToolbarButton::setImage(const QString& iconName, int pointSize)
{
    if (iconName == m_imageName && pointSize == m_imageSize)
        return;
    m_imageName = iconName;
    m_imageSize = pointSize;
    m_cacheKey.clear();
    update();
}

bool FlatToolbarButton::hasImage() const
{
    return !m_imageName.isEmpty() && m_imageSize > 0 && TablerIcon::exists(m_imageName);
}

QPixmap FlatToolbarButton::tintedImage(const QColor& tint)
{
    const qreal ratio = devicePixelRatioF();
    const QString key = QStringLiteral("%1/%2/%3/%4").arg(m_imageName).arg(m_imageSize).arg(tint.rgba()).arg(ratio);
    if (key != m_cacheKey) {
        m_cache = TablerIcon::image(m_imageName, m_imageSize, tint, ratio);
        m_cacheKey = key;
    }
    return m_cache;
}

void FlatToolbarButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor label = palette().color(QPalette::WindowText);
    if (m_hovering && isEnabled()) {
        QColor hover = label;
        hover.setAlphaF(0.08);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        painter.fillPath(path, hover);
    }
    if (!hasImage())
        return;
    const QPixmap image = tintedImage(isEnabled() ? label : SystemColors::tertiaryLabel());
    const QSizeF size = QSizeF(image.size()) / image.devicePixelRatio();
    const QPointF origin((width() - size.width()) / 2, (height() - size.height()) / 2);
    painter.drawPixmap(origin, image);
}

void FlatToolbarButton::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void FlatToolbarButton::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void FlatToolbarButton::changeEvent(QEvent* event)
{
    // The tint follows the light or dark palette and the enabled state at the next paint.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}
