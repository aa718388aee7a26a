#include "FlatToolbarSetup.h"

#include "FlatToolbarCatalog.h"
#include "FlatToolbarView.h"
#include "ToolbarCustomizationController.h"

#include <Korvex/Editor/EditorEvents.h>
#include <Korvex/Editor/EditorRootView.h>
#include <Korvex/Editor/EditorViewController.h>

#include <Platform/Foundation/UserDefaults.h>

#include <QEvent>
#include <QPointer>
#include <QTimer>

namespace {

// Keeps the toolbar across the top band of the editor's view and its button
// states current: a refresh is coalesced to once per turn of the event loop.
class FlatToolbarFollower : public QObject {
public:
    FlatToolbarFollower(EditorViewController& editor, FlatToolbarView* toolbar)
        : QObject(toolbar)
        , m_toolbar(toolbar)
    {
        QWidget* view = editor.view();
        view->installEventFilter(this);
        place(view);
        EditorEvents* events = editor.events();
        for (const auto signal : {&EditorEvents::documentShown, &EditorEvents::documentSaved,
                                  &EditorEvents::documentReloaded, &EditorEvents::documentClosed})
            connect(events, signal, this, &FlatToolbarFollower::scheduleRefresh);
        connect(events, &EditorEvents::textChanged, this, &FlatToolbarFollower::scheduleRefresh);
        connect(events, &EditorEvents::selectionChanged, this, &FlatToolbarFollower::scheduleRefresh);
        connect(events, &EditorEvents::settingsChanged, this, &FlatToolbarFollower::scheduleRefresh);
        connect(events, &EditorEvents::focusChanged, this, &FlatToolbarFollower::scheduleRefresh);
        connect(events, &EditorEvents::appeared, this, &FlatToolbarFollower::scheduleRefresh);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            place(static_cast<QWidget*>(watched));
        // The window's activation may have changed its pin, a command its switches.
        else if (event->type() == QEvent::WindowActivate)
            scheduleRefresh();
        return false;
    }

    void scheduleRefresh()
    {
        if (m_pending)
            return;
        m_pending = true;
        QTimer::singleShot(0, this, [this] {
            m_pending = false;
            if (m_toolbar)
                m_toolbar->refreshState();
        });
    }

private:
    void place(QWidget* view)
    {
        if (!m_toolbar)
            return;
        m_toolbar->setGeometry(0, 0, view->width(), FlatToolbarView::height);
        m_toolbar->raise();
    }

    QPointer<FlatToolbarView> m_toolbar;
    bool m_pending = false;
};

} // namespace

FlatToolbarView* FlatToolbarSetup::setupFlatToolbar(EditorViewController& editor, ToolbarCommandHost& host)
{
    if (FlatToolbarView* existing = FlatToolbarView::of(editor))
        return existing;
    auto* toolbar = new FlatToolbarView(&editor, FlatToolbarCatalog::currentItems(Platform::UserDefaults::standard()),
                                        host, editor.view());
    auto* follower = new FlatToolbarFollower(editor, toolbar);
    toolbar->show();
    // Each click may change what the others can do (undo after cut, save after paste).
    QObject::connect(toolbar, &FlatToolbarView::commandSent, follower, &FlatToolbarFollower::scheduleRefresh);
    toolbar->refreshState();
    return toolbar;
}

void FlatToolbarSetup::applyToolbarOrder(EditorViewController& editor, const QList<FlatToolbarItemID>& order)
{
    Platform::UserDefaults& defaults = Platform::UserDefaults::standard();
    FlatToolbarCatalog::storeOrder(defaults, order);
    if (FlatToolbarView* toolbar = FlatToolbarView::of(editor))
        toolbar->setItems(FlatToolbarCatalog::currentItems(defaults));
}

void FlatToolbarSetup::toggleSmallToolbar(EditorViewController& editor)
{
    Platform::UserDefaults& defaults = Platform::UserDefaults::standard();
    defaults.setBool(FlatToolbarCatalog::smallKey, !defaults.boolValue(FlatToolbarCatalog::smallKey));
    if (FlatToolbarView* toolbar = FlatToolbarView::of(editor))
        toolbar->forceFullLayout();
}

void FlatToolbarSetup::resetToolbar(EditorViewController& editor)
{
    Platform::UserDefaults& defaults = Platform::UserDefaults::standard();
    FlatToolbarCatalog::reset(defaults);
    if (FlatToolbarView* toolbar = FlatToolbarView::of(editor))
        toolbar->setItems(FlatToolbarCatalog::currentItems(defaults));
}

void FlatToolbarSetup::customizeToolbar(EditorViewController& editor)
{
    ToolbarCustomizationController controller(editor);
    controller.run();
}
