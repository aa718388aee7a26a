#include "WindowCloseKeys.h"

#include <QKeyEvent>
#include <QWidget>

namespace Platform {

namespace {

// Watches the window for the keys its children left alone. Claiming them at
// the shortcut stage matters: a tool window takes part in its owner window's
// shortcuts, so the owner's Close Tab (Ctrl+W) would otherwise act, or make
// the key ambiguous and do nothing at all.
class CloseKeyFilter : public QObject {
public:
    explicit CloseKeyFilter(QWidget* window) : QObject(window), m_window(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched != m_window || (type != QEvent::ShortcutOverride && type != QEvent::KeyPress))
            return false;
        const QKeyCombination keys = static_cast<QKeyEvent*>(event)->keyCombination();
        const bool closing = keys == QKeyCombination(Qt::Key_Escape) || keys == (Qt::CTRL | Qt::Key_W);
        if (!closing)
            return false;
        event->accept();
        if (type == QEvent::KeyPress)
            m_window->close();
        return true;
    }

private:
    QWidget* m_window;
};

} // namespace

void closeOnEscapeAndCtrlW(QWidget* window)
{
    if (window)
        window->installEventFilter(new CloseKeyFilter(window));
}

} // namespace Platform
