#include "EditorPaneHost.h"

#include "EditorChrome.h"
#include "EditorEvents.h"
#include "EditorRootView.h"
#include "EditorTextView.h"
#include "EditorViewController.h"
#include "EditorPaneTree.h"
#include "PaneHeaderView.h"

#include <Korvex/Documents/Document.h>
#include <Platform/Foundation/Dispatch.h>

#include <algorithm>

void EditorPaneContainerView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (onLayout)
        onLayout();
}

std::shared_ptr<EditorPaneHost> EditorPaneHost::make(EditorViewController* owner, PaneTree::PaneId id,
                                                     std::unique_ptr<EditorViewController> editor)
{
    std::shared_ptr<EditorPaneHost> host(new EditorPaneHost(owner, id, std::move(editor)));
    host->connectCallbacks();
    return host;
}

EditorPaneHost::EditorPaneHost(EditorViewController* owner, PaneTree::PaneId id,
                               std::unique_ptr<EditorViewController> editor)
    : owner(owner), m_id(id), m_editor(std::move(editor))
{
    m_container = new EditorPaneContainerView(owner ? owner->view() : nullptr);
    m_container->setObjectName(QStringLiteral("EditorPaneContainerView"));
    m_clipView = new QWidget(m_container);
    EditorRootView* childView = m_editor->view();
    childView->setParent(m_clipView);
    childView->show();
    m_header = new PaneHeaderView(m_container);
    m_header->setShowsCloseButton(true);
    m_header->raise();
}

EditorPaneHost::~EditorPaneHost()
{
    m_editor.reset();
    if (m_container)
        delete m_container.data();
}

void EditorPaneHost::connectCallbacks()
{
    const std::weak_ptr<EditorPaneHost> weak = weak_from_this();
    EditorEvents* events = m_editor->events();
    QObject::connect(events, &EditorEvents::titleChanged, events, [weak] {
        const auto host = weak.lock();
        if (!host)
            return;
        const std::shared_ptr<Document> shown = host->document();
        host->m_header->setDocument(shown);
        if (host->owner && shown)
            host->owner->syncTabForPane(*shown);
    });
    m_header->onFile = [weak] {
        if (const auto host = weak.lock(); host && host->owner)
            host->owner->panes().popUpDocumentMenu(host.get());
    };
    m_header->onClose = [weak] {
        const auto host = weak.lock();
        if (!host || !host->owner)
            return;
        EditorViewController* owner = host->owner;
        switch (owner->panes().model().closeEffect(host->m_id)) {
        case PaneTree::CloseEffect::backToSingle:
            owner->panes().setLayout(EditorPaneLayout::single);
            break;
        case PaneTree::CloseEffect::emptyPane:
            host->setDocument(nullptr);
            owner->relayout();
            break;
        case PaneTree::CloseEffect::nothing:
            break;
        }
    };
    m_container->onLayout = [weak] {
        if (const auto host = weak.lock())
            host->layoutContent();
    };
    // The window's status bar follows the pane that has the focus. Focus moves
    // are told after the move, when the focus widget is the new one.
    const QPointer<EditorViewController> window(owner);
    const auto refreshStatus = [window] {
        Platform::Dispatch::mainAsync([window] {
            if (window)
                window->updateStatusBar();
        });
    };
    QObject::connect(events, &EditorEvents::selectionChanged, events, refreshStatus);
    QObject::connect(events, &EditorEvents::documentShown, events, refreshStatus);
    QObject::connect(events, &EditorEvents::focusChanged, events, refreshStatus);
    // A pane announces no window's appearance: the window-wide work of features
    // runs in its window's editor.
    EditorViewController* paneEditor = m_editor.get();
    QObject::connect(&paneEditor->chrome(), &EditorChrome::viewShown, events, [paneEditor] {
        Q_EMIT paneEditor->events()->paneAppeared();
        paneEditor->relayout();
    });
    if (owner) {
        QObject::connect(owner->events(), &EditorEvents::focusChanged, events, refreshStatus);
        // What else makes the pane's line stale marks the window's at once; it
        // is composed once per turn of the event loop anyway.
        QObject::connect(&m_editor->chrome(), &EditorChrome::statusStale, owner, &EditorViewController::updateStatusBar);
    }
}

std::shared_ptr<Document> EditorPaneHost::document() const
{
    return owner ? owner->panes().model().document(m_id) : nullptr;
}

void EditorPaneHost::setDocument(std::shared_ptr<Document> document)
{
    // Text typed into a pane without a document would belong to nothing.
    if (EditorTextView* view = m_editor->editorTextView())
        view->setEditable(document != nullptr);
    const std::shared_ptr<Document> shown = this->document();
    if (document != shown) {
        if (owner)
            owner->panes().m_model.setDocument(m_id, document);
        m_editor->setDocument(document);
        if (document) {
            m_editor->setTextScrollOffset(std::max<double>(0, document->scrollPosition.y()));
            if (EditorTextView* view = m_editor->editorTextView())
                view->setSelectedRange(document->selectedRange);
        }
        m_header->setDocument(document);
        layoutContent();
        return;
    }
    m_header->setDocument(shown);
}

void EditorPaneHost::layoutContent()
{
    if (!m_container)
        return;
    const int width = m_container->width();
    const int below = std::max(m_container->height() - PaneHeaderView::height, 0);
    m_header->setGeometry(0, 0, width, PaneHeaderView::height);
    m_clipView->setGeometry(0, PaneHeaderView::height, width, below);
    if (EditorRootView* childView = m_editor->view()) {
        childView->setGeometry(0, 0, width, below);
        m_editor->relayout();
    }
    m_header->raise();
}
