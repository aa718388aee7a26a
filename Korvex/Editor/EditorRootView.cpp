#include "EditorRootView.h"

#include "EditorHost.h"
#include "EditorViewController.h"

#include <Platform/Foundation/Dispatch.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

EditorRootView::EditorRootView(EditorViewController* editor, QWidget* parent)
    : QWidget(parent)
    , editor(editor)
{
    setAcceptDrops(true);
    setAutoFillBackground(true);
    setObjectName(QStringLiteral("EditorRootView"));
}

void EditorRootView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_appeared || !window()->isVisible())
        return;
    m_appeared = true;
    Platform::Dispatch::mainAsync([self = QPointer<EditorRootView>(this)] {
        if (self && self->editor)
            self->editor->viewDidAppear();
    });
}

void EditorRootView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void EditorRootView::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (!editor)
        return;
    for (const QUrl& url : urls)
        editor->host().openDocument(url);
}
