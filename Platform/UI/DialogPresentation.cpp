#include "DialogPresentation.h"

#include <QApplication>
#include <QWindow>

namespace Platform {

namespace {

// Marks the windows that keepInFront() kept on top, which the user did not pin.
const char* const keptInFrontProperty = "korvexKeptInFront";

bool staysOnTop(const QWidget* window)
{
    return window && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

bool isPinned(const QWidget* window)
{
    return staysOnTop(window) && !window->property(keptInFrontProperty).toBool();
}

// A shown window of the application that the user keeps above the others, if any.
QWidget* shownPinnedWindow(const QWidget* except)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = window->windowType();
        if (window != except && window->isVisible() && isPinned(window) && (type == Qt::Window || type == Qt::Dialog))
            return window;
    }
    return nullptr;
}

// Puts the stays-on-top hint on `window` while `onTop`, and takes it off again
// only when it was put there here (never a pin the user chose).
void keepOnTop(QWidget* window, bool onTop)
{
    const bool keptByUs = window->property(keptInFrontProperty).toBool();
    if (onTop != staysOnTop(window) && (onTop || keptByUs)) {
        // Changing the flag hides a shown window; a shown modal dialog would
        // leave its loop, so one that is shown keeps its place.
        if (!window->isVisible()) {
            window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
            window->setProperty(keptInFrontProperty, onTop);
        }
    }
}

} // namespace

void keepAbovePinnedWindows(QWidget* window)
{
    if (window)
        keepOnTop(window, shownPinnedWindow(window) != nullptr);
}

void keepInFront(QWidget* window, QWidget* owner)
{
    if (!window)
        return;
    if (owner)
        owner = owner->window();
    else if (window->parentWidget())
        owner = window->parentWidget()->window();
    else
        owner = QApplication::activeWindow();
    if (!owner || owner == window)
        owner = shownPinnedWindow(window);
    if (owner == window)
        owner = nullptr;
    // The window manager keeps a transient above the window it belongs to, but
    // below any window kept on top, so the panel is kept on top too while one is.
    keepOnTop(window, isPinned(owner) || shownPinnedWindow(window));
    if (owner && !window->parentWidget()) {
        // Owned through the window system only: the panel is still deleted by
        // whoever made it, whatever becomes of the owner meanwhile.
        window->winId();
        if (QWindow* handle = window->windowHandle(); handle && owner->windowHandle())
            handle->setTransientParent(owner->windowHandle());
    }
}

void presentModal(QDialog* dialog, const std::function<void()>& finished)
{
    dialog->setWindowModality(Qt::ApplicationModal);
    keepInFront(dialog);
    dialog->exec();
    finished();
    delete dialog;
}

void presentAsSheet(QDialog* dialog, QWidget* window, std::function<void()> finished)
{
    if (!window) {
        presentModal(dialog, finished);
        return;
    }
    if (dialog->parentWidget() != window)
        dialog->setParent(window, dialog->windowFlags());
    dialog->setWindowModality(Qt::WindowModal);
    keepInFront(dialog);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, finished = std::move(finished)] {
        finished();
        dialog->deleteLater();
    });
    dialog->open();
}

} // namespace Platform
