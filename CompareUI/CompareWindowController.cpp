#include "CompareWindowController.h"

#include "CompareCodeTextView.h"
#include "CompareHost.h"
#include "CompareTextPane.h"
#include "CompareViewController.h"

#include <Platform/UI/DialogPresentation.h>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QScreen>

// A main window, so that the application's menu bar can be shown in it.
class CompareWindowController::Window final : public QMainWindow {
public:
    explicit Window(CompareWindowController* owner) : QMainWindow(nullptr, Qt::Window), m_owner(owner) {}

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (!m_owner->windowShouldClose()) {
            event->ignore();
            return;
        }
        event->accept();
        m_owner->windowWillClose();
    }

private:
    CompareWindowController* m_owner;
};

CompareWindowController::CompareWindowController(std::shared_ptr<CompareHost> host, QObject* parent)
    : QObject(parent)
    , m_host(std::move(host))
{
    auto* window = new Window(this);
    m_window = window;
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->resize(1200, 800);
    window->setMinimumSize(900, 500);
    window->setWindowTitle(m_host->string(QStringLiteral("比對")));
    m_viewController = new CompareViewController(m_host, window);
    window->setCentralWidget(m_viewController);

    QPointer<QWidget> guardedWindow = window;
    m_viewController->onTitleChange = [guardedWindow](const QString& title) {
        if (guardedWindow)
            guardedWindow->setWindowTitle(title);
    };
    m_viewController->onRequestNewComparison = [this] {
        if (onRequestNewComparison)
            onRequestNewComparison();
    };
    qApp->installEventFilter(this);
}

CompareWindowController::~CompareWindowController()
{
    qApp->removeEventFilter(this);
    delete m_window.data();
}

bool CompareWindowController::isOpen() const
{
    return m_window && m_window->isVisible();
}

void CompareWindowController::present()
{
    if (!m_didCenter) {
        if (QScreen* screen = m_window->screen()) {
            QRect frame = m_window->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            m_window->move(frame.topLeft());
        }
        m_didCenter = true;
    }
    Platform::keepAbovePinnedWindows(m_window);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
    if (CompareTextPane* left = m_viewController->leftPane())
        left->focus();
}

void CompareWindowController::compare(const QUrl& left, const QUrl& right)
{
    if (!m_viewController->confirmDiscardChanges())
        return;
    if (auto loaded = m_viewController->load(left, right); !loaded) {
        m_host->errors().presentCompareError(loaded.error(), m_window);
        return;
    }
    present();
}

void CompareWindowController::compareSingle(const QUrl& url, DiffSide side)
{
    if (!m_viewController->confirmDiscardChanges())
        return;
    m_viewController->loadViewIfNeeded();
    auto file = m_host->files().loadCompareFile(url);
    if (!file) {
        m_host->errors().presentCompareError(file.error(), m_window);
        return;
    }
    m_viewController->installSingle(*file, side);
    present();
}

bool CompareWindowController::windowShouldClose()
{
    return m_viewController->confirmDiscardChanges();
}

void CompareWindowController::windowWillClose()
{
    m_viewController->releaseDocuments();
    if (onClose)
        onClose();
}

bool CompareWindowController::eventFilter(QObject* watched, QEvent* event)
{
    const bool override = event->type() == QEvent::ShortcutOverride;
    if ((!override && event->type() != QEvent::KeyPress) || !watched->isWidgetType())
        return false;
    // Each key press is seen once, at the widget that has the focus.
    if (watched != QApplication::focusWidget() && watched != QApplication::activeWindow())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    auto* key = static_cast<QKeyEvent*>(event);
    if (override) {
        if (!m_window || widget->window() != m_window)
            return false;
        // The window's own keys win over the application menu's shortcuts: claiming
        // the key here lets its key press arrive below instead of a menu item firing.
        if (!keyAction(key))
            return false;
        key->accept();
        return true;
    }
    return handleKeyEvent(key, widget);
}

bool CompareWindowController::handleKeyEvent(QKeyEvent* event, const QWidget* target)
{
    if (!m_window || !target || target->window() != m_window)
        return false;
    const std::function<void()> action = keyAction(event);
    if (!action)
        return false;
    action();
    return true;
}

std::function<void()> CompareWindowController::keyAction(const QKeyEvent* event)
{
    if (!m_window)
        return {};
    CompareViewController* controller = m_viewController;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const Qt::KeyboardModifiers exact = modifiers & ~Qt::KeypadModifier;
    const int key = event->key();
    const bool ctrl = modifiers == Qt::ControlModifier;
    const bool ctrlShift = modifiers == (Qt::ControlModifier | Qt::ShiftModifier);
    // Arrow keys carry the keypad flag on some keyboards; it does not make them a different shortcut.
    const bool ctrlAlt = exact == (Qt::ControlModifier | Qt::AltModifier);
    // The window's own focus: the same as the application's while the window is
    // active, and still known while it is not.
    const bool textViewFocused = qobject_cast<CompareCodeTextView*>(m_window->focusWidget()) != nullptr;
    CompareTextPane* active = controller->pane(controller->activeSide());
    QPointer<QWidget> window = m_window;

    if (ctrlShift && key == Qt::Key_S)
        return [controller] { controller->saveAll(); };
    if (ctrlShift && key == Qt::Key_Z && textViewFocused && active)
        return [active] { active->commandRedo(); };
    if (ctrlShift && key == Qt::Key_G)
        return [controller] { controller->findPreviousOrPreviousHunk(); };
    if (ctrl && key == Qt::Key_F)
        return [controller] { controller->showFind(); };
    if (ctrl && key == Qt::Key_S)
        return [controller] { controller->saveActive(); };
    if (ctrl && key == Qt::Key_W)
        return [window] {
            if (window)
                window->close();
        };
    if (ctrl && key == Qt::Key_G)
        return [controller] { controller->findNextOrNextHunk(); };
    if (ctrl && key == Qt::Key_Z && textViewFocused && active)
        return [active] { active->commandUndo(); };
    if (ctrlAlt && key == Qt::Key_Up)
        return [controller] { controller->previousHunk(); };
    if (ctrlAlt && key == Qt::Key_Down)
        return [controller] { controller->nextHunk(); };
    if (key == Qt::Key_Escape && controller->findBarVisible())
        return [controller] { controller->hideFind(); };
    return {};
}
