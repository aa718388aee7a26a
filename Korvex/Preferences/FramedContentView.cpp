#include "FramedContentView.h"

#include <Platform/Foundation/Geometry.h>

#include <QResizeEvent>

namespace {

// Kept on the child itself, so it goes with the child.
constexpr char frameProperty[] = "korvexBottomLeftFrame";

} // namespace

FramedContentView::FramedContentView(QWidget* parent)
    : QWidget(parent)
{
}

void FramedContentView::place(QWidget* child, const QRectF& bottomLeftFrame)
{
    if (child->parentWidget() != this)
        child->setParent(this);
    child->setProperty(frameProperty, bottomLeftFrame);
    applyFrame(child, bottomLeftFrame);
    child->show();
}

QRectF FramedContentView::frameOf(const QWidget* child) const
{
    return child->parentWidget() == this ? child->property(frameProperty).toRectF() : QRectF();
}

void FramedContentView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QList<QWidget*> children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        const QVariant frame = child->property(frameProperty);
        if (frame.isValid())
            applyFrame(child, frame.toRectF());
    }
}

void FramedContentView::applyFrame(QWidget* child, const QRectF& bottomLeftFrame) const
{
    child->setGeometry(Platform::toTopLeftOrigin(bottomLeftFrame, height()).toRect());
}
