#include "FramedContentView.h"

#include <Platform/Foundation/Geometry.h>

#include <QResizeEvent>

FramedContentView::FramedContentView(QWidget* parent)
    : QWidget(parent)
{
}

void FramedContentView::place(QWidget* child, const QRectF& bottomLeftFrame)
{
    if (child->parentWidget() != this)
        child->setParent(this);
    if (!m_frames.contains(child))
        connect(child, &QObject::destroyed, this, [this, child] { m_frames.remove(child); });
    m_frames.insert(child, bottomLeftFrame);
    applyFrame(child, bottomLeftFrame);
    child->show();
}

QRectF FramedContentView::frameOf(const QWidget* child) const
{
    return m_frames.value(child);
}

void FramedContentView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    for (auto it = m_frames.cbegin(); it != m_frames.cend(); ++it) {
        auto* child = const_cast<QWidget*>(it.key());
        if (child->parentWidget() == this)
            applyFrame(child, it.value());
    }
}

void FramedContentView::applyFrame(QWidget* child, const QRectF& bottomLeftFrame) const
{
    child->setGeometry(Platform::toTopLeftOrigin(bottomLeftFrame, height()).toRect());
}
