#include "DialogPresentation.h"

#include <QApplication>
#include <QWindow>

namespace Platform {

namespace {

bool staysOnTop(const QWidget* window)
{
    return window && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

// A shown window of the application kept above the others (pinned), if any.
QWidget* shownWindowKeptOnTop(const QWidget* except)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = window->windowType();
        if (window != except && window->isVisible() && staysOnTop(window) && (type == Qt::Window || type == Qt::Dialog))
            return window;
    }
    return nullptr;
}

// A modal dialog must never open behind a window, or the user is left with a
// blocked application and nothing to answer. The window manager keeps a
// transient above the window it belongs to, but below any window kept on top:
// so a dialog of a pinned window is kept on top too, and so is an
// application-modal one while any window is pinned, since it blocks them all.
void keepInSight(QDialog* dialog, bool applicationModal)
{
    QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : QApplication::activeWindow();
    if (!owner)
        owner = shownWindowKeptOnTop(dialog);
    if (owner == dialog)
        owner = nullptr;
    // Flags first: changing them once the native window exists makes a new one.
    if (staysOnTop(owner) || (applicationModal && shownWindowKeptOnTop(dialog)))
        dialog->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (owner && !dialog->parentWidget()) {
        // Owned through the window system only: the dialog is still deleted by
        // whoever presents it, whatever becomes of the owner meanwhile.
        dialog->winId();
        if (QWindow* handle = dialog->windowHandle(); handle && owner->windowHandle())
            handle->setTransientParent(owner->windowHandle());
    }
}

} // namespace

void presentModal(QDialog* dialog, const std::function<void()>& finished)
{
    dialog->setWindowModality(Qt::ApplicationModal);
    keepInSight(dialog, true);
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
    keepInSight(dialog, false);
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, finished = std::move(finished)] {
        finished();
        dialog->deleteLater();
    });
    dialog->open();
}

} // namespace Platform
